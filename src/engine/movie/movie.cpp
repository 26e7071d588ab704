/*
 * Runs one scripted movie from load to teardown: the script is read and given its own scope, the
 * drawing resources are made, and the "MovieInit" event then lets the script build its views and
 * layers. Each frame, Update ticks the script before the current view, and Render sends the view's
 * layers through shared targets. SceneTarget takes the layer being drawn, BackTarget what lies
 * below it, GlowTarget its glow and AccumTarget the result, so layers must be drawn one at a time
 * from the bottom. A failed Init releases nothing itself; Done frees whatever exists.
 */
#include "engine/movie/movie.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_vertex.h"
#include "basic/files/in_file.h"
#include "basic/math/random.h"
#include "basic/texture/texture.h"
#include "engine/flare/flare_set.h"
#include "engine/fx/engine_fx.h"
#include "engine/movie/movie_actor.h"
#include "engine/movie/movie_scene.h"
#include "engine/scene/render_target.h"
#include "gui/text_printer.h"

using namespace gfx;

// Set at the start of Init, even one that then fails, and cleared by Done only while it still
// names the movie being ended.
BMovie* CurrentMovie = nullptr;

namespace {

constexpr int32_t NoiseSize = 64;
constexpr int32_t NoiseFormatRow = 1;  // A4R4G4B4
constexpr int32_t PlainTargetFormatRow = 4;  // A8R8G8B8, for devices without shaders
constexpr int32_t CompositeVertexShader = 13;
constexpr int32_t CompositePixelShader = 14;
constexpr uint32_t QuadStride = sizeof(ScreenVertex);

// Input errors in a movie script end the movie, not the program: while the script is read the
// input-error report is turned into this exception.
struct MovieInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throwing leaves the parser at the first error; ReadMovieScript catches it and logs the text.
[[noreturn]] void ThrowMovieError(const InFile&, const std::string& text) { throw MovieInputError(text); }

// Restores the earlier handler on every way out, exceptions included. It cannot be copied, since a
// copy would restore the handler a second time.
class ScopedInputErrorHandler {
public:
    explicit ScopedInputErrorHandler(InputErrorHandler handler) : Previous(SetInputErrorHandler(handler)) { }
    ~ScopedInputErrorHandler() { SetInputErrorHandler(Previous); }
    ScopedInputErrorHandler(const ScopedInputErrorHandler&) = delete;
    ScopedInputErrorHandler& operator=(const ScopedInputErrorHandler&) = delete;

private:
    InputErrorHandler Previous;
};

// Reads the movie's script; false (with a log line) when it is missing or does not read.
bool ReadMovieScript(cScript& script, const char* path)
{
    // The handler lives inside the try block, so unwinding has already put the previous one back
    // when the catch body runs.
    try {
        ScopedInputErrorHandler handler(ThrowMovieError);
        if (!script.LoadFile(path)) {
            LogPrint("The movie script \"%s\" is missing: the movie is not played", path);
            return false;
        }
    } catch (const MovieInputError& e) {
        // A read broken off halfway may leave part of the script behind, so it is cleared before
        // the failure is reported.
        script.Clear();
        LogPrint("The movie script \"%s\" cannot be read, the movie is not played:\n%s", path, e.what());
        return false;
    }
    return true;
}

// A 512 x 512 target; none when it cannot be made.
EnvMapTarget* NewTarget(DSpace* ds, int32_t format, bool ownDepth, EnvMapTarget* sharedDepth)
{
    // Targets are reference counted: a failed one is given up with Unref, not delete, just as
    // DropTarget does later.
    auto* target = new EnvMapTarget;
    if (target->Create(ds, MovieTargetSize, MovieTargetSize, format, ownDepth, sharedDepth))
        return target;
    target->Unref();
    return nullptr;
}

// Takes the pointer by reference to null it, so a target that was never made, or is already
// dropped, does no harm.
void DropTarget(EnvMapTarget*& target)
{
    if (target)
        target->Unref();
    target = nullptr;
}

// Four corners (x0, y0) bottom-left, top-left, bottom-right, top-right as a triangle strip.
bool WriteStrip(DDynVertexBuffer* buffer, float x0, float y0, float x1, float y1, float z, float rhw, uint32_t colour)
{
    // A missing buffer or a failed lock writes nothing and returns false, and callers then skip
    // the draw. For the full target the corners are (0, 512), (0, 0), (512, 512) and (512, 0),
    // with y growing downwards.
    auto* v = buffer ? static_cast<ScreenVertex*>(buffer->Lock(0, 4)) : nullptr;
    if (!v)
        return false;
    v[0] = {x0, y1, z, rhw, colour, 0, 0};
    v[1] = {x0, y0, z, rhw, colour, 0, 0};
    v[2] = {x1, y1, z, rhw, colour, 0, 0};
    v[3] = {x1, y0, z, rhw, colour, 0, 0};
    buffer->Unlock();
    return true;
}

// Four strip vertices make two triangles. Depth and blend states are left as the caller set them,
// which GlowPass relies on for its depth-tested quad.
void DrawStrip(DSpace* ds, DDynVertexBuffer* buffer)
{
    ds->DisableStage(0);
    ds->SetFVF(ScreenVertexFVF);
    ds->SetStream(0, buffer->Buffer, QuadStride);
    ds->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
}

}  // namespace

// The name lands between a fixed folder and the ".bbx" ending, so it must stay a single file name:
// "intro" passes, while "a/b", "c:x" and "a..b" are refused.
bool IsSafeMovieName(const char* name)
{
    if (!name || !*name)
        return false;
    const size_t n = std::strlen(name);
    if (n > MovieNameMax || std::strstr(name, ".."))
        return false;
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up pass; as a signed char they would be
        // negative and fall under the 0x20 test.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

// ---- views ------------------------------------------------------------------------------------------

MovieItem::~MovieItem()
{
    // Each layer is taken off the list and loses its view pointer before it is deleted, so its
    // destructor finds no half-emptied view to go back to. The newest layer goes first.
    while (!Layers.empty()) {
        MovieScene* layer = Layers.back();
        Layers.pop_back();
        layer->OwnerView = nullptr;
        delete layer;
    }
    // Movie is null for a view that was never attached. Erasing itself here is what lets the loop
    // in BMovie::Done end, and clearing CurrentView keeps the movie from drawing a deleted view.
    if (Movie) {
        std::erase(Movie->Views, this);
        if (Movie->CurrentView == this)
            Movie->CurrentView = nullptr;
    }
}

bool MovieItem::Attach(BMovie* movie)
{
    Space = movie->Space;
    Movie = movie;
    movie->Views.push_back(this);
    return true;
}

void MovieItem::Update(float dt)
{
    // Indexing with the size read anew stays valid if an update appends a layer, where an iterator
    // could dangle.
    for (size_t i = 0; i < Layers.size(); ++i)
        if (Layers[i]->IsActive)
            Layers[i]->Update(dt);
}

// With three active layers, the first one's image ends up in AccumTarget. Before the second, the
// swap moves it to BackTarget and frees AccumTarget for the new mix; before the third, that mix
// moves to BackTarget in turn. Only pointers change places, no pixels are copied.
void MovieItem::Render()
{
    for (size_t i = 0; i < Layers.size(); ++i) {
        MovieScene* layer = Layers[i];
        if (!layer->IsActive)
            continue;
        // The composite so far becomes the background of the next layer.
        if (i > 0)
            std::swap(Movie->BackTarget, Movie->AccumTarget);
        layer->Render();
    }
}

// ---- the player -------------------------------------------------------------------------------------

BMovie::BMovie() = default;

BMovie::~BMovie() { Done(); }

// CurrentMovie is set before anything can run script code, because the script functions find the
// movie through it. The drawing resources come before "MovieInit", since its rules may already
// print subtitles or add layers.
bool BMovie::Init(EngineFx* fx, const char* name)
{
    CurrentMovie = this;
    Fx = fx;
    Space = fx ? fx->DS : nullptr;
    if (!IsSafeMovieName(name)) {
        LogPrint("The movie name \"%.80s\" is refused: the movie is not played", name ? name : "");
        return false;
    }
    // The fixed parts take 13 characters in front, 4 behind and the terminator, so a 64-character
    // name needs 82 of the 96 bytes.
    char path[MovieNameMax + 32];
    std::snprintf(path, sizeof path, "universe\\bbx\\%s.bbx", name);
    if (!ReadMovieScript(Script, path))
        return false;
    Script.Attach(&Args);
    Args.PushScope();
    // Remembered so that Done pops the scope once, and not at all when Init stopped earlier.
    ScopePushed = true;
    if (!CreateResources()) {
        LogPrint("The movie \"%s\" cannot make its drawing resources: the movie is not played", name);
        return false;
    }
    // Set before the event, so a saturation chosen by a "MovieInit" rule is kept.
    Saturation = 1.0f;
    ScriptArgs sender;
    Script.RaiseEvent(&sender, "MovieInit", true);
    return true;
}

// Stops at the first failure and leaves the finished pieces in their members, where Done finds
// them. The lace texture alone may be missing: Render then skips the overlay.
bool BMovie::CreateResources()
{
    if (!Space)
        return false;
    Lace = Space->GetTexture("fx\\lace");
    Printer = new TextPrinter();
    if (!Printer->Init(Space) || !Printer->AddFont("fonts\\aero"))
        return false;

    const bool shaders = Space->ShaderSupport;
    const int32_t format = shaders ? TexDisplayFormat : PlainTargetFormatRow;
    // Made first because it owns the depth buffer that other targets share. GlowTarget needs that
    // depth to tell which pixels the scene left empty.
    SceneTarget = NewTarget(Space, format, true, nullptr);
    if (!SceneTarget)
        return false;
    if (shaders) {
        GlowTarget = NewTarget(Space, format, false, SceneTarget);
        BackTarget = NewTarget(Space, format, false, nullptr);
        AccumTarget = NewTarget(Space, format, false, nullptr);
        if (!GlowTarget)
            return false;
    } else {
        // Without shaders there is no glow target, and these two share the scene's depth as well.
        BackTarget = NewTarget(Space, format, false, SceneTarget);
        AccumTarget = NewTarget(Space, format, false, SceneTarget);
    }
    if (!BackTarget || !AccumTarget)
        return false;

    // Iterates by reference so each light is stored in the member at once; if the second fails,
    // Done still deletes the first.
    for (DLight*& light : SceneLights)
        if (!(light = DLight::Create(Space)))
            return false;

    ScreenQuad = new DDynVertexBuffer(Space, 4, ScreenVertexFVF, int32_t(QuadStride), false);
    CoverQuad = new DDynVertexBuffer(Space, 4, ScreenVertexFVF, int32_t(QuadStride), false);
    const float size = float(MovieTargetSize);
    // A depth of 0.99999 is almost the far end of the 0 to 1 range, so whatever the scene drew
    // nearer hides this quad in a depth-tested pass.
    if (!WriteStrip(ScreenQuad, 0.0f, 0.0f, size, size, 0.99999f, 0.00005f, 0x00FFFFFF))
        return false;

    TexNoise = DTexture::CreateBlank(Space, NoiseSize, NoiseSize, NoiseFormatRow, Pool::Managed, 0, false);
    return TexNoise != nullptr;
}

// Views go first, while the movie their layers and actors point back to is still whole. Pointers
// are nulled as they are released, because the destructor calls Done again after an explicit call.
void BMovie::Done()
{
    while (!Views.empty()) {
        MovieItem* view = Views.back();
        delete view;  // leaves the list
    }
    CurrentView = nullptr;
    if (TexNoise) {
        TexNoise->Destroy();
        delete TexNoise;
        TexNoise = nullptr;
    }
    delete CoverQuad;
    delete ScreenQuad;
    CoverQuad = ScreenQuad = nullptr;
    delete SceneLights[1];
    delete SceneLights[0];
    SceneLights[0] = SceneLights[1] = nullptr;
    DropTarget(AccumTarget);
    DropTarget(BackTarget);
    DropTarget(GlowTarget);
    // Dropped last of the targets, since others were created on its depth buffer.
    DropTarget(SceneTarget);
    delete Printer;
    Printer = nullptr;
    if (Lace)
        Lace->Release();
    Lace = nullptr;
    // Another movie may have been started since; its claim to CurrentMovie is left alone.
    if (CurrentMovie == this)
        CurrentMovie = nullptr;
    if (ScopePushed) {
        Args.PopScope();
        ScopePushed = false;
    }
    // The script is attached to Args, so it is freed before the variables and timers of its owner
    // are cleared.
    Script.Free();
    Args.ClearVars();
    Args.DeleteTimersAndSelections();
}

// The view is not drawn or updated until SetCurrentView names it.
MovieItem* BMovie::AddView()
{
    auto* view = new MovieItem();
    view->Attach(this);
    return view;
}

void BMovie::SetSaturation(float level, float second, bool on)
{
    Saturation = level;
    SaturationB = second;
    SaturationOn = on;
}

void BMovie::Skip()
{
    if (!Script.Handles("Skip")) {
        Finished = true;
        return;
    }
    ScriptArgs sender;
    Script.RaiseEvent(&sender, "Skip", true);
}

// The script ticks first and CurrentView is tested afterwards, so a view set or cleared by this
// tick already counts in this frame. Without a view, layers, effects and noise stand still, but
// subtitles go on.
void BMovie::Update(float dt)
{
    Script.Tick(dt);
    if (CurrentView) {
        CurrentView->Update(dt);
        if (Fx)
            Fx->Update(dt);
        RefillNoise();
    }
    if (Printer)
        Printer->Update(dt);
}

// Makes a new black-and-white pattern: a random value of 20000 gives 0xFFFF, all four channels
// full, and 100 gives 0. If the lock fails, the texture keeps its former contents.
void BMovie::RefillNoise()
{
    if (!TexNoise || !TexNoise->Texture)
        return;
    LockedRect lr{};
    if (DXCheck(TexNoise->Texture->LockRect(0, &lr, nullptr, 0), "TexNoise->Texture->LockRect(0, &lr, NULL, 0)",
                __FILE__, __LINE__) < 0 ||
        !lr.Bits)
        return;
    for (int32_t y = 0; y < NoiseSize; ++y) {
        // Pitch counts bytes and may exceed the 128 that 64 texels take, so the row is found in
        // bytes before the cast to 16-bit texels.
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch);
        for (int32_t x = 0; x < NoiseSize; ++x)
            row[x] = VisualRand() >= 16384 ? 0xFFFF : 0x0000;
    }
    TexNoise->Texture->UnlockRect(0);
}

void BMovie::Render()
{
    if (!Space)
        return;
    if (CurrentView && SceneTarget && BackTarget && AccumTarget) {
        CurrentView->Render();
        AccumTarget->Draw(0.0f, 0.0f, float(Space->Width), float(Space->Height), 0xFFFFFFFF);
    }
    if (Fx)
        Fx->DrawFlashes();
    if (Printer)
        Printer->Render();
    if (Lace) {
        // The last coordinate passed to Draw, 384, lies far beyond 1, so the pattern repeats only
        // under Wrap. Both states are put back for the drawing that follows.
        Space->SetAddressMode(0, Address::Wrap);
        Space->SetBlendMode(3);
        Lace->Draw(0.0f, 0.0f, float(Space->Width), float(Space->Height), 0xFF1B1E21, nullptr, 0.0f, 0.0f, 0.2f,
                   384.0f);
        Space->SetBlendMode(0);
        Space->SetAddressMode(0, Address::Clamp);
    }
}

// Scripts give a corner and a size on the 1024 x 768 screen: a cover of 0, 0, 1024, 96 fills 0 to
// 512 across and 0 to 64 down. The one quad is rewritten for each call.
void BMovie::DrawCover(const MovieScene& layer, uint32_t colour)
{
    if (!layer.HasCover())
        return;
    const float x = layer.Cover[0], y = layer.Cover[1], w = layer.Cover[2], h = layer.Cover[3];
    if (!WriteStrip(CoverQuad, MovieScaleX * x, MovieScaleY * y, MovieScaleX * (x + w), MovieScaleY * (y + h), 0.0f,
                    0.0f, colour))
        return;
    DrawStrip(Space, CoverQuad);
}

// Needs GlowTarget, which Composite checks, and must run while the depth of this layer's scene is
// still in place. Later steps paint over earlier ones: white background, inverted flares, the
// actors' own glow, then the cover.
void BMovie::GlowPass(MovieScene& layer)
{
    GlowTarget->BeginRender(true, false);
    // Tested against the depth the layer's scene left, only the empty pixels turn white.
    Space->SetZBuffer(true, false);
    if (WriteStrip(ScreenQuad, 0.0f, 0.0f, float(MovieTargetSize), float(MovieTargetSize), 0.99999f, 0.00005f,
                   0x00FFFFFF))
        DrawStrip(Space, ScreenQuad);
    Space->SetZBuffer(false, false);
    if (layer.FlareSet) {
        // Raised for this pass only, or the flare set would stay inverted when it is next drawn in
        // the ordinary way.
        layer.FlareSet->Inverted = true;
        layer.FlareSet->Render();
        layer.FlareSet->Inverted = false;
    }
    for (size_t i = 0; i < layer.Actors.size(); ++i)
        layer.Actors[i]->DrawGlow();
    // Drawn after the actors, so a sprite's black rectangle turns white again where the cover
    // overlaps it.
    DrawCover(layer, 0x00FFFFFF);
    GlowTarget->Blur(4.0f, 2.0f);
    GlowTarget->EndRender();
}

void BMovie::Composite(MovieScene& layer)
{
    // The bottom layer's image becomes the composite as it is.
    if (layer.OwnerView && !layer.OwnerView->Layers.empty() && layer.OwnerView->Layers.front() == &layer) {
        // Only the images change hands, which saves a copy; each target keeps its depth.
        // SceneTarget is left with the old composite, to be replaced by the next scene.
        std::swap(AccumTarget->Texture, SceneTarget->Texture);
        std::swap(AccumTarget->Surface, SceneTarget->Surface);
        return;
    }
    const bool shaders = Space->ShaderSupport && GlowTarget;
    // The glow image is finished before AccumTarget begins, since each pass renders into its own
    // target.
    if (shaders)
        GlowPass(layer);
    AccumTarget->BeginRender(true, false);
    if (shaders && GlowTarget->QuadBuffer && TexNoise && BackTarget->Texture && SceneTarget->Texture &&
        GlowTarget->Texture) {
        Space->SetTexture(0, BackTarget->Texture->Texture);
        Space->SetTexture(1, SceneTarget->Texture->Texture);
        Space->SetTexture(2, GlowTarget->Texture->Texture);
        Space->SetTexture(3, TexNoise->Texture);
        // The noise is only 64 texels wide, so its stage alone is switched to repeat.
        Space->SetAddressMode(3, Address::Wrap);
        // The last component follows the layer's blue level: 1 gives 0.2, 0.5 gives -0.25 and 0
        // gives -0.7, so it turns positive only above about 0.78.
        const float tint[4] = {0.3f, 0.3f, 1.0f, layer.BlueLimit * 0.9f - 0.7f};
        const float noise[4] = {0.0f, 0.0f, 0.0f, 0.15f};
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        Space->SetPixelShaderConstant(0, tint, 1);
        Space->SetPixelShaderConstant(1, noise, 1);
        Space->SetPixelShaderConstant(6, none, 1);
        Space->UseVertexShader(CompositeVertexShader);
        Space->UsePixelShader(CompositePixelShader);
        Space->SetStream(0, GlowTarget->QuadBuffer->Buffer, QuadStride);
        Space->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
        // Shaders and textures are unbound because later drawing uses neither, and these images
        // become render targets again for following layers, when they must not be bound for
        // reading.
        Space->Device->SetPixelShader(nullptr);
        Space->Device->SetVertexShader(nullptr);
        Space->SetAddressMode(3, Address::Clamp);
        for (uint32_t stage = 0; stage < 4; ++stage)
            Space->SetTexture(stage, nullptr);
    } else {
        // Taken without shaders, or when a piece of the shader pass is missing: the layers below,
        // then the scene blended over them, then the flares on top, with no glow, tint or noise.
        const float size = float(MovieTargetSize);
        BackTarget->Draw(0.0f, 0.0f, size, size, 0xFFFFFFFF);
        Space->SetBlendMode(1);
        SceneTarget->Draw(0.0f, 0.0f, size, size, 0xFFFFFFFF);
        Space->SetBlendMode(0);
        layer.RenderFlares();
    }
    AccumTarget->EndRender();
}
