// The game's side of in-engine movies: starting one (from the start word or the script function
// "bbPlay"), and ending it with the sounds, the music and the caller's end event restored.
#include "basic/core/log.h"
#include "engine/fx/engine_fx.h"
#include "engine/movie/movie.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"
#include "game/game.h"
#include "script/core/script.h"
#include "script/core/script_object.h"

namespace {

// The music fades out over this time when a movie starts.
constexpr float MovieMusicFade = 1.0f;

}  // namespace

bool Game::PlayMovie(const char* name, cScriptObject* caller, const char* endEvent)
{
    if (Dedicated || !DS || !Fx)
        return false;
    if (Movie) {
        LogPrint("The movie \"%.80s\" is not played: another movie plays", name ? name : "");
        return false;
    }
    ShowLoading(true);
    if (Fx->Sounds)
        Fx->Sounds->PauseAll(false, false);
    if (Fx->Music) {
        MovieSavedMusic = Fx->Music->CurrentId;
        const float fade = Fx->Music->FadeTime;
        Fx->Music->FadeTime = MovieMusicFade;
        Fx->Music->Play(0);
        Fx->Music->FadeTime = fade;
    }
    Movie = new BMovie();
    if (!Movie->Init(Fx, name)) {
        LogPrint("The movie \"%.80s\" is skipped", name ? name : "");
        MovieNotifyId = 0;
        MovieNotifyEvent.clear();
        StopMovie(false);
        return false;
    }
    MovieNotifyId = caller ? caller->Id() : 0;
    MovieNotifyEvent = endEvent ? endEvent : "";
    return true;
}

void Game::StopMovie(bool notify)
{
    if (!Movie)
        return;
    Movie->Done();
    delete Movie;
    Movie = nullptr;
    if (Fx && Fx->Music)
        Fx->Music->Play(MovieSavedMusic);
    if (Fx && Fx->Sounds)
        Fx->Sounds->ResumeAll(false);
    const uint32_t notifyId = MovieNotifyId;
    const std::string event = MovieNotifyEvent;
    MovieNotifyId = 0;
    MovieNotifyEvent.clear();
    if (!notify || event.empty() || notifyId == 0)
        return;
    // The caller may have gone while the movie played.
    cScriptObject* caller = cScriptObject::FromId(notifyId);
    if (cScript* script = caller ? caller->Script() : nullptr) {
        ScriptArgs args;
        script->RaiseEvent(&args, event.c_str(), true);
    }
}
