// Planet surfaces: which maps a surface looks for, renaming its surface, ring colours, orbits that
// blink when highlighted, and surface-battle flashes.
#include <gtest/gtest.h>

#include "astron/bodies/planet.h"
#include "astron/bodies/planet_script.h"
#include "astron/system_fixture.h"
#include "basic/device/dspace.h"
#include "engine/scene/scene.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/script_function.h"

TEST_F(SystemTest, SurfaceLooksForNightAndBumpMapsOnlyWhereTheyMayBeUsed)
{
    USystem* system = MakeSampleSystem();
    // Set before the scene is opened, because the surface is built from the body's data.
    Inner->Mesh = "thalassa";  // a surface with both maps
    Inner->NoNightSide = 1;
    // The first row allows both maps. The second takes away the four-texture shaders, which costs
    // only the bump map; the third uses the body with NoNightSide set, which costs only the night
    // map.
    struct Case {
        bool fourTextures;
        UCelestial* body;
        bool night, bump;
    } cases[] = {{true, Planet, true, true}, {false, Planet, true, false}, {true, Inner, false, true}};
    for (const Case& c : cases) {
        Device->FourTextureShaders = c.fourTextures;
        ASystemScene* v = Open(system);
        APlanet* surface = static_cast<ABody*>(v->FindByObject(c.body))->Surface;
        ASSERT_TRUE(surface);
        EXPECT_TRUE(surface->Enabled);
        EXPECT_FALSE(surface->ModelMesh);
        EXPECT_EQ(surface->NightName, c.night ? "thalassa__night" : "") << c.fourTextures;
        EXPECT_EQ(surface->BumpName, c.bump ? "thalassa__bump" : "") << c.fourTextures;
        // Each case gets a scene of its own, so the names are looked up again under that row's
        // flag. The pointers taken from this scene must not be used afterwards.
        View.reset();
    }
    // Back to the setting under which both maps were found, so the moon's empty name comes from
    // its own surface.
    Device->FourTextureShaders = true;
    // A surface without maps of those names looks for none.
    ASystemScene* v = Open(system);
    APlanet* moon = static_cast<ABody*>(v->FindByObject(Moon))->Surface;
    EXPECT_EQ(moon->NightName, "");
}

TEST_F(SystemTest, RenamingTheSurfaceIgnoresLetterCaseAndFallsBackToTheBodysMesh)
{
    ASystemScene* v = Open(MakeSampleSystem());
    APlanet* surface = static_cast<ABody*>(v->FindByObject(Planet))->Surface;
    // Kept to tell a rebuild from a call that changes nothing: the surface already bears this name
    // in lower case.
    DMesh* mesh = surface->Mesh;
    surface->SetTexture("THALASSA");
    EXPECT_EQ(surface->TextureName, "thalassa");
    EXPECT_EQ(surface->Mesh, mesh);  // nothing was rebuilt
    surface->SetTexture("ferrox");
    EXPECT_EQ(surface->TextureName, "ferrox");
    EXPECT_TRUE(surface->Enabled);
    // The night map's name follows the new surface; the one found for the old name must not
    // linger.
    EXPECT_EQ(surface->NightName, "");
    // None: the body's own "Mesh" value.
    surface->SetTexture(nullptr);
    EXPECT_EQ(surface->TextureName, "thalassa");
    // A name longer than a surface keeps is cut.
    surface->SetTexture(std::string(80, 'x').c_str());
    EXPECT_EQ(surface->TextureName.size(), PlanetTextureNameMax);
    // Detail off drops the geometry and the maps, and keeps the name and the ring.
    surface->SetDetail(false);
    EXPECT_FALSE(surface->Enabled);
    EXPECT_EQ(surface->SpotSphere, nullptr);
    EXPECT_EQ(surface->DayTexture, nullptr);
    // The ring object survives with only its own flag off. The assertion stops the test before a
    // null ring would be dereferenced.
    ASSERT_TRUE(surface->Ring);
    EXPECT_FALSE(surface->Ring->Enabled);
}

TEST_F(SystemTest, RingColourStaysTranslucentAndOrbitsBlinkOnlyForTheHighlightedBody)
{
    USystem* system = MakeSampleSystem();
    // Full alpha in the body's data must come out as 0.99 in the ring's material, as checked
    // below.
    const float opaque[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    std::copy(opaque, opaque + 4, Planet->RingColor);
    ASystemScene* v = Open(system);
    auto* planet = static_cast<ABody*>(v->FindByObject(Planet));
    EXPECT_FLOAT_EQ(planet->Surface->Ring->RingMaterial.Diffuse.a, 0.99f);
    auto* inner = static_cast<ABody*>(v->FindByObject(Inner));
    // Highlights another body by hand, so that the call on the planet has something to clear.
    // ResetHighlight must both end this blink and start the planet's own at 0.5 s.
    inner->HighlightTime = 0.5f;
    planet->ResetHighlight();
    EXPECT_EQ(inner->HighlightTime, 0.0f);
    EXPECT_EQ(planet->HighlightTime, 0.5f);
    // The blink runs down with the frames.
    v->Update(0.2f);
    // 0.5 - 0.2 = 0.3 s left.
    EXPECT_NEAR(planet->HighlightTime, 0.3f, 1e-5f);
    // A delay holds it.
    planet->HighlightDelay = 0.1f;
    // The 0.05 s step is shorter than the 0.1 s delay, so the delay absorbs it and the blink time
    // stays at 0.3.
    v->Update(0.05f);
    EXPECT_NEAR(planet->HighlightTime, 0.3f, 1e-5f);
}

TEST_F(SystemTest, SurfaceBattleFlashesOnlyWhileABattleSceneExists)
{
    ASystemScene* v = Open(MakeSampleSystem());
    APlanet* surface = static_cast<ABody*>(v->FindByObject(Planet))->Surface;
    surface->SurfBattle = true;
    v->Update(0.1f);
    EXPECT_EQ(surface->SurfBattleTimer, 0.0f);  // no battle: nothing counts
    SScene battle;
    battle.Create(nullptr, Device, true);
    // The flag alone was not enough above; with this pointer set as well, the next update finds
    // the timer at 0 and flashes at once, then draws the wait for the next flash.
    SurfaceBattleScene = &battle;
    v->Update(0.1f);
    // The first flash at once, the next one 0.2 to 1.0 s later.
    EXPECT_GE(surface->SurfBattleTimer, 0.2f);
    EXPECT_LE(surface->SurfBattleTimer, 1.0f);
    // The flash adds its nodes to the battle scene.
    int nodes = battle.Nodes.Count;
    EXPECT_GT(nodes, 0);
    // The battle scene is a local object, so the global pointer has to be cleared before it goes
    // out of scope.
    SurfaceBattleScene = nullptr;
}

TEST_F(SystemTest, ScriptsChangeTheSurfaceAndItsBattleFlashes)
{
    RegisterPlanetFunctions();
    ASystemScene* v = Open(MakeSampleSystem());
    APlanet* surface = static_cast<ABody*>(v->FindByObject(Planet))->Surface;
    cScriptFunction* setMesh = FindScriptFunction("uSetPlanetMesh");
    cScriptFunction* battle = FindScriptFunction("uPlanetSurfBattle");
    ASSERT_TRUE(setMesh && battle);
    // Calls a script function as an expression would: the arguments are hung under a call node,
    // and the result is taken before the tree is destroyed. The argument nodes go with the tree,
    // so callers build new ones for each call.
    auto call = [](cScriptFunction* f, std::vector<cExprNode*> args) {
        cExprNode* node = MakeCallNode(f->Name(), 0);
        for (cExprNode* a : args)
            AppendArg(node, a);
        float r = f->Call(node, nullptr);
        DestroyTree(node);
        return r;
    };
    auto id = [](UEntity* e) { return MakeNumberNode(cScriptObject::IdValue(e), 0); };
    auto text = [](const char* t) {
        cExprNode* n = MakeVariableNode(t, 0);
        // The node is made as a variable and then relabelled, which makes its text a string
        // literal instead of a name to look up.
        n->Kind = ExprString;
        return n;
    };
    EXPECT_EQ(call(setMesh, {id(Planet), text("ferrox")}), 1.0f);
    // The change reaches both the body's data and the surface already on show.
    EXPECT_EQ(Planet->Mesh, "ferrox");
    EXPECT_EQ(surface->TextureName, "ferrox");
    // A star has no surface to change.
    EXPECT_EQ(call(setMesh, {id(Star), text("ferrox")}), 0.0f);
    // A refused call returns 0 and leaves the body's data as it was.
    EXPECT_EQ(Star->Mesh, "");
    EXPECT_EQ(call(battle, {id(Planet), MakeNumberNode(1, 0)}), 1.0f);
    EXPECT_TRUE(surface->SurfBattle);
    EXPECT_EQ(call(battle, {id(Star), MakeNumberNode(1, 0)}), 0.0f);
    // With 0 in place of an object's id there is no planet to change, and the call reports 0 too.
    EXPECT_EQ(call(battle, {MakeNumberNode(0, 0), MakeNumberNode(1, 0)}), 0.0f);
}

// After a bump-mapped surface's shader pass the fixed pipeline draws again: a plain red fill drawn
// after the planet reads back red.
TEST_F(SystemTest, ABumpMappedSurfaceLeavesNoShaderBoundForTheDrawsAfterIt)
{
    if (!Device->ShaderSupport)
        GTEST_SKIP() << "the device has no shaders";
    Device->FourTextureShaders = true;
    USystem* system = MakeSampleSystem();
    Inner->Mesh = "thalassa";
    ASystemScene* v = Open(system);
    APlanet* surface = static_cast<ABody*>(v->FindByObject(Inner))->Surface;
    ASSERT_TRUE(surface);
    v->Update(0);
    surface->LoadTextures(true);
    // Without this check the test could pass on a path that binds no shader, and would then prove
    // nothing.
    ASSERT_EQ(surface->RenderPath(), APlanet::Path::Shader);
    // The members must keep the order and sizes of the vertex format set below: a transformed
    // position with rhw, then a 32-bit diffuse colour.
    struct V {
        float x, y, z, rhw;
        uint32_t c;
    };
    const float w = float(ScreenWidth), h = float(ScreenHeight);
    // Top left, top right, bottom left, bottom right: as a strip, these make two triangles that
    // cover the whole screen.
    const V quad[4] = {{0, 0, 0.5f, 1, 0xFFFF0000},
                       {w, 0, 0.5f, 1, 0xFFFF0000},
                       {0, h, 0.5f, 1, 0xFFFF0000},
                       {w, h, 0.5f, 1, 0xFFFF0000}};
    BeginFrame(0xFF000000);
    surface->Render();
    // Depth testing, culling and the first texture stage are put out of the way, so a wrong colour
    // points to a shader left bound by Render.
    Device->SetWorld(MatrixIdentity());
    Device->SetZBuffer(false, false);
    Device->SetBlendMode(0);
    Device->DisableStage(0);
    Device->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::None);
    Device->SetFVF(gfx::FVF::XYZRHW | gfx::FVF::Diffuse);
    Device->Device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, quad, sizeof(V));
    EndFrame();
    const std::vector<uint32_t> px = ReadPixels();
    // The centre pixel, at row times width plus column; the mask drops alpha. The frame was
    // cleared to black, so a fill that drew nothing fails as well.
    EXPECT_EQ(px[size_t(ScreenHeight / 2) * ScreenWidth + ScreenWidth / 2] & 0xFFFFFF, 0xFF0000u);
}
