// The in-engine movie player: the data set's movie from its start to its end, movie scripts that
// cannot be played, the layers' clocks (camera, zoom, tint, shake), the sprites' and beams' clocks,
// Skip, and the movie functions on a movie whose script records what they return.
#include <cmath>
#include <string>

#include "engine/flare/flare_set.h"
#include "engine/flare/flare_trail.h"
#include "engine/movie/movie_actor.h"
#include "engine/movie/movie_scene.h"
#include "engine/movie/movie_ship.h"
#include "engine/movie/movie_wormhole.h"
#include "engine/movie_fixture.h"
#include "gui/text_printer.h"
#include "script/core/expr_node.h"
#include "script/core/script_parser.h"
#include "support/png_image.h"

namespace {

// A view with one layer (with flares when asked) made current; `view` and `layer` name them.
std::string OneLayer(int flares, const std::string& more = "")
{
    return "Rule Event MovieInit :Action view := bbAddView(); view:setCurrent(); layer := view:addLayer(" +
           std::to_string(flares) + "); " + more + " return(1) :end END\n";
}

// Compiles the text and evaluates it in the context object (the test fails when it does not compile).
float Eval(const std::string& text, cScriptObject* context)
{
    cExprNode* tree = nullptr;
    EXPECT_TRUE(cScriptParser::Compile(text.c_str(), tree, nullptr, "test", 1)) << text;
    const float v = cExprNode::Evaluate(tree, context);
    DestroyTree(tree);
    return v;
}

}  // namespace

TEST_F(MovieTest, TheDataSetsMovieBuildsItsSceneRunsItsTimersAndFinishes)
{
    BMovie movie;
    ASSERT_TRUE(movie.Init(Fx.get(), "first_light"));
    EXPECT_EQ(CurrentMovie, &movie);
    ASSERT_EQ(movie.Views.size(), 1u);
    MovieItem* view = movie.Views[0];
    EXPECT_EQ(movie.CurrentView, view);
    ASSERT_EQ(view->Layers.size(), 2u);
    MovieScene* sky = view->Layers[0];
    MovieScene* front = view->Layers[1];
    EXPECT_NE(sky->FlareSet, nullptr);
    EXPECT_EQ(front->FlareSet, nullptr);
    // Every kind of actor: a beam, a wormhole and a ship on the far layer, a sprite on the near one.
    ASSERT_EQ(sky->Actors.size(), 3u);
    auto* beam = dynamic_cast<MovieFlare*>(sky->Actors[0]);
    ASSERT_NE(beam, nullptr);
    auto* hole = dynamic_cast<MovieWormhole*>(sky->Actors[1]);
    ASSERT_NE(hole, nullptr);
    auto* ship = dynamic_cast<MovieShip*>(sky->Actors[2]);
    ASSERT_NE(ship, nullptr);
    EXPECT_NE(ship->Mesh, nullptr) << "the data set's corvette";
    ASSERT_NE(beam->Trail, nullptr);
    EXPECT_FLOAT_EQ(beam->Trail->End.x, 300.0f);
    ASSERT_EQ(front->Actors.size(), 1u);
    auto* logo = dynamic_cast<MovieSprite*>(front->Actors[0]);
    ASSERT_NE(logo, nullptr);
    EXPECT_NE(logo->SpriteTexture, nullptr) << "the data set's logo";
    EXPECT_TRUE(front->HasCover());
    EXPECT_FLOAT_EQ(movie.Saturation, 1.0f);
    EXPECT_TRUE(sky->Light1On);
    EXPECT_FALSE(sky->Light2On);

    // The beam lives six seconds, the closing timer ends the movie at nine.
    Run(movie, 5.9f);
    EXPECT_EQ(sky->Actors.size(), 3u);
    Run(movie, 0.3f);
    EXPECT_EQ(sky->Actors.size(), 2u) << "the beam's life is over";
    EXPECT_EQ(sky->Actors[0], hole);
    EXPECT_NEAR(hole->WormSize, 60.0f + 25.0f * 6.2f, 1e-2f);
    EXPECT_FLOAT_EQ(ship->Engine, 1.0f);
    EXPECT_NE(ship->Emitter, nullptr);
    EXPECT_NEAR(front->BlueLimit, 1.0f, 1e-5f) << "0.5 plus 0.1 a second, held at 1";
    EXPECT_NEAR(logo->SpritePos.x, 40.0f + 30.0f * 6.2f, 0.5f);
    Run(movie, 2.6f);
    EXPECT_FALSE(movie.Finished);
    Run(movie, 0.3f);
    EXPECT_TRUE(movie.Finished);

    movie.Done();
    EXPECT_EQ(CurrentMovie, nullptr);
    EXPECT_TRUE(movie.Views.empty());
    EXPECT_EQ(movie.SceneTarget, nullptr);
    EXPECT_EQ(cScriptObject::FromValue(Var(movie, "view")), nullptr) << "the view is gone with its movie";
}

TEST_F(MovieTest, MoviesThatCannotBePlayedAreRefusedWithALogLine)
{
    struct Case {
        const char* Name;
        const char* Script;  // none: no file
        bool Plays;
        const char* Logged;
    };
    const std::string tooLong(MovieNameMax + 1, 'a');
    const Case cases[] = {
        {"absent", nullptr, false, "is missing"},
        {"badword", "Rule\r\n  Event MovieInit\r\n  Bogus 1\r\nEND\r\n", false, "Invalid keyword"},
        {"unclosed", "Rule Event MovieInit Action", false, "Unexpected end of file"},
        {"..\\up", "", false, "is refused"},
        {"sub/dir", "", false, "is refused"},
        {"c:movie", "", false, "is refused"},
        {"", "", false, "is refused"},
        {tooLong.c_str(), "", false, "is refused"},
        // A rule that does not compile is logged; the rest of the movie plays.
        {"badrule", "Rule Event MovieInit Action \"noSuchFunction(1)\" END\nRule Event Other Action \"x := 1\" END\n",
         true, "Script error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Script && *c.Name && !std::string(c.Name).starts_with(".."))
            PutText(std::string("universe\\bbx\\") + c.Name + ".bbx", c.Script);
        BMovie movie;
        EXPECT_EQ(movie.Init(Fx.get(), c.Name), c.Plays);
        EXPECT_NE(Log().find(c.Logged), std::string::npos) << Log();
        movie.Done();
        EXPECT_EQ(CurrentMovie, nullptr);
    }
}

TEST_F(MovieTest, LayerClocksMoveTheCameraZoomAndTintWithinTheirLimits)
{
    BMovie movie;
    ASSERT_TRUE(Start(movie, OneLayer(0) + "Rule Event Narrow Action \"layer:cameraFOV(0)\" END\n"
                                           "Rule Event Wide Action \"layer:cameraFOV(180)\" END\n"
                                           "Rule Event Fade Action \"layer:blueLimitChg(-1)\" END\n"
                                           "Rule Event Fly Action \"layer:cameraVel(10, 0, 0, 0, 0, 5, 90)\" END\n"
                                           "Rule Event Place Action \"layer:cameraPos(1, 2, 3, 4, 5, 6, 45)\" END\n"));
    MovieScene* layer = Obj<MovieScene>(movie, "layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->IsActive);
    EXPECT_FLOAT_EQ(layer->Fov, 0.69813174f);
    EXPECT_FLOAT_EQ(layer->BlueLimit, 1.0f);
    EXPECT_FALSE(layer->ShakeEnabled);

    struct Case {
        const char* Event;
        float Fov;
    };
    for (const Case& c : {Case{"Narrow", MovieFovMin}, Case{"Wide", MovieFovMax}}) {
        Raise(movie, c.Event);
        movie.Update(0.1f);
        EXPECT_FLOAT_EQ(layer->Fov, c.Fov) << c.Event;
        EXPECT_TRUE(std::isfinite(layer->Projection._22));
    }

    // A still camera does not shake.
    Run(movie, 1.0f);
    EXPECT_EQ(layer->Shake.Pos.x, 0.0f);

    Raise(movie, "Fade");
    Run(movie, 1.0f);
    EXPECT_NEAR(layer->BlueLimit, 0.0f, 1e-5f);
    Run(movie, 1.0f);
    EXPECT_EQ(layer->BlueLimit, 0.0f) << "held at 0";

    Raise(movie, "Place");
    EXPECT_FLOAT_EQ(layer->CameraPos.z, 3.0f);
    EXPECT_FLOAT_EQ(layer->LookAt.x, 4.0f);
    EXPECT_NEAR(layer->Roll, 0.7853982f, 1e-6f);
    Raise(movie, "Fly");
    Run(movie, 2.0f);
    EXPECT_NEAR(layer->CameraPos.x, 21.0f, 1e-3f);
    EXPECT_NEAR(layer->LookAt.z, 16.0f, 1e-3f);
    EXPECT_NEAR(layer->Roll, 0.7853982f + 3.1415927f, 1e-4f);
    // The moving camera shakes, by at most 0.07 of its speed.
    const float shake = std::fabs(layer->Shake.Pos.x) + std::fabs(layer->Shake.Pos.y) + std::fabs(layer->Shake.Pos.z);
    EXPECT_GT(shake, 0.0f);
    EXPECT_LE(std::fabs(layer->Shake.Pos.x), 0.7f + 1e-4f);
    // Placing the camera stops the shake.
    Raise(movie, "Place");
    EXPECT_EQ(layer->Shake.Pos.x, 0.0f);
    EXPECT_EQ(layer->Shake.Vel.x, 0.0f);
}

TEST_F(MovieTest, SpritesMoveByTheirRatesAndBeamsEndWithTheirLife)
{
    BMovie movie;
    ASSERT_TRUE(Start(movie, OneLayer(1, "s := layer:addSprite('test\\checker', 1, 1, 0.5, 0.25); "
                                         "s:position(100, 200, 1, 2); s:velocity(10, 0, 0.5, 0); s:accel(0, 20); "
                                         "still := layer:addSprite('test\\checker', 0, 1, 1, 1); "
                                         "still:position(5, 5, 1, 1); "
                                         "b0 := layer:addBeam(0, 0, 0, 10, 0, 0, 1, 1, 0, 0, 0); "
                                         "b2 := layer:addBeam(0, 0, 0, 0, 10, 0, 1, col(0, 1, 0), 0, 0, 2); ")));
    auto* s = Obj<MovieSprite>(movie, "s");
    auto* still = Obj<MovieSprite>(movie, "still");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(s->SpriteFlag);
    EXPECT_FALSE(still->SpriteFlag);
    EXPECT_EQ(s->SpriteColor, (ColorF{1, 0.5f, 0.25f, 1}));
    ASSERT_NE(Obj<MovieFlare>(movie, "b0"), nullptr);
    auto* b2 = Obj<MovieFlare>(movie, "b2");
    ASSERT_NE(b2, nullptr);
    ASSERT_NE(b2->Trail, nullptr);
    EXPECT_EQ(b2->Trail->ColourB, (ColorF{0, 1, 0, 1})) << "a colour value";

    movie.Update(0.1f);
    EXPECT_EQ(Obj<MovieFlare>(movie, "b0"), nullptr) << "a beam of no life ends at its first update";
    Run(movie, 1.8f);
    EXPECT_NE(Obj<MovieFlare>(movie, "b2"), nullptr);
    Run(movie, 0.2f);
    EXPECT_EQ(Obj<MovieFlare>(movie, "b2"), nullptr) << "two seconds later";

    // 21 steps of 0.1 s; the velocity takes the acceleration before the position moves, so y gains
    // 20 x 0.01 x (1 + 2 + ... + 21).
    EXPECT_NEAR(s->SpritePos.x, 121.0f, 1e-3f);
    EXPECT_NEAR(s->SpritePos.y, 246.2f, 1e-2f);
    EXPECT_NEAR(s->SpriteScale.x, 2.05f, 1e-4f);
    const Vec3 shake = s->Shake.Pos;
    EXPECT_GT(std::fabs(shake.x) + std::fabs(shake.y), 0.0f) << "a moving sprite shakes";
    EXPECT_EQ(still->Shake.Pos.x, 0.0f) << "a still one does not";

    Eval("position(1, 2, 3, 4)", s);
    EXPECT_EQ(s->Shake.Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(s->SpriteScale.y, 4.0f);
    Eval("active(0)", s);
    EXPECT_FALSE(s->Enabled);
}

TEST_F(MovieTest, SkipRunsTheScriptsRuleOrEndsAMovieThatHasNone)
{
    BMovie withRule;
    ASSERT_TRUE(Start(withRule, OneLayer(0) + "Rule Event Skip Action \"skipped := skipped + 1\" END\n", "with"));
    withRule.Skip();
    EXPECT_EQ(Var(withRule, "skipped"), 1.0f);
    EXPECT_FALSE(withRule.Finished) << "the script decides";
    withRule.Done();

    // A Skip rule of the current state of a script machine is the script's rule too.
    BMovie inState;
    ASSERT_TRUE(Start(inState,
                      OneLayer(0) +
                          "machine \"scenes\"\n"
                          "  State opening Rule Event Skip Action \"M.skipped := M.skipped + 1\" END END\n"
                          "END\n"
                          "Rule Event MovieInit Action \"getMachine('scenes'):ChangeState(opening, 0)\" END\n",
                      "state"));
    inState.Skip();
    EXPECT_EQ(Var(inState, "skipped"), 1.0f);
    EXPECT_FALSE(inState.Finished) << "the state's rule decides";
    inState.Done();

    BMovie without;
    ASSERT_TRUE(Start(without, OneLayer(0), "without"));
    without.Skip();
    EXPECT_TRUE(without.Finished);
}

TEST_F(MovieTest, FunctionsActOnTheirOwnKindOfObjectAndNeedAPlayingMovie)
{
    // Without a movie the movie-wide functions yield 0 and change nothing.
    for (const char* text :
         {"bbFinish()", "bbAddView()", "bbClearView()", "bbSaturation(1, 2, 3)", "bbTextOut(1, 2, 'x')",
          "bbTextClear()", "bbTextSize(10, 1)", "bbPlayMusic(1)", "bbPlay('first_light', 0)"})
        EXPECT_EQ(Eval(text, nullptr), 0.0f) << text;

    BMovie movie;
    ASSERT_TRUE(Start(movie, OneLayer(0, "plain := view:addLayer(0); "
                                         "r_beam := layer:addBeam(0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 5); "
                                         "r_missing := layer:addSprite('no\\such', 0, 1, 1, 1); "
                                         "r_wrong := view:layActive(0); r_wrong2 := layer:setCurrent(); "
                                         "r_efx := layer:bbPlayEfx(500, 1, 0, 0, 0); "
                                         "r_sat := bbSaturation(0.5, 3, 2); ")));
    auto* view = Obj<MovieItem>(movie, "view");
    auto* layer = Obj<MovieScene>(movie, "layer");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(layer, nullptr);
    // Recorded results: a beam needs a flare set (no beam, yet 1); a sprite whose texture is missing
    // still exists and draws nothing; functions on the wrong kind of object yield 0; an effect outside
    // the definitions spawns nothing.
    EXPECT_EQ(Var(movie, "r_beam"), 1.0f);
    EXPECT_EQ(layer->Actors.size(), 1u);
    auto* missing = Obj<MovieSprite>(movie, "r_missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->SpriteTexture, nullptr);
    EXPECT_EQ(Var(movie, "r_wrong"), 0.0f);
    EXPECT_EQ(Var(movie, "r_wrong2"), 0.0f);
    EXPECT_EQ(Var(movie, "r_efx"), 1.0f);
    EXPECT_TRUE(layer->Nodes.Count == 1) << "only the sprite's node";
    EXPECT_EQ(Var(movie, "r_sat"), 1.0f);
    EXPECT_FLOAT_EQ(movie.Saturation, 0.5f);
    EXPECT_FLOAT_EQ(movie.SaturationB, 3.0f);
    EXPECT_TRUE(movie.SaturationOn);

    // Lights: index 1 the first, any other the second; each colour scaled by its factor.
    struct LightCase {
        const char* Text;
        bool On1, On2;
    };
    const LightCase lights[] = {{"setLight(2, 1, 0.5, 0, 0.2, 1, 0.5, 0, 0, 1)", false, true},
                                {"setLight(1, 1, 1, 1, 1, 1, 1, 0, -1, 0)", true, true},
                                {"lightOff(7)", true, false},
                                {"lightOff(1)", false, false}};
    for (const LightCase& c : lights) {
        EXPECT_EQ(Eval(c.Text, layer), 1.0f) << c.Text;
        EXPECT_EQ(layer->Light1On, c.On1) << c.Text;
        EXPECT_EQ(layer->Light2On, c.On2) << c.Text;
    }
    EXPECT_FLOAT_EQ(layer->Light2.Ambient.r, 0.2f);
    EXPECT_FLOAT_EQ(layer->Light2.Diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(layer->Light2.Specular.r, 0.5f);
    EXPECT_FLOAT_EQ(layer->Light2.Direction.z, 1.0f);
    EXPECT_FLOAT_EQ(layer->Light1.Direction.y, -1.0f);

    // Views and layers.
    EXPECT_EQ(Eval("layActive(0)", layer), 1.0f);
    EXPECT_FALSE(layer->IsActive);
    EXPECT_EQ(Eval("cover(10, 20, 0, 50)", layer), 1.0f);
    EXPECT_FALSE(layer->HasCover()) << "a cover of no width";
    EXPECT_EQ(Eval("bbClearView()", nullptr), 1.0f);
    EXPECT_EQ(movie.CurrentView, nullptr);
    EXPECT_EQ(Eval("setCurrent()", view), 1.0f);
    EXPECT_EQ(movie.CurrentView, view);
    EXPECT_EQ(Eval("active(1)", view), 0.0f) << "a view is no actor";
    EXPECT_EQ(Eval("accel(1, 1)", layer), 0.0f);

    // Subtitles: the style, the text at the pen, and clearing at once.
    EXPECT_EQ(Eval("bbTextColor(1, 0.5, 0.25, 0.75)", nullptr), 1.0f);
    EXPECT_EQ(Eval("bbTextSize(30, 1.5)", nullptr), 1.0f);
    EXPECT_EQ(Eval("bbTextAlign(2)", nullptr), 1.0f);
    EXPECT_EQ(Eval("bbTextFade(0.25, 0.5)", nullptr), 1.0f);
    EXPECT_FLOAT_EQ(movie.Printer->Color[3], 0.75f);
    EXPECT_FLOAT_EQ(movie.Printer->WidthFactor, 1.5f);
    EXPECT_EQ(movie.Printer->Align, 2);
    EXPECT_FLOAT_EQ(movie.Printer->FadeOutTime, 0.5f);
    EXPECT_EQ(Eval("bbTextOut(600, 400, 'Hello')", nullptr), 1.0f);
    movie.Update(0.5f);
    EXPECT_FALSE(movie.Printer->Visible().empty());
    EXPECT_EQ(Eval("bbTextClear()", nullptr), 1.0f);
    movie.Update(0.6f);
    EXPECT_TRUE(movie.Printer->Visible().empty()) << "gone after its fade-out";

    EXPECT_EQ(Eval("bbFinish()", nullptr), 1.0f);
    EXPECT_TRUE(movie.Finished);
}

TEST_F(MovieTest, PicturesOfTheDataSetsMovieAndOfTwoLayersComposited)
{
    const auto check = [this](const char* name) {
        const std::string result = CompareScreen(std::string("tests/engine/reference/") + name, 12);
        EXPECT_TRUE(result.empty()) << result;
    };
    const auto frame = [this](BMovie& movie) {
        Device->BeginScene(true);
        movie.Render();
        Device->EndScene();
    };

    // The data set's movie two seconds in: the beam on the far layer, the logo under the cover bar,
    // the subtitle and the lace lines.
    {
        BMovie movie;
        ASSERT_TRUE(movie.Init(Fx.get(), "first_light"));
        Run(movie, 2.0f);
        frame(movie);
        check("movie_first_light.png");
    }
    // A checker sprite on the bottom layer; a tinted sprite on the top layer, its top-left corner cut
    // away by the top layer's cover, so that the checker shows through there.
    {
        BMovie movie;
        ASSERT_TRUE(Start(movie, OneLayer(0, "a := layer:addSprite('test\\checker', 0, 1, 1, 1); "
                                             "a:position(0, 0, 8, 6); "
                                             "top := view:addLayer(0); top:cover(100, 300, 64, 64); "
                                             "b := top:addSprite('misc\\tavrellogo', 0, 1, 0.6, 0.2); "
                                             "b:position(100, 300, 0.5, 0.5); ")));
        movie.Update(0.1f);
        frame(movie);
        check("movie_two_layers.png");
    }
}

TEST_F(MovieTest, WithoutACurrentViewTheLayersStandStillWhileTheScriptTicks)
{
    BMovie movie;
    ASSERT_TRUE(Start(movie, OneLayer(0, "layer:cameraVel(10, 0, 0, 0, 0, 0, 0); bbClearView(); Timer(Back, 1, 0); "
                                         "bbTextOut(100, 100, 'still here'); ") +
                                 "Rule Event Back Action \"view:setCurrent()\" END\n"));
    auto* layer = Obj<MovieScene>(movie, "layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(movie.CurrentView, nullptr);
    Run(movie, 0.5f);
    EXPECT_EQ(layer->CameraPos.x, 0.0f) << "no view, no layer updates";
    EXPECT_FALSE(movie.Printer->Visible().empty()) << "the texts still run";
    // Drawing without a view draws the texts, the flashes and the overlay only.
    Device->BeginScene(true);
    movie.Render();
    Device->EndScene();
    Run(movie, 0.6f);
    EXPECT_EQ(movie.CurrentView, Obj<MovieItem>(movie, "view")) << "the script's timer ran";
    const float x = layer->CameraPos.x;
    EXPECT_GT(x, 0.0f);
    Run(movie, 1.0f);
    EXPECT_NEAR(layer->CameraPos.x - x, 10.0f, 1e-3f);
}
