#pragma once
// The in-engine movie preview (a start word ending in ".bbx"): a game state of its own that plays
// one movie over the old-GUI "Movie" screen, without the rest of the game's flow. When the movie
// ends, the screen stays empty.
#include <cstdint>

#include "game/state/gstate.h"

class BMovie;
class GameScreen;

class GMoviePreview : public GState {
public:
    ~GMoviePreview() override;
    // Attaches, silences the engine's sounds, makes the movie and starts it; true (a movie that cannot
    // be played is logged and the program ends).
    bool Start(const char* name);
    void Update(float dt) override;
    void Render3D() override;
    // Escape asks the movie to skip.
    bool OnKey(uint32_t key) override;

    BMovie* Movie = nullptr;  // owned
    GameScreen* Screen = nullptr;  // the "Movie" screen, owned
};
