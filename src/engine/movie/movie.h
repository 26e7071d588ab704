#pragma once
// BMovie: the in-engine movie player. A movie is a script file "universe\bbx\<name>.bbx" whose rules
// build and drive everything on screen through the movie script functions (movie_functions.cpp):
// views (MovieItem), layers in a view (MovieScene: a small scene with its own camera, two lights, a
// cover rectangle and a blue-tint level), actors in the layers (movie_actor.h), effects, music and
// subtitle texts.
//
// Every layer of the current view is drawn into a 512 x 512 scene target; from the second active
// layer on, a composite pass mixes it over the layers below (with a blurred glow image, a blue tint
// and animated noise where the device has shaders). The composite is stretched over the screen, then
// the engine's flashes, the subtitles and a scan-line ("lace") overlay are drawn on top.
//
// One movie plays at a time; CurrentMovie names it, so that the script functions reach it. The game
// makes the movie, calls Init with its name, then Update and Render every frame, Skip when the
// player presses Escape, and ends it (Done, delete) after an update that finds Finished set.
#include <cstdint>
#include <vector>

#include "script/core/script.h"
#include "script/core/script_object.h"

class BMovie;
class DDynVertexBuffer;
class DLight;
class DSpace;
class DTexture;
class EngineFx;
class EnvMapTarget;
class MovieScene;
class TextPrinter;

// Movie drawing happens in 512 x 512 targets; scripts place covers and sprites on a 1024 x 768
// screen, which maps into a target by these factors.
inline constexpr int32_t MovieTargetSize = 512;
inline constexpr float MovieScaleX = 0.5f;
inline constexpr float MovieScaleY = 0.6666667f;
// The longest movie name (the name goes into a file path).
inline constexpr size_t MovieNameMax = 64;

// A view: a script object holding the layers that are drawn together, bottom layer first.
class MovieItem : public cScriptObject {
public:
    MovieItem() = default;
    // Deletes its layers and leaves its movie's list (and stops being the movie's current view).
    ~MovieItem() override;

    // Joins the movie's list of views; always true.
    bool Attach(BMovie* movie);
    // Updates every active layer in list order.
    void Update(float dt);
    // Draws every active layer in list order, each composited over the ones before it.
    void Render();

    DSpace* Space = nullptr;
    BMovie* Movie = nullptr;
    std::vector<MovieScene*> Layers;  // owned, in creation order
};

class BMovie {
public:
    BMovie();
    ~BMovie();  // Done
    BMovie(const BMovie&) = delete;
    BMovie& operator=(const BMovie&) = delete;

    // Loads the movie's script, makes the printer, the four targets, the two scene lights, the two
    // quads and the noise texture, and raises "MovieInit". False when the name is refused or the
    // script cannot be read (a script that does not parse is reported in the log), or when any of
    // the drawing resources cannot be made; whatever was made waits for Done.
    bool Init(EngineFx* fx, const char* name);
    // The script's clock; with a current view its layers, the engine's per-frame work and the noise;
    // the subtitles in every case.
    void Update(float dt);
    void Render();
    // Raises "Skip" in the movie's script, which decides what happens. A script without a "Skip" rule
    // cannot react to it: such a movie ends at once, so the player is never held in a movie.
    void Skip();
    // Releases everything that exists; the object may then be deleted or started again.
    void Done();

    void SetFinished() { Finished = true; }
    // A new view attached to this movie (the movie owns it).
    MovieItem* AddView();
    void SetCurrentView(MovieItem* view) { CurrentView = view; }
    void ClearCurrentView() { CurrentView = nullptr; }
    void SetSaturation(float level, float second, bool on);

    // The layer's cover rectangle in the colour, into the target being drawn; nothing without a cover.
    void DrawCover(const MovieScene& layer, uint32_t colour);
    // Mixes the layer's image (in SceneTarget) over BackTarget into AccumTarget; the first layer of the
    // current view becomes the composite as it is.
    void Composite(MovieScene& layer);

    DSpace* Space = nullptr;
    EngineFx* Fx = nullptr;
    bool Finished = false;
    ScriptArgs Args{'M'};  // the script's owner and scope M while the movie runs
    cScript Script;  // declared after Args: it detaches from its owner when it goes
    DTexture* Lace = nullptr;
    TextPrinter* Printer = nullptr;  // subtitles, font "fonts\aero"
    float Saturation = 0.0f;  // stored for the script; no pass reads them
    float SaturationB = 0.0f;
    bool SaturationOn = false;
    EnvMapTarget* SceneTarget = nullptr;
    EnvMapTarget* GlowTarget = nullptr;  // only with shaders
    EnvMapTarget* BackTarget = nullptr;
    EnvMapTarget* AccumTarget = nullptr;
    DDynVertexBuffer* CoverQuad = nullptr;
    DDynVertexBuffer* ScreenQuad = nullptr;
    DLight* SceneLights[2] = {};
    std::vector<MovieItem*> Views;  // owned
    MovieItem* CurrentView = nullptr;
    DTexture* TexNoise = nullptr;

private:
    bool CreateResources();
    void RefillNoise();
    void GlowPass(MovieScene& layer);
    bool ScopePushed = false;
};

// The movie that plays now, or none.
extern BMovie* CurrentMovie;

// Whether a movie name may stand in the movie's file path: not empty, at most MovieNameMax
// characters, no folder separators, no drive letter and no "..".
bool IsSafeMovieName(const char* name);
