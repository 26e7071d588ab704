// The movie script functions. Angles come from the script in degrees and reach the movie in radians.
#include "engine/movie/movie_functions.h"

#include <string>

#include "engine/flare/flare_trail.h"
#include "engine/fx/engine_fx.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_actor.h"
#include "engine/movie/movie_scene.h"
#include "engine/movie/movie_ship.h"
#include "engine/movie/movie_wormhole.h"
#include "engine/sound/music_player.h"
#include "gui/text_printer.h"
#include "script/core/expr_node.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"

// While this is null, "bbPlay" starts nothing and yields 0.
MoviePlayFunction MoviePlayHook = nullptr;

namespace {

constexpr float RadiansPerDegree = 0.017453292f;

// A script number as an integer, truncated; NaN and values out of range give 0.
int32_t WholeArg(const cExprNode* call, int i, cScriptObject* context)
{
    const float v = NumberArg(call, i, context);
    // Converting a float outside the int32 range is undefined in C++, hence the test first. NaN
    // fails both comparisons. 2.9 becomes 2 and -2.9 becomes -2; the lower bound itself also gives
    // 0.
    return v > -2147483648.0f && v < 2147483648.0f ? int32_t(v) : 0;
}

// These casts give null for a null object as well as for one of another kind, so callers need a
// single test. They also adjust the pointer for actors, which have two base classes.
MovieItem* AsView(cScriptObject* o) { return dynamic_cast<MovieItem*>(o); }
MovieScene* AsLayer(cScriptObject* o) { return dynamic_cast<MovieScene*>(o); }
MovieSprite* AsSprite(cScriptObject* o) { return dynamic_cast<MovieSprite*>(o); }
MovieShip* AsShip(cScriptObject* o) { return dynamic_cast<MovieShip*>(o); }
MovieWormhole* AsWormhole(cScriptObject* o) { return dynamic_cast<MovieWormhole*>(o); }

// A rotation argument of a ship: the stored angles with the first two negated.
Vec3 ShipAngles(const cExprNode* call, int i, cScriptObject* context)
{
    const Vec3 r = RotationAt(call, i, context);
    return {-r.x, -r.y, r.z};
}

// New objects go back to the script as a number, by which its rules can name them; the functions
// here use 0 for "no object".
float IdOf(const cScriptObject* o) { return cScriptObject::IdValue(o); }

// Null without a movie, and also during an Init that has not reached the printer yet, so each text
// function tests it.
TextPrinter* MoviePrinter() { return CurrentMovie ? CurrentMovie->Printer : nullptr; }

}  // namespace

// Short names for the argument kinds in the declarations below; they are undefined again at the
// end.
#define N ArgNumeric
#define T ArgText

// ---- the movie as a whole ---------------------------------------------------------------------------

SCRIPT_FUNCTION(FnBbPlay, "bbPlay", 2, T, N);
// Needs no running movie, as it is the call that asks for one. The second argument is read as a
// name, not evaluated as a number, and goes to the hook with the calling object. The local string
// keeps the movie name alive during the hook call.
float FnBbPlay::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    const char* event = NameArg(call->Arg(1));
    return MoviePlayHook && MoviePlayHook(name.c_str(), context, event) ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnBbPlayMusic, "bbPlayMusic", 1, N);
float FnBbPlayMusic::Call(const cExprNode* call, cScriptObject* context)
{
    // Tested link by link, since a movie may run without effects, and the effects without a music
    // player.
    if (!CurrentMovie || !CurrentMovie->Fx || !CurrentMovie->Fx->Music)
        return 0.0f;
    CurrentMovie->Fx->Music->Start(WholeArg(call, 0, context));
    return 1.0f;
}

SCRIPT_FUNCTION(FnBbFinish, "bbFinish", 0);
// Sets a flag only: nothing is torn down while the script that called this is still running.
float FnBbFinish::Call(const cExprNode*, cScriptObject*)
{
    if (!CurrentMovie)
        return 0.0f;
    CurrentMovie->SetFinished();
    return 1.0f;
}

SCRIPT_FUNCTION(FnBbAddView, "bbAddView", 0);
// The number returned lets the script address the view, which it needs to do to add layers or make
// it current.
float FnBbAddView::Call(const cExprNode*, cScriptObject*)
{
    return CurrentMovie ? IdOf(CurrentMovie->AddView()) : 0.0f;
}

SCRIPT_FUNCTION(FnSetCurrent, "setCurrent", 0);
// Runs in the context of a view. One that belongs to another movie is refused, because it would
// draw with that movie's targets and not with those being shown.
float FnSetCurrent::Call(const cExprNode*, cScriptObject* context)
{
    MovieItem* view = AsView(context);
    if (!CurrentMovie || !view || view->Movie != CurrentMovie)
        return 0.0f;
    CurrentMovie->SetCurrentView(view);
    return 1.0f;
}

SCRIPT_FUNCTION(FnBbClearView, "bbClearView", 0);
// The view and its layers stay alive and can be made current again. Until then only flashes,
// subtitles and the lace overlay are drawn.
float FnBbClearView::Call(const cExprNode*, cScriptObject*)
{
    if (!CurrentMovie)
        return 0.0f;
    CurrentMovie->ClearCurrentView();
    return 1.0f;
}

SCRIPT_FUNCTION(FnBbSaturation, "bbSaturation", 3, N, N, N);
// The third number is a switch: anything but 0 turns it on.
float FnBbSaturation::Call(const cExprNode* call, cScriptObject* context)
{
    if (!CurrentMovie)
        return 0.0f;
    CurrentMovie->SetSaturation(NumberArg(call, 0, context), NumberArg(call, 1, context),
                                NumberArg(call, 2, context) != 0.0f);
    return 1.0f;
}

// ---- subtitles --------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnBbTextColor, "bbTextColor", 4, N, N, N, N);
// Arguments are red, green, blue and alpha in that order. Like the other text settings they are
// kept in the printer, so a script sets them before it prints.
float FnBbTextColor::Call(const cExprNode* call, cScriptObject* context)
{
    TextPrinter* p = MoviePrinter();
    if (!p)
        return 0.0f;
    const ColorF c = Color4At(call, 0, context);
    p->Color[0] = c.r;
    p->Color[1] = c.g;
    p->Color[2] = c.b;
    p->Color[3] = c.a;
    return 1.0f;
}

SCRIPT_FUNCTION(FnBbTextSize, "bbTextSize", 2, N, N);
// The second number is a factor for the width, kept apart from the size.
float FnBbTextSize::Call(const cExprNode* call, cScriptObject* context)
{
    TextPrinter* p = MoviePrinter();
    if (!p)
        return 0.0f;
    p->Size = NumberArg(call, 0, context);
    p->WidthFactor = NumberArg(call, 1, context);
    return 1.0f;
}

SCRIPT_FUNCTION(FnBbTextAlign, "bbTextAlign", 1, N);
// The alignment is a whole number, so 1.7 counts as 1 and an unusable value as 0.
float FnBbTextAlign::Call(const cExprNode* call, cScriptObject* context)
{
    TextPrinter* p = MoviePrinter();
    if (!p)
        return 0.0f;
    p->Align = WholeArg(call, 0, context);
    return 1.0f;
}

SCRIPT_FUNCTION(FnBbTextFade, "bbTextFade", 2, N, N);
// Fade-in comes first, fade-out second.
float FnBbTextFade::Call(const cExprNode* call, cScriptObject* context)
{
    TextPrinter* p = MoviePrinter();
    if (!p)
        return 0.0f;
    p->FadeInTime = NumberArg(call, 0, context);
    p->FadeOutTime = NumberArg(call, 1, context);
    return 1.0f;
}

SCRIPT_FUNCTION(FnBbTextOut, "bbTextOut", 3, N, N, T);
// The pen is placed first because Print receives nothing but the text. The temporary string lives
// until the end of that statement, so its characters stay valid during the call.
float FnBbTextOut::Call(const cExprNode* call, cScriptObject* context)
{
    TextPrinter* p = MoviePrinter();
    if (!p)
        return 0.0f;
    p->PenX = NumberArg(call, 0, context);
    p->PenY = NumberArg(call, 1, context);
    p->Print(TextArg(call->Arg(2), context).c_str());
    return 1.0f;
}

SCRIPT_FUNCTION(FnBbTextClear, "bbTextClear", 0);
// Passes 0 and the largest 32-bit integer as the range, so no upper end has to be worked out.
float FnBbTextClear::Call(const cExprNode*, cScriptObject*)
{
    TextPrinter* p = MoviePrinter();
    if (!p)
        return 0.0f;
    p->ClearText(AllTexts, 0, 2147483647, true);
    return 1.0f;
}

// ---- layers -----------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnAddLayer, "addLayer", 1, N);
// Runs in the context of a view. The argument is a switch for the layer's Init, with any number
// but 0 meaning on.
float FnAddLayer::Call(const cExprNode* call, cScriptObject* context)
{
    MovieItem* view = AsView(context);
    if (!view)
        return 0.0f;
    auto* layer = new MovieScene();
    // A layer that cannot be made belongs to no view: nothing would ever free it.
    if (!layer->Init(view, NumberArg(call, 0, context) != 0.0f)) {
        delete layer;
        return 0.0f;
    }
    return IdOf(layer);
}

// A function of one kind of context object: the body runs with VAR when the context object is one,
// and the function yields 1; otherwise it changes nothing and yields 0.
#define CONTEXT_FUNCTION(CLASS, NAME, KIND, CAST, VAR, ...)                                                            \
    SCRIPT_FUNCTION(CLASS, NAME, __VA_ARGS__);                                                                         \
    static void CLASS##Body(KIND& VAR, const cExprNode* call, cScriptObject* context);                                 \
    float CLASS::Call(const cExprNode* call, cScriptObject* context)                                                   \
    {                                                                                                                  \
        KIND* object = CAST(context);                                                                                  \
        if (!object)                                                                                                   \
            return 0.0f;                                                                                               \
        CLASS##Body(*object, call, context);                                                                           \
        return 1.0f;                                                                                                   \
    }                                                                                                                  \
    static void CLASS##Body(KIND& VAR, const cExprNode* call, cScriptObject* context)

// The braces after this macro become the body, with the object available there as "layer", next to
// the call and its context.
#define LAYER_FUNCTION(CLASS, NAME, ...) CONTEXT_FUNCTION(CLASS, NAME, MovieScene, AsLayer, layer, __VA_ARGS__)
// The same for actors: each use names the kind and the cast that recognises it, and the body calls
// the object "actor".
#define ACTOR_FUNCTION(CLASS, NAME, KIND, CAST, ...) CONTEXT_FUNCTION(CLASS, NAME, KIND, CAST, actor, __VA_ARGS__)

// An inactive layer is skipped by the view's Update as well as its Render, so its motion pauses
// and resumes where it stopped.
LAYER_FUNCTION(FnLayActive, "layActive", 1, N) { layer.SetActive(NumberArg(call, 0, context) != 0.0f); }

LAYER_FUNCTION(FnSetLight, "setLight", 10, N, N, N, N, N, N, N, N, N, N)
{
    // The ten arguments are the light's number, three for the colour, three single values and
    // three for a vector starting at index 7. A light number that cannot be converted becomes 0.
    layer.SetLight(WholeArg(call, 0, context), ColorAt(call, 1, context), NumberArg(call, 4, context),
                   NumberArg(call, 5, context), NumberArg(call, 6, context), VectorAt(call, 7, context));
}

// Takes the same light number as "setLight".
LAYER_FUNCTION(FnLightOff, "lightOff", 1, N) { layer.LightOff(WholeArg(call, 0, context)); }

// 60 degrees reach the layer as about 1.047 radians.
LAYER_FUNCTION(FnCameraFov, "cameraFOV", 1, N) { layer.SetFov(NumberArg(call, 0, context) * RadiansPerDegree); }

LAYER_FUNCTION(FnCameraFovVel, "cameraFOVVel", 1, N)
{
    // A rate converts by the same factor as the angle it changes, so both stay in degrees on the
    // script side.
    layer.SetFovVel(NumberArg(call, 0, context) * RadiansPerDegree);
}

LAYER_FUNCTION(FnCameraPos, "cameraPos", 7, N, N, N, N, N, N, N)
{
    // Two vectors at indices 0 and 3, then an angle at 6. Only the angle is converted; the vectors
    // pass unchanged.
    layer.SetCamera(VectorAt(call, 0, context), VectorAt(call, 3, context),
                    NumberArg(call, 6, context) * RadiansPerDegree);
}

LAYER_FUNCTION(FnCameraVel, "cameraVel", 7, N, N, N, N, N, N, N)
{
    // Laid out like "cameraPos", each argument being the rate of the value in the same place.
    layer.SetCameraVel(VectorAt(call, 0, context), VectorAt(call, 3, context),
                       NumberArg(call, 6, context) * RadiansPerDegree);
}

LAYER_FUNCTION(FnCover, "cover", 4, N, N, N, N)
{
    // Corner x and y, then width and height, in the script's 1024 x 768 screen units;
    // BMovie::DrawCover scales them to the target.
    layer.SetCover(NumberArg(call, 0, context), NumberArg(call, 1, context), NumberArg(call, 2, context),
                   NumberArg(call, 3, context));
}

// Feeds the tint in BMovie::Composite, so it shows only with shaders and not on a view's bottom
// layer, whose image is taken over unmixed.
LAYER_FUNCTION(FnBlueLimit, "blueLimit", 1, N) { layer.SetBlueLimit(NumberArg(call, 0, context)); }

// The rate of the same level, which lets a script fade the tint without setting it again and
// again.
LAYER_FUNCTION(FnBlueLimitChg, "blueLimitChg", 1, N) { layer.SetBlueLimitVel(NumberArg(call, 0, context)); }

LAYER_FUNCTION(FnBbPlayEfx, "bbPlayEfx", 5, N, N, N, N, N)
{
    // The position starts at index 2, after the effect's number and one plain value. It is handed
    // over by address and exists only until this body ends.
    const Vec3 at = VectorAt(call, 2, context);
    layer.AddEffect(WholeArg(call, 0, context), NumberArg(call, 1, context), &at, nullptr);
}

// ---- actors -----------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnAddMesh, "addMesh", 1, T);
// The result of Init is not needed: every actor joins its layer as the first step there, so the
// layer frees the ship either way and the script still gets an object to command.
float FnAddMesh::Call(const cExprNode* call, cScriptObject* context)
{
    MovieScene* layer = AsLayer(context);
    if (!layer)
        return 0.0f;
    auto* ship = new MovieShip();
    ship->Init(layer, TextArg(call->Arg(0), context).c_str());  // a ship without its model draws nothing
    return IdOf(ship);
}

SCRIPT_FUNCTION(FnAddWormhole, "addWormhole", 3, N, N, N);
// All three arguments are the position, which is set after Init has tied the wormhole to the
// layer.
float FnAddWormhole::Call(const cExprNode* call, cScriptObject* context)
{
    MovieScene* layer = AsLayer(context);
    if (!layer)
        return 0.0f;
    auto* wormhole = new MovieWormhole();
    wormhole->Init(layer);
    wormhole->SetPosition(VectorAt(call, 0, context));
    return IdOf(wormhole);
}

SCRIPT_FUNCTION(FnAddSprite, "addSprite", 5, T, N, N, N, N);
// Arguments are the texture name, a flag and three for the colour. Position and scale are not
// among them: the scale starts at zero, so nothing is visible until the script calls "position"
// with its scales.
float FnAddSprite::Call(const cExprNode* call, cScriptObject* context)
{
    MovieScene* layer = AsLayer(context);
    if (!layer)
        return 0.0f;
    auto* sprite = new MovieSprite();
    sprite->Init(layer, TextArg(call->Arg(0), context).c_str());  // a sprite without its texture draws nothing
    sprite->SpriteFlag = NumberArg(call, 1, context) != 0.0f;
    sprite->SpriteColor = ColorAt(call, 2, context);
    return IdOf(sprite);
}

SCRIPT_FUNCTION(FnAddBeam, "addBeam", 11, N, N, N, N, N, N, N, N, N, N, N);
// The eleven arguments are the start point at 0, the end point at 3, the width at 6, the colour at
// 7 and the life at 10.
float FnAddBeam::Call(const cExprNode* call, cScriptObject* context)
{
    MovieScene* layer = AsLayer(context);
    if (!layer)
        return 0.0f;
    // Without a flare set there is no beam to draw.
    if (!layer->FlareSet)
        return 1.0f;
    auto* beam = new MovieFlare();
    beam->Init(layer);
    const Vec3 from = VectorAt(call, 0, context), to = VectorAt(call, 3, context);
    const float width = NumberArg(call, 6, context);
    const ColorF colour = ColorAt(call, 7, context);
    // Set even when no trail was free, because the beam's age is measured against it: an invisible
    // beam then also disappears in time. With a life of 0 it goes at its first update.
    beam->Life = NumberArg(call, 10, context);
    // Init leaves the trail null when the flare set has none to give.
    if (beam->Trail) {
        beam->Trail->Position = from;
        beam->Trail->End = to;
        beam->Trail->Width = width;
        beam->Trail->ColourB = colour;
    }
    return IdOf(beam);
}

SCRIPT_FUNCTION(FnActive, "active", 1, N);
// Casts to the common base, so one function serves all kinds of actor. What happens is up to the
// kind: a sprite switches its node on or off, while a beam keeps the empty base version.
float FnActive::Call(const cExprNode* call, cScriptObject* context)
{
    auto* actor = dynamic_cast<SceneScriptObject*>(context);
    if (!actor)
        return 0.0f;
    actor->SetActive(NumberArg(call, 0, context) != 0.0f);
    return 1.0f;
}

// "position" is declared here for ships with six arguments and below for sprites with four; the
// cast makes each act on its own kind only.
ACTOR_FUNCTION(FnShipPosition, "position", MovieShip, AsShip, 6, N, N, N, N, N, N)
{
    actor.ShipPos = VectorAt(call, 0, context);
    actor.ShipAngles = ShipAngles(call, 3, context);
}

ACTOR_FUNCTION(FnShipVelocity, "velocity", MovieShip, AsShip, 6, N, N, N, N, N, N)
{
    actor.ShipVel = VectorAt(call, 0, context);
    // Uses the same sign change as the angles themselves, so a positive rate turns the ship the
    // same way as a larger angle.
    actor.ShipAngVel = ShipAngles(call, 3, context);
}

// Sets the level directly, while "engineChg" sets its rate.
ACTOR_FUNCTION(FnShipEngine, "engine", MovieShip, AsShip, 1, N) { actor.Engine = NumberArg(call, 0, context); }

ACTOR_FUNCTION(FnShipEngineChg, "engineChg", MovieShip, AsShip, 1, N) { actor.EngineVel = NumberArg(call, 0, context); }

// Three numbers for the place, the fourth for Combust itself.
ACTOR_FUNCTION(FnShipCombust, "combust", MovieShip, AsShip, 4, N, N, N, N)
{
    actor.CombustPos = VectorAt(call, 0, context);
    actor.Combust = NumberArg(call, 3, context);
}

ACTOR_FUNCTION(FnShipPlayAnim, "playAnim", MovieShip, AsShip, 2, T, N)
{
    // The switch is the part's state: on plays its sequence back towards the start, off forwards to its
    // end; no loop, no fade.
    actor.SetPartState(TextArg(call->Arg(0), context).c_str(), NumberArg(call, 1, context) != 0.0f, false, 0.0f);
}

// Replaces the size at once; a rate set by "sizeChg" is left as it was.
ACTOR_FUNCTION(FnWormholeSize, "size", MovieWormhole, AsWormhole, 1, N)
{
    actor.WormSize = NumberArg(call, 0, context);
}

// Give 0 here to stop a change in progress.
ACTOR_FUNCTION(FnWormholeSizeChg, "sizeChg", MovieWormhole, AsWormhole, 1, N)
{
    actor.WormSizeVel = NumberArg(call, 0, context);
}

ACTOR_FUNCTION(FnSpritePosition, "position", MovieSprite, AsSprite, 4, N, N, N, N)
{
    // Goes through SetPosition rather than the fields, because that also clears the shake;
    // otherwise an old offset would still shift the sprite.
    actor.SetPosition(NumberArg(call, 0, context), NumberArg(call, 1, context), NumberArg(call, 2, context),
                      NumberArg(call, 3, context));
}

ACTOR_FUNCTION(FnSpriteVelocity, "velocity", MovieSprite, AsSprite, 4, N, N, N, N)
{
    // The first pair moves the sprite, the second changes its scales. Only the first counts as
    // speed, so a sprite that merely grows does not shake.
    actor.SpriteVel = {NumberArg(call, 0, context), NumberArg(call, 1, context)};
    actor.SpriteScaleVel = {NumberArg(call, 2, context), NumberArg(call, 3, context)};
}

ACTOR_FUNCTION(FnSpriteAccel, "accel", MovieSprite, AsSprite, 2, N, N)
{
    // Added to the velocity in every update until it is changed. Setting "velocity" to 0 therefore
    // does not hold a sprite still while an acceleration remains.
    actor.SpriteAccel = {NumberArg(call, 0, context), NumberArg(call, 1, context)};
}

// May be called repeatedly: the static flag lets only the first call register. A function declared
// above also needs its line in this list before scripts can use it.
void RegisterMovieFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnBbPlay);
    REGISTER_SCRIPT_FUNCTION(FnBbPlayMusic);
    REGISTER_SCRIPT_FUNCTION(FnBbFinish);
    REGISTER_SCRIPT_FUNCTION(FnBbAddView);
    REGISTER_SCRIPT_FUNCTION(FnSetCurrent);
    REGISTER_SCRIPT_FUNCTION(FnBbClearView);
    REGISTER_SCRIPT_FUNCTION(FnBbSaturation);
    REGISTER_SCRIPT_FUNCTION(FnBbTextColor);
    REGISTER_SCRIPT_FUNCTION(FnBbTextSize);
    REGISTER_SCRIPT_FUNCTION(FnBbTextAlign);
    REGISTER_SCRIPT_FUNCTION(FnBbTextFade);
    REGISTER_SCRIPT_FUNCTION(FnBbTextOut);
    REGISTER_SCRIPT_FUNCTION(FnBbTextClear);
    REGISTER_SCRIPT_FUNCTION(FnAddLayer);
    REGISTER_SCRIPT_FUNCTION(FnLayActive);
    REGISTER_SCRIPT_FUNCTION(FnSetLight);
    REGISTER_SCRIPT_FUNCTION(FnLightOff);
    REGISTER_SCRIPT_FUNCTION(FnCameraFov);
    REGISTER_SCRIPT_FUNCTION(FnCameraFovVel);
    REGISTER_SCRIPT_FUNCTION(FnCameraPos);
    REGISTER_SCRIPT_FUNCTION(FnCameraVel);
    REGISTER_SCRIPT_FUNCTION(FnCover);
    REGISTER_SCRIPT_FUNCTION(FnBlueLimit);
    REGISTER_SCRIPT_FUNCTION(FnBlueLimitChg);
    REGISTER_SCRIPT_FUNCTION(FnBbPlayEfx);
    REGISTER_SCRIPT_FUNCTION(FnAddMesh);
    REGISTER_SCRIPT_FUNCTION(FnAddWormhole);
    REGISTER_SCRIPT_FUNCTION(FnAddSprite);
    REGISTER_SCRIPT_FUNCTION(FnAddBeam);
    REGISTER_SCRIPT_FUNCTION(FnActive);
    REGISTER_SCRIPT_FUNCTION(FnShipPosition);
    REGISTER_SCRIPT_FUNCTION(FnShipVelocity);
    REGISTER_SCRIPT_FUNCTION(FnShipEngine);
    REGISTER_SCRIPT_FUNCTION(FnShipEngineChg);
    REGISTER_SCRIPT_FUNCTION(FnShipCombust);
    REGISTER_SCRIPT_FUNCTION(FnShipPlayAnim);
    REGISTER_SCRIPT_FUNCTION(FnWormholeSize);
    REGISTER_SCRIPT_FUNCTION(FnWormholeSizeChg);
    REGISTER_SCRIPT_FUNCTION(FnSpritePosition);
    REGISTER_SCRIPT_FUNCTION(FnSpriteVelocity);
    REGISTER_SCRIPT_FUNCTION(FnSpriteAccel);
}

// The macros above stay within this file (it may be compiled together with others).
#undef ACTOR_FUNCTION
#undef LAYER_FUNCTION
#undef CONTEXT_FUNCTION
#undef T
#undef N
