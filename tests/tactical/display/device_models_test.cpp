// The nodes that ships' devices give their models (shield grid and bubble, object set, cloak node),
// dropped again with the devices, and the transmission link between two ships.
#include "../ship/fleet_fixture.h"
#include "astron/views/system_scene.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/texture.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/object_set.h"
#include "engine/fx/particle_instance.h"
#include "engine/ship/distortion_bubble.h"
#include "engine/ship/drive_glow.h"
#include "engine/ship/shield_grid.h"
#include "tactical/display/transmission.h"
#include "universe/definitions/device_type.h"

namespace {

using TacDisplayModels = FleetTest;

TEST_F(TacDisplayModels, AHullShieldGetsTheTintedGridAndAFortShieldItsBubble)
{
    TShip* warden = Ship(2, 0);  // hull shield (no "Fort" value)
    ASSERT_NE(warden, nullptr);
    ASSERT_NE(warden->ShieldDevice, nullptr);
    ASSERT_NE(warden->ShieldGrid, nullptr);
    EXPECT_EQ(warden->ShieldGrid->LayerCount, 3);
    EXPECT_EQ(warden->ShieldGrid->ShieldRadius, 0.0f);
    EXPECT_FLOAT_EQ(warden->ShieldGrid->CapAngle, 1.0471976f);
    EXPECT_EQ(warden->ShieldGrid->Segments, 5);
    // The second layer's first colour, blended with the ship's second civilization colour.
    const float* civ = warden->CivColors[1];
    const ColorF tinted = BlendTint({1.0f, 0.4f, 0.0f, 1.0f}, civ[0], civ[1], civ[2], civ[3]);
    EXPECT_FLOAT_EQ(warden->ShieldGrid->Layers[1].ColorA.g, tinted.g);
    EXPECT_FLOAT_EQ(warden->ShieldGrid->Layers[1].ColorB.r,
                    BlendTint({0.7f, 0.2f, 0.0f, 1.0f}, civ[0], civ[1], civ[2], civ[3]).r);
    SShieldGrid* old = warden->ShieldGrid;
    warden->CreateDeviceModels(false);
    EXPECT_EQ(warden->ShieldGrid, old) << "one grid per ship";

    TShip* spindle = Ship(6, 0);  // a fortress shield of radius 140
    ASSERT_NE(spindle, nullptr);
    ASSERT_NE(spindle->ShieldGrid, nullptr);
    EXPECT_EQ(spindle->ShieldGrid->ShieldRadius, 140.0f);
    EXPECT_NE(spindle->ShieldGrid->Fort, nullptr);

    // The shield device goes: so does the grid.
    delete spindle->ShieldDevice;
    EXPECT_EQ(spindle->ShieldDevice, nullptr);
    EXPECT_EQ(spindle->ShieldGrid, nullptr);
}

// The grid's three sections shimmer for the shield's facings that are switched on and stay dark for
// the others: the idle hits a rising shield shows are of the switched-on sections only.
TEST_F(TacDisplayModels, AShieldShimmersInTheSectionsOfItsSwitchedOnFacings)
{
    TShip* warden = Ship(2, 0);
    ASSERT_NE(warden, nullptr);
    ASSERT_NE(warden->ShieldGrid, nullptr);
    ASSERT_EQ(warden->ShieldGrid->LayerCount, 3);
    UDevice* shield = warden->ShieldDevice->UDev;
    warden->SObject::Enabled = true;  // the grid's update runs under a shown ship
    struct Case {
        const char* what;
        uint8_t Components[6];
        float Weights[3];
    } cases[] = {
        {"facings 1 and 3", {0, 1, 0, 1, 0, 0}, {0.5f, 0.0f, 0.5f}},
        {"facing 2", {0, 0, 1, 0, 0, 0}, {0.0f, 0.5f, 0.0f}},
        {"only the countermeasures", {0, 0, 0, 0, 1, 0}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SShieldGrid* grid = warden->ShieldGrid;
        for (int32_t k = 0; k < 6; ++k)
            shield->ShieldComponents[k] = c.Components[k];
        shield->Active = 1;
        warden->ShieldCollapsed = 0;
        warden->Velocity = {};
        warden->UpdateShieldState();
        ASSERT_TRUE(grid->Up) << c.what;
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(grid->Layers[k].Weight, c.Weights[k]) << c.what << " section " << k + 1;
        // The shield rises from down: its idle hits start.
        for (SShieldHit& h : grid->Hits)
            h = SShieldHit{};
        grid->ActiveCount = grid->StrongCount = 0;
        grid->Collapse = 1.0f;
        grid->Update(0.1f);
        int32_t idle = 0;
        for (const SShieldHit& h : grid->Hits) {
            if (!h.Active)
                continue;
            ++idle;
            EXPECT_GT(c.Weights[h.Layer], 0.0f) << c.what << ": an idle hit in dark section " << h.Layer + 1;
        }
        const bool any = c.Weights[0] + c.Weights[1] + c.Weights[2] > 0.0f;
        EXPECT_EQ(idle, any ? SShieldGrid::IdleHits : 0) << c.what;
    }
}

TEST_F(TacDisplayModels, ObjectSetAndCloakNodeLiveWhileADeviceAsksForThem)
{
    UDeviceType* engine = U->DeviceType(20);
    ASSERT_NE(engine, nullptr);
    engine->Sets[38] = 1;
    engine->Detected = 1.5f;
    TShip* ship = Ship(4, 0);  // skiff: weapon and engine 20
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->DeviceObjectSet, nullptr);
    ASSERT_NE(ship->CloakNode, nullptr);
    EXPECT_EQ(ship->DeviceObjectSet->Parent, static_cast<SObject*>(ship));
    EXPECT_EQ(ship->CloakNode->Owner, static_cast<SShipModel*>(ship));
    TDevice* d = ship->FindDeviceByType(20, false);
    ASSERT_NE(d, nullptr);
    delete d;
    EXPECT_EQ(ship->DeviceObjectSet, nullptr);
    EXPECT_EQ(ship->CloakNode, nullptr);
    // Without the cloak node the ship is drawn as it is, even while faded.
    ship->CloakOpac = 0.5f;
    EXPECT_TRUE(ship->CreateShieldGlow());
    SShieldGlow* glow = ship->LongRangeGlow;
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(ship->CreateShieldGlow());
    EXPECT_EQ(ship->LongRangeGlow, glow) << "made once and kept";
}

TEST_F(TacDisplayModels, TheLongRangeGlowShowsTheDrivesStrength)
{
    TShip* ship = Ship(4, 0);
    ASSERT_NE(ship, nullptr);
    ASystemScene view;
    Scene->SystemView = &view;  // long-range jumps need the star system around the battle
    ship->UpdateLongRange(0.1f);
    EXPECT_EQ(ship->LongRangeGlow, nullptr) << "no glow before the drive ever charged";
    // A ship that arrived in overdrive along +x: without a drive switched on the strength fades.
    ship->LongRangeStrength = 2.0f;
    ship->LongRangeStarted = 1;
    ship->LongRangeDir = Vec3{1.0f, 0.0f, 0.0f};
    ship->UpdateLongRange(0.5f);
    ASSERT_NE(ship->LongRangeGlow, nullptr);
    EXPECT_FLOAT_EQ(ship->LongRangeGlow->Charge, 1.9f);
    EXPECT_FLOAT_EQ(ship->LongRangeGlow->JumpDirection.x, 1.0f);
    for (int i = 0; i < 30; ++i)
        ship->UpdateLongRange(0.5f);
    EXPECT_EQ(ship->LongRangeGlow->Charge, 0.0f) << "faded out: hidden";
    Scene->SystemView = nullptr;
}

TEST_F(TacDisplayModels, ATransmissionReplacesTheShipsEarlierOneAndEndsByItself)
{
    TShip* a = Ship(1, 0);
    TShip* b = Ship(1, 0);
    TShip* c = Ship(1, 1);
    ASSERT_TRUE(a && b && c);
    auto* first = new TTransmission();
    ASSERT_TRUE(first->Connect(a, b, 5.0f));
    EXPECT_EQ(a->Transmission, first);
    EXPECT_EQ(b->Transmission, first);
    auto* second = new TTransmission();
    ASSERT_TRUE(second->Connect(a, c, 5.0f));
    EXPECT_EQ(a->Transmission, second);
    EXPECT_EQ(c->Transmission, second);
    EXPECT_EQ(b->Transmission, nullptr) << "the first one was deleted";

    // The stream starts off, comes on at the first toggle after 1 s, then alternates.
    EXPECT_FALSE(second->Flickering);
    second->Update(0.9f);
    EXPECT_FALSE(second->Flickering);
    second->Update(0.2f);
    EXPECT_TRUE(second->Flickering);
    EXPECT_GE(second->FlickerTimer, 0.7f - 0.1f);
    second->Update(1.0f);
    EXPECT_FALSE(second->Flickering);
    EXPECT_EQ(second->Target.m[3][0], c->World.m[3][0]);

    // A duration of 0 ends on the first update; a ship that leaves takes its transmission along.
    auto* brief = new TTransmission();
    ASSERT_TRUE(brief->Connect(b, b, 0.0f));
    EXPECT_EQ(b->Transmission, brief);
    brief->Update(0.01f);
    EXPECT_EQ(b->Transmission, nullptr);
    Scene->DeleteShip(c);
    EXPECT_EQ(a->Transmission, nullptr);

    // A ship parked outside the scene (as for a long-range arrival) leaves its transmission too.
    auto* parked = new TTransmission();
    ASSERT_TRUE(parked->Connect(a, b, 5.0f));
    Scene->DestroyShip(b);
    EXPECT_EQ(b->Transmission, nullptr);
    EXPECT_EQ(a->Transmission, nullptr) << "the other ship's link ends with it";
}

TEST_F(TacDisplayModels, ATransmissionWithShipsThatAreGoneIsALoggedNoOp)
{
    LogCapture log("transmission_gone");
    RegisterTransmissionFunction();
    TShip* a = Ship(1, 0);
    ASSERT_NE(a, nullptr);
    auto* t = new TTransmission();
    EXPECT_FALSE(t->Connect(a, nullptr, 3.0f));
    delete t;
    EXPECT_EQ(a->Transmission, nullptr);
    EXPECT_NE(log.Text().find("transmission: it needs two ships"), std::string::npos);
}

}  // namespace

namespace {

// The gate passage the hook reports to the drawing.
GateJumpView Passage;
bool PassageOf(const TShip*, GateJumpView& view)
{
    view = Passage;
    return true;
}

// The length of the ship's x axis in its world matrix.
float WorldScale(const TShip* ship) { return Vec3Length({ship->World._11, ship->World._12, ship->World._13}); }

using TacDisplayDrawing = FleetTest;

TEST_F(TacDisplayDrawing, AShipLeavingThroughAPipeGateShrinksTowardTheGate)
{
    TShip* ship = Ship(1, 0);
    ASSERT_NE(ship, nullptr);
    ship->SetPosition({100, 0, 0}, {0, 0, 0});
    TShip::GateJumpOf = PassageOf;
    Passage = GateJumpView{};
    Passage.PipeGate = true;
    Passage.GatePosition = {0, 0, 0};
    const struct {
        float Progress, Scale;
    } cases[] = {{0.1f, 1.0f}, {0.2f, 1.0f}, {0.6f, 0.875f}, {1.0f, 0.01f}};
    for (const auto& c : cases) {
        Passage.Progress = c.Progress;
        ship->Dirty = true;
        ship->UpdateTransform(0.0f);
        EXPECT_NEAR(WorldScale(ship), c.Scale, 1e-4f) << "progress " << c.Progress;
        EXPECT_NEAR(ship->World._41, 100.0f * c.Scale, 1e-3f) << "toward the gate, progress " << c.Progress;
    }
    // Without a pipe the ship shrinks by the cube of the progress toward its wormhole.
    Passage.PipeGate = false;
    Passage.HasWormhole = true;
    Passage.WormholeActive = true;
    Passage.WormholePosition = {100, 50, 0};
    Passage.Progress = 0.5f;
    ship->Dirty = true;
    ship->UpdateTransform(0.0f);
    EXPECT_NEAR(WorldScale(ship), 0.875f, 1e-4f);
    EXPECT_NEAR(ship->World._42, 50.0f * 0.125f, 1e-3f);
    // An inactive wormhole hides the ship.
    Passage.WormholeActive = false;
    ship->Visible = true;
    ship->PreRender();
    EXPECT_FALSE(ship->Visible);
    TShip::GateJumpOf = nullptr;
}

TEST_F(TacDisplayDrawing, WithInscriptionsOffTheMeshLosesItsSlotAndNoTextureIsMade)
{
    // The scene has no engine settings here: inscriptions count as off.
    TShip* ship = Ship(2, 0);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->Inscription, nullptr);
    ASSERT_NE(ship->Mesh, nullptr);
    for (const DMeshObject* o = ship->Mesh->Objects.First; o; o = o->Next)
        for (const DMeshPart* p = o->Parts.First; p; p = p->Next)
            for (const DMeshStage* s = p->Stages.First; s; s = s->Next)
                EXPECT_FALSE(s->Texture && std::string(s->Texture->Name) == "__inscription__");
    // A mesh without the slot makes none either, with the option on.
    EngineFx fx;
    fx.Inscriptions = true;
    Scene->Owner = &fx;
    EXPECT_TRUE(ship->CreateInscription());
    EXPECT_EQ(ship->Inscription, nullptr);
    Scene->Owner = nullptr;
}

}  // namespace
