// Pictures of the ships' display on the drawing device, compared with reference images that were
// looked at by eye: a warden of the data set with its name inscription and serial line on the hull,
// its shield struck on the near side and the marks of a selected ship under the mouse; the scorch of
// two hits on a warden's hull, which the universe ship keeps for the next battle; a scanner's
// beam held on a ship of another race; and a ship view in its soft-edged frame over a gradient, with
// and without the glow of its ship, and turned toward a one-mount slot with the ship still in sight.
// Also the ship view's turning toward a device slot.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../drawing_device_fixture.h"
#include "astron/views/system_scene.h"
#include "basic/app/dapplication.h"
#include "basic/core/settings.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/device/screen_vertex.h"
#include "basic/formats/tex_file.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/scene/damage_mark.h"
#include "engine/scene/render_target.h"
#include "engine/ship/hit_wave.h"
#include "engine/ship/inscription_texture.h"
#include "engine/ship/shield_grid.h"
#include "platform/window/system_window.h"
#include "support/png_image.h"
#include "tactical/device/tweapon.h"
#include "tactical/display/scene_view.h"
#include "tactical/ship/ship_attach.h"
#include "universe/entities/celestial.h"

namespace {

class DisplayPictureTest : public DrawingDeviceTest {
protected:
    static constexpr int Width = 400;
    static constexpr int Height = 300;

    DisplayPictureTest() : DrawingDeviceTest(Width, Height, "UlvaxDisplayTest") { }

    void SetUp() override
    {
        OpenDevice();
        if (HasFatalFailure())
            return;
        Fx.Inscriptions = true;
        Scene->Create(nullptr, Device, true);
        Scene->Owner = &Fx;
        Scene->SetPlayerRace(0);
        SeedRandom(11);
        AddKeyLight();
    }
    void TearDown() override
    {
        View.reset();
        Scene.reset();
        CloseDevice();
    }

    // A ship view in the rectangle (50, 40)-(350, 260) showing a ship of the class (a warden),
    // settled for five updates.
    void OpenWardenView(int32_t shipClass = 2)
    {
        View = std::make_unique<TSceneView>();
        ASSERT_TRUE(View->Init(Device, 50, 40, 300, 220));
        View->Owner = &Fx;
        View->Locations.Add(Port);
        View->FocusShip(Named(shipClass));
        ASSERT_NE(View->ViewShip, nullptr);
        for (int i = 0; i < 5; ++i)
            View->Update(0.05f);
    }

    // A ship of the class, of race 0, named "Ember Lance", with its default devices.
    UShip* Named(int32_t shipClass)
    {
        UShip* u = NewUShip(shipClass, 0, true);
        u->SetKey("Ember Lance");
        return u;
    }

    void Check(const char* name)
    {
        ulvax::test::ArgbImage image;
        image.Width = Width;
        image.Height = Height;
        image.Pixels.resize(size_t(Width) * Height);
        gfx::Surface* surface = Device->BackBuffer;
        gfx::LockedRect lr{};
        ASSERT_GE(surface->LockRect(&lr, nullptr, gfx::Lock::ReadOnly), 0);
        for (int y = 0; y < Height; ++y)
            std::memcpy(&image.Pixels[size_t(y) * Width], static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch,
                        size_t(Width) * 4);
        surface->UnlockRect();
        const std::string result = ulvax::test::CompareWithReference(
            ulvax::test::SourceDir() / "tests/tactical/display/reference" / name, image, 10, Width * Height / 100);
        EXPECT_TRUE(result.empty()) << result;
    }

    std::unique_ptr<TSceneView> View;
};

TEST_F(DisplayPictureTest, AShipShowsItsNameSerialShieldAndMarks)
{
    TShip* ship = Scene->CreateShip(Named(3), false);  // a bastion
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->Inscription, nullptr) << "the bastion's hull has the inscription slot";
    ASSERT_NE(ship->ShieldGrid, nullptr);
    ship->SetPosition({0, 0, 0}, {0, 0, 0});
    ship->AllReady();
    ship->ShieldGrid->Up = true;
    ship->ShieldGrid->Collapse = 0.0f;
    ship->ShieldUp = 1;
    ship->ShieldCollapsed = 0;
    for (int i = 0; i < 5; ++i)
        Scene->SScene::Update(0.05f);
    ship->ShieldGrid->AddHit({25, 10, 80}, 5.0f, 1);
    for (int i = 0; i < 2; ++i)
        Scene->SScene::Update(0.05f);
    ship->Selected = 1;
    Scene->PickedShip = ship;
    Fx.FOV[0] = 0.9f;
    const Vec3 eye{210, 40, -20};
    Scene->ViewEyes[0] = eye;
    Scene->ViewMatrices[0] = MatrixLookAtLH(eye, {0, 0, 5}, {0, 1, 0});
    Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    Device->BeginScene(false);
    Background();
    Scene->Render();
    Device->EndScene();
    EXPECT_EQ(ship->OnScreenIn[0], 1);
    Check("ship_inscription_shield.png");
}

// The intensity of every hull mark vertex of the ship, part by part.
std::vector<float> MarkIntensities(TShip* ship)
{
    std::vector<float> out;
    for (SMeshPart* part = ship->Parts.First; part; part = part->NextPart)
        for (SDamageMark* mark = part->Marks.First; mark; mark = mark->Next)
            for (int32_t i = 0; i < mark->Level->MarkVertexCount; ++i)
                out.push_back(mark->States[i].Intensity);
    return out;
}

TEST_F(DisplayPictureTest, HitsScorchTheHullWhereTheyStrikeAndTheScorchOutlastsTheShip)
{
    // Without the system's view a battle's ships carry no marks, and the damage a universe ship
    // brought from an earlier battle stays as it was.
    UShip* veteran = NewUShip(1, 2, true);
    veteran->HullDamLevels = {0.5f, 1.2f};
    TShip* bare = Scene->CreateShip(veteran, false);
    ASSERT_NE(bare, nullptr);
    bare->AllReady();
    EXPECT_FALSE(bare->HasMarks());
    Scene->DeleteShip(bare);
    EXPECT_EQ(veteran->HullDamLevels, (std::vector<float>{0.5f, 1.2f}));

    ASystemScene system;
    Scene->SystemView = &system;
    UShip* u = Named(2);  // a warden
    TShip* ship = Scene->CreateShip(u, false);
    ASSERT_NE(ship, nullptr);
    ship->SetPosition({0, 0, 0}, {0, 0, 0});
    ship->AllReady();
    ASSERT_TRUE(ship->HasMarks());
    for (int i = 0; i < 3; ++i)
        Scene->SScene::Update(0.05f);
    // Two heavy hits on the bow's near side, none elsewhere.
    const float r = ship->ModelRadius;
    for (const Vec3& at : {Vec3{0.15f * r, 0.1f * r, 0.45f * r}, Vec3{0.2f * r, 0.0f, 0.3f * r}}) {
        const Vec3 p = Vec3TransformCoord(at, ship->World);
        ship->ApplyHitDamage(100.0f, nullptr, 0.0f, &p, nullptr, 1.0f);
    }
    const std::vector<float> hit = MarkIntensities(ship);
    ASSERT_FALSE(hit.empty());
    // The bow is marked, the stern (beyond the hits' reach) is not.
    int32_t bowLit = 0, sternLit = 0;
    for (SMeshPart* part = ship->Parts.First; part; part = part->NextPart)
        for (SDamageMark* mark = part->Marks.First; mark; mark = mark->Next)
            for (int32_t i = 0; i < mark->Level->MarkVertexCount; ++i) {
                const float z = mark->Level->MarkPosition(i).z;
                const bool lit = mark->States[i].Hit;
                bowLit += lit && z > 0.2f * r;
                sternLit += lit && z < -0.75f * r;
            }
    EXPECT_GT(bowLit, 0);
    EXPECT_EQ(sternLit, 0);
    Scene->SScene::Update(0.05f);
    Scene->SystemView = nullptr;
    const uint32_t flags = Settings.Display_Flags;
    Settings.Display_Flags |= 0x2000u;  // damage marks shown
    Fx.FOV[0] = 0.9f;
    const Vec3 eye{1.6f * r, 0.7f * r, 2.2f * r};
    Scene->ViewEyes[0] = eye;
    Scene->ViewMatrices[0] = MatrixLookAtLH(eye, {0, 0, 0.1f * r}, {0, 1, 0});
    Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    Device->BeginScene(false);
    Background();
    Scene->Render();
    Device->EndScene();
    Settings.Display_Flags = flags;
    Check("hull_marks.png");

    // The ship leaves the battle: its marks stay with the universe ship and come back, vertex for
    // vertex, on the ship made for it later.
    Scene->SystemView = &system;
    Scene->DeleteShip(ship);
    EXPECT_EQ(u->HullDamLevels, hit);
    TShip* again = Scene->CreateShip(u, false);
    ASSERT_NE(again, nullptr);
    again->AllReady();
    EXPECT_EQ(MarkIntensities(again), hit);
    // A script that sets the ship's damage to 60 % spreads the marks to about that share of the hull.
    again->SetProperty("damage", 60.0f);
    const std::vector<float> spread = MarkIntensities(again);
    const auto damaged = std::count_if(spread.begin(), spread.end(), [](float v) { return v >= 0.9f; });
    EXPECT_GT(damaged, std::ptrdiff_t(spread.size()) * 4 / 10);
    EXPECT_LT(damaged, std::ptrdiff_t(spread.size()) * 9 / 10);
    // The waves of heavy hits run broader over a hull whose marks have spread this far.
    Settings.Display_Flags = flags | 0x2000u;
    const Vec3 bow = Vec3TransformCoord(Vec3{0.0f, 0.0f, 0.45f * r}, again->World);
    again->HitImpact({0, 0, -1}, 2.0f, &bow);
    Settings.Display_Flags = flags;
    ASSERT_EQ(again->HitWaves.Count, 1);
    EXPECT_EQ(again->HitWaves.First->Width, 0.3f);
    // Taken out of the physical world (behaviour 3), the ship loses its marks.
    again->SetBehaviour(3);
    EXPECT_FALSE(again->HasMarks());
    Scene->SystemView = nullptr;
}

TEST_F(DisplayPictureTest, AScannerHoldsItsBeamOnItsTarget)
{
    // The data set's scan beam effect, read alone (the other effects need the particle systems).
    {
        std::ifstream in(ulvax::test::SourceDir() / "data/universe/engine/efx.ini");
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        const size_t from = all.find("EFX 40");
        ASSERT_NE(from, std::string::npos);
        const size_t to = all.find("\nEFX\n", from);
        ASSERT_NE(to, std::string::npos);
        Chain.Write("universe\\engine\\scan.ini", all.substr(from, to + 5 - from));
        Fx.LoadFile("universe\\engine\\scan.ini");
    }
    UShip* own = Named(2);  // a warden with a seeker array
    ASSERT_NE(own->AddDevice(5, 0), nullptr);
    TShip* ship = Scene->CreateShip(own, false);
    UShip* other = NewUShip(1, 2, true);  // a lancer of another race
    TShip* target = Scene->CreateShip(other, false);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(target, nullptr);
    ship->SetPosition({-70, 0, 0}, {0, 0, 0});
    target->SetPosition({80, 10, 40}, {0, 0, 0});
    ship->AllReady();
    target->AllReady();
    TWeapon* scanner = ship->ScannerDevice ? ship->ScannerDevice->AsWeapon() : nullptr;
    ASSERT_NE(scanner, nullptr);
    scanner->SetActive(true, false);
    scanner->SetTarget(target, false);
    target->Detected[0] = 1;  // a scanner engages only a ship its race has detected
    // A second and a quarter of energy ticks: the beam has faded in fully.
    Scene->EnergyTick = 1;
    for (int i = 0; i < 25; ++i) {
        Scene->SScene::Update(0.05f);
        Scene->AdvanceFlares(0.05f);
    }
    EXPECT_EQ(scanner->ScanFade, 0.0f);
    ASSERT_NE(scanner->ScanEffect, nullptr);
    EXPECT_EQ(scanner->ScanEffect->EndPos, target->WorldPos);
    Fx.FOV[0] = 0.9f;
    const Vec3 eye{0, 120, -260};
    Scene->ViewEyes[0] = eye;
    Scene->ViewMatrices[0] = MatrixLookAtLH(eye, {0, 0, 10}, {0, 1, 0});
    Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    Device->BeginScene(false);
    Background();
    Scene->Render();
    Device->EndScene();
    Check("scan_beam.png");
    // Switched off, the beam fades out within a fifth of a second and its effect goes.
    scanner->SetActive(false, false);
    for (int i = 0; i < 5; ++i)
        Scene->SScene::Update(0.05f);
    EXPECT_EQ(scanner->ScanFade, 1.0f);
    EXPECT_EQ(scanner->ScanEffect, nullptr);
}

TEST_F(DisplayPictureTest, AShipViewFadesOutTowardItsFrame)
{
    OpenWardenView();
    if (HasFatalFailure())
        return;
    Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    Device->BeginScene(false);
    Background();
    View->Render();
    Device->EndScene();
    Check("ship_view_frame.png");
}

TEST_F(DisplayPictureTest, AShipViewTurnedToAOnePointSlotStillShowsTheShip)
{
    // A lancer's second slot is one mount under its bow. The view turns the ship's belly toward the
    // viewer and frames the mount, but keeps enough of the ship in sight that its outline shows:
    // the view is neither all hull nor all space.
    OpenWardenView(1);
    if (HasFatalFailure())
        return;
    View->FocusSlot(2);
    ASSERT_NE(View->FocusedSlot, nullptr);
    ASSERT_EQ(View->FocusedSlot->PointCount, 1);
    for (int i = 0; i < 12; ++i)
        View->Update(0.05f);
    ASSERT_EQ(View->PointCount, 1) << "the camera has settled on the slot";
    EXPECT_NEAR(View->Points[0].x, 150.0f, 1.0f) << "the mount is framed in the middle";
    EXPECT_NEAR(View->Points[0].y, 110.0f, 1.0f);
    Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    Device->BeginScene(false);
    Background();
    View->Render();
    Device->EndScene();
    // Inside the frame's unfaded middle: dark pixels of space and lit ones of the hull.
    int space = 0, hull = 0, all = 0;
    gfx::LockedRect lr{};
    ASSERT_GE(Device->BackBuffer->LockRect(&lr, nullptr, gfx::Lock::ReadOnly), 0);
    for (int y = 40 + 22; y < 260 - 22; ++y)
        for (int x = 50 + 22; x < 350 - 22; ++x) {
            const uint32_t p =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch)[x];
            const int level = int((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
            space += level < 40;
            hull += level > 120;
            ++all;
        }
    Device->BackBuffer->UnlockRect();
    EXPECT_GT(space, all / 10) << "space around the ship is in sight";
    EXPECT_GT(hull, all / 10) << "the ship is in sight";
    Check("ship_view_slot.png");
}

TEST_F(DisplayPictureTest, AShipViewAddsItsShipsGlowWhileTheScreenGlows)
{
    OpenWardenView();
    if (HasFatalFailure())
        return;
    // The brightness of the picture inside the view's rectangle.
    auto render = [&] {
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
        Device->BeginScene(false);
        Background();
        View->Render();
        Device->EndScene();
        gfx::LockedRect lr{};
        uint64_t sum = 0;
        if (Device->BackBuffer->LockRect(&lr, nullptr, gfx::Lock::ReadOnly) < 0)
            return sum;
        for (int y = 40; y < 260; ++y)
            for (int x = 50; x < 350; ++x) {
                const uint32_t p =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch)[x];
                sum += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
            }
        Device->BackBuffer->UnlockRect();
        return sum;
    };
    const uint64_t plain = render();
    // The screen's glow on: the glow target of the program and the device's option.
    DApplication app;
    auto* screenGlow = new EnvMapTarget;
    ASSERT_TRUE(screenGlow->Create(Device, Width, Height, TexDisplayFormat, true));
    app.GlowTarget = screenGlow;
    Device->RenderTargetEffects = true;
    const uint64_t glowing = render();
    EXPECT_GT(glowing, plain) << "the blurred glow is added onto the view's picture";
    Check("ship_view_glow.png");
    EXPECT_EQ(app.GlowTarget, screenGlow) << "the screen's glow target is given back";
    EXPECT_FALSE(app.OffscreenPass);
    Device->RenderTargetEffects = false;
    app.GlowTarget = nullptr;
    screenGlow->Unref();
    EXPECT_EQ(render(), plain) << "without the glow the picture is as before";
}

TEST_F(DisplayPictureTest, ViewsOfOneSizeShareTheirTargetsAndAnEmptyViewDrawsNothing)
{
    auto a = std::make_unique<TSceneView>();
    ASSERT_TRUE(a->Init(Device, 0, 0, 200, 100));
    EnvMapTarget* first = TSceneView::SharedTargets[0];
    ASSERT_NE(first, nullptr);
    auto b = std::make_unique<TSceneView>();
    ASSERT_TRUE(b->Init(Device, 10, 10, 200, 100));
    EXPECT_EQ(TSceneView::SharedTargets[0], first) << "same size: shared";
    auto c = std::make_unique<TSceneView>();
    ASSERT_TRUE(c->Init(Device, 0, 0, 120, 90));
    ASSERT_NE(TSceneView::SharedTargets[0], nullptr);
    EXPECT_EQ(TSceneView::SharedTargets[0]->Width, 120) << "another size: made again";
    // No ship: focusing, updating and drawing do nothing.
    c->Owner = &Fx;
    c->FocusShip(nullptr);
    c->FocusSlot(1);
    c->Update(0.1f);
    const int32_t before = Device->Counters.Values[FrameCounters::Triangles];
    c->Render();
    EXPECT_EQ(Device->Counters.Values[FrameCounters::Triangles], before);
    EXPECT_EQ(c->PointCount, 0);
    // A shown ship, then none: the view is empty again; a slot without mounts keeps the default framing.
    c->FocusShip(Named(2));
    ASSERT_NE(c->ViewShip, nullptr);
    c->FocusSlot(24);
    EXPECT_EQ(c->FocusedSlot, nullptr);
    c->FocusShip(nullptr);
    EXPECT_EQ(c->ViewShip, nullptr);
}

TEST(ShipViewFocus, TheSlotsSideTurnsTowardTheViewer)
{
    constexpr float H = 1.5707964f;
    const struct {
        std::vector<Vec3> Directions;
        float A, B;
    } cases[] = {
        {{{0, 1, 0}, {0, -1, 0}}, H, 0},  // up and down
        {{{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}}, -H, 0},  // and a point to the left
        {{{0, 0, 1}, {0, 0, -1}}, H, 0},  // ahead and behind
        {{{1, 0, 0}, {-1, 0, 0}}, H, H},  // both sides
        {{{1, 0, 0}, {-1, 0, 0}, {0, -0.5f, 0.1f}}, H, -H},  // both sides and a point down
        {{{1, 0, 0}}, H, 0},
        {{{-1, 0, 0}}, -H, 0},
        {{{0, 1, 0}}, H, H},
        {{{0, -1, 0}}, H, -H},
        {{{0, 0, 1}}, -3.1415927f, 0},
        {{{0, 0, -1}, {0, 1, 0}}, 0, 0},  // the first point decides
    };
    for (const auto& c : cases) {
        std::vector<MountPoint> points;
        for (const Vec3& d : c.Directions)
            points.push_back({{}, d});
        const Vec3 t = TSceneView::FocusAngles(points.data(), int32_t(points.size()));
        EXPECT_FLOAT_EQ(t.x, 0.0f);
        EXPECT_FLOAT_EQ(t.y, c.A) << c.Directions.size() << " points, first " << c.Directions[0].x << " "
                                  << c.Directions[0].y << " " << c.Directions[0].z;
        EXPECT_FLOAT_EQ(t.z, c.B);
    }
}

}  // namespace

TEST_F(DisplayPictureTest, ANearbyBodyStandsBeyondTheBattleAtItsOwnSize)
{
    // Bodies of the battle's place: up to a radius of 100 km a ship of class 100 carries the body's mesh
    // at 1,000 units per km, beyond the battle along the given direction; larger ones stay the sky's.
    struct Case {
        float radius;
        bool stands;
    } cases[] = {{100.5f, false}, {100.0f, true}, {0.5f, true}};
    TShip* first = nullptr;
    float firstExtent = 0.0f;
    for (const Case& c : cases) {
        auto* body = new UCelestial;
        body->InitKind();
        body->SetName("Kessel Rock");
        body->Mesh = "props\\asteroid";
        body->Radius = c.radius;
        body->SetParent(Port, 0);
        TShip* ship = Scene->PlaceNearbyBody(body, {1, 0, 0}, {});
        EXPECT_EQ(ship != nullptr, c.stands) << c.radius;
        if (ship) {
            EXPECT_EQ(ship->Class()->Id, 100);
            EXPECT_STREQ(ship->Name(), "Kessel Rock");
            EXPECT_EQ(ship->DelUShip, 1) << "the ship takes its universe ship along";
            ASSERT_NE(ship->Mesh, nullptr);
            EXPECT_STREQ(ship->Mesh->Name, "$$$$$ParentCelestial$$$$$");
            const float extent = ship->Mesh->MaxExtent(MatrixIdentity());
            if (!first) {
                first = ship;
                firstExtent = extent;
                EXPECT_NEAR(ship->Position().x, extent * 1.2f + 5000.0f, extent * 1e-4f);
                EXPECT_NEAR(ship->Position().y, 0.0f, 1e-3f);
            } else {
                // Building again for the same place gives the ship of before the body's mesh anew.
                EXPECT_EQ(ship, first);
                EXPECT_NEAR(extent / firstExtent, c.radius / 100.0f, 1e-3f) << "the mesh takes the body's size";
            }
        }
        delete body;
    }
    int count = 0;
    for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
        count += s->Class() && s->Class()->Id == 100;
    EXPECT_EQ(count, 1);
}
