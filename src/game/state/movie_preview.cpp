/*
 * Plays a single movie from start to end: Start silences the sounds and sets the movie up, Update
 * advances it and deletes it once it has finished. OnKey only asks for a skip, so the deletion
 * stays with Update. A null Movie means that nothing plays, and the later calls test for it.
 */
#include "game/state/movie_preview.h"

#include "basic/core/log.h"
#include "engine/fx/engine_fx.h"
#include "engine/movie/movie.h"
#include "engine/sound/sound_table.h"
#include "game/app/game_screen.h"
#include "game/game.h"
#include "platform/system/key_codes.h"

GMoviePreview::~GMoviePreview()
{
    delete Movie;
    if (Screen)
        Screen->Close();
}

bool GMoviePreview::Start(const char* name)
{
    Attach();
    if (!TheGame)
        return false;
    if (TheGame->Fx && TheGame->Fx->Sounds)
        TheGame->Fx->Sounds->Enabled = false;
    Movie = new BMovie();
    // Failure leaves Movie null, yet the screen is still made.
    if (!TheGame->Fx || !Movie->Init(TheGame->Fx, name)) {
        LogPrint("The movie \"%.80s\" is skipped", name ? name : "");
        delete Movie;
        Movie = nullptr;
    }
    if (ScreenFactory* screens = GetScreenFactory())
        Screen = screens->CreateNamedScreen("Movie");
    return true;
}

void GMoviePreview::Update(float dt)
{
    if (!Movie)
        return;
    Movie->Update(dt);
    if (Movie->Finished) {
        delete Movie;
        Movie = nullptr;
    }
    if (Screen)
        Screen->Update(dt);
}

bool GMoviePreview::OnKey(uint32_t key)
{
    if (key != key::Escape || !Movie)
        return false;
    Movie->Skip();
    return true;
}

void GMoviePreview::Render3D()
{
    if (Movie)
        Movie->Render();
}
