// Mesh views and NPC portraits: their blocks in page files, the mesh component driving its view,
// the portrait's static opening and face frames, and a picture of both over a gradient.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../core/gui_fixture.h"
#include "../printer_fixture.h"
#include "basic/device/dspace.h"
#include "basic/files/pack_file.h"
#include "basic/formats/tex_file.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/grid_mesh.h"
#include "basic/texture/texture.h"
#include "engine/movie/gui_mesh_view.h"
#include "engine/scene/mesh_object.h"
#include "gui/components/gc_mesh.h"
#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"
#include "platform/gfx/gfx_image.h"
#include "platform/window/system_window.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace {

using gui_test::GuiTest;

// A mesh view that records what its component asks of it.
struct RecordingView : GcMeshView {
    static inline std::vector<RecordingView*> Made;
    std::vector<std::string> Meshes;
    std::vector<float> Steps;
    int Draws = 0;
    RecordingView() { Made.push_back(this); }
    ~RecordingView() override { std::erase(Made, this); }
    bool SetMeshByName(const char* name, int32_t) override
    {
        Meshes.push_back(name);
        return *name != 0;
    }
    void SetTexture(DTexture*) override { }
    void Render(float dt, const GcViewport*) override { Steps.push_back(dt); }
    void Draw(const GcViewport*) override { ++Draws; }
};

class MeshBlocks : public GuiTest {
protected:
    void TearDown() override { GcMesh::MakeView = nullptr; }
    static void UseRecordingViews()
    {
        GcMesh::MakeView = [](DSpace*) -> GcMeshView* { return new RecordingView; };
    }
};

}  // namespace

TEST_F(MeshBlocks, AMeshBlockIsItsHeaderAloneAndAnEndAfterItIsRefused)
{
    // Without a device (or a view maker) no mesh view can be made: the block is read and the
    // component left out, the page goes on with the next one.
    GcPage* page = LoadPage("meshes", "0 0 1024 768\nMESH \"model\" 10 20 100 50\nRECT \"r\" 0 0 5 5 END\n");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Find("model"), nullptr);
    EXPECT_NE(page->Find("r"), nullptr);

    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 0 1024 768\nMESH \"model\" 10 20 100 50 END\nRECT \"r\" 0 0 5 5 END\n", "gui\\bad.gui"},
        {"0 0 1024 768\nMESH \"model\" 10 20\n", ""},
        {"0 0 1024 768\nNPC \"face\" 0 0 64 64 Efx\n", ""},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
        else
            EXPECT_NE(error, "") << c.text << " loaded";
    }
}

TEST_F(MeshBlocks, TheMeshComponentDrivesItsView)
{
    UseRecordingViews();
    GcPage* page = ShowPage("meshes", "0 0 1024 768\nCONTAINER \"box\" 100 200 300 300\n"
                                      "  MESH \"model\" 10 20 120 80\nEND\n");
    ASSERT_NE(page, nullptr);
    auto* mesh = static_cast<GcMesh*>(page->FindDeep("model"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(RecordingView::Made.size(), 1u);
    RecordingView* view = RecordingView::Made[0];
    // The view takes the component's defaults.
    EXPECT_FLOAT_EQ(view->TurnRate, 30.0f);
    EXPECT_FLOAT_EQ(view->EyeDir[1], 0.5f);
    EXPECT_FLOAT_EQ(view->EyeDir[2], -1.0f);
    EXPECT_FLOAT_EQ(view->EyeDistance, 4.0f);
    EXPECT_TRUE(view->DistanceBySize);
    EXPECT_TRUE(view->Meshes.empty()) << "a page's mesh shows nothing until code names one";

    Desktop->Update(0.25f);
    ASSERT_FALSE(view->Steps.empty());
    EXPECT_FLOAT_EQ(view->Steps.back(), 0.25f);
    // The rectangle lies at the container's origin plus the component's place.
    EXPECT_FLOAT_EQ(view->Rect[0], 110.0f);
    EXPECT_FLOAT_EQ(view->Rect[1], 220.0f);
    EXPECT_FLOAT_EQ(view->Rect[2], 120.0f);
    EXPECT_FLOAT_EQ(view->Rect[3], 80.0f);

    mesh->SetMesh("meshes\\ships\\corvette", 0);
    mesh->SetMesh("MESHES\\Ships\\Corvette", 0);  // the same name: nothing to do
    mesh->SetMesh("meshes\\ships\\skiff", 0);
    mesh->FreeResources();  // lets go of the mesh
    EXPECT_EQ(view->Meshes, (std::vector<std::string>{"meshes\\ships\\corvette", "meshes\\ships\\skiff", ""}));

    // A copy has a view of its own with the same settings.
    std::unique_ptr<GcComponent> copy(mesh->CloneNamed("model2"));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(RecordingView::Made.size(), 2u);
    EXPECT_FLOAT_EQ(RecordingView::Made[1]->TurnRate, 30.0f);
    EXPECT_FALSE(copy->OnInput(15, 25, 513, 0)) << "a mesh takes no input";
}

// ---- with a drawing device ------------------------------------------------------------------------

namespace {

class PortraitTest : public PrinterTest {
protected:
    static constexpr int Width = 640;
    static constexpr int Height = 480;
    PortraitTest() : PrinterTest(Width, Height, ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat") { }

    void SetUp() override
    {
        PrinterTest::SetUp();
        if (HasFatalFailure())
            return;
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
        std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "meshes\\");
        Desktop = std::make_unique<GcDesktop>(Device, nullptr, 1024, 768, 32);
        Desktop->Init();
        // Twenty frames of a face, told apart by their sizes.
        for (int i = 0; i < 20; ++i)
            Frames.push_back(
                DTexture::CreateBlank(Device, 4 + i, 4, TexFormatByName("A8R8G8B8"), gfx::Pool::Managed, 0, false));
        TheFrames = &Frames;
        GcNpc::FaceSource = [](int32_t npc, GcNpcFace& face) {
            if (npc != 7)
                return false;
            face.Frames = TheFrames->data();
            face.FrameCount = int32_t(TheFrames->size());
            return true;
        };
    }
    void TearDown() override
    {
        GcNpc::FaceSource = nullptr;
        GcMesh::MakeView = nullptr;
        Desktop.reset();
        for (DTexture* t : Frames) {
            t->Destroy();
            delete t;
        }
        Frames.clear();
        PrinterTest::TearDown();
    }
    ulvax::test::ArgbImage Grab()
    {
        ulvax::test::ArgbImage image;
        image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
        return image;
    }
    std::unique_ptr<GcNpc> MakePortrait(const NpcSettings& settings)
    {
        std::unique_ptr<GcNpc> npc(GcNpc::Create(Desktop.get(), "face", 100, 100, 64, 80, settings));
        return npc;
    }
    // The face frame the portrait shows, -1 for none, -2 for the noise.
    int Shown(const GcNpc& npc) const
    {
        DTexture* t = npc.ShownTexture();
        if (!t)
            return -1;
        if (t == npc.NoiseTex)
            return -2;
        for (size_t i = 0; i < Frames.size(); ++i)
            if (Frames[i] == t)
                return int(i);
        return -3;
    }
    static void Step(GcNpc& npc, float dt) { npc.Update(0, 0, dt, nullptr, ColorF{1, 1, 1, 1}, ColorF{0, 0, 0, 0}); }

    static inline std::vector<DTexture*>* TheFrames = nullptr;
    std::unique_ptr<GcDesktop> Desktop;
    std::vector<DTexture*> Frames;
};

}  // namespace

TEST_F(PortraitTest, TheStaticOpeningRunsForAThirdOfASecondBeforeTheFaceFrames)
{
    auto npc = MakePortrait(NpcSettings{false, 1});
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(npc->NoiseTex, nullptr);
    EXPECT_EQ(npc->NoiseTex->Width, 128);
    npc->ShowFace(7, 0, 19, 2, 1, 0);
    EXPECT_TRUE(npc->Shown);
    EXPECT_EQ(npc->Layer, 2);
    for (int i = 0; i < 2; ++i) {
        Step(*npc, 0.1f);
        EXPECT_EQ(Shown(*npc), -2) << "after " << (i + 1) * 0.1f << " s";
        EXPECT_FLOAT_EQ(npc->FaceFrame, 0.0f) << "the frames wait for the static";
    }
    EXPECT_EQ(npc->NoiseFills, 2);
    Step(*npc, 0.15f);  // past 0.3 s: the face shows
    EXPECT_GE(Shown(*npc), 0);
    const float before = npc->FaceFrame;
    Step(*npc, 0.5f);
    EXPECT_NEAR(npc->FaceFrame - before, 6.0f, 0.01f) << "twelve frames a second";
    EXPECT_EQ(Shown(*npc), int(npc->FaceFrame));

    // Showing the component again opens with the static once more.
    npc->PlayShowAnim();
    Step(*npc, 0.1f);
    EXPECT_EQ(Shown(*npc), -2);
}

TEST_F(PortraitTest, FaceRunsAreCutToTheFaceAndASingleFrameStays)
{
    auto npc = MakePortrait(NpcSettings{true, 0});
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->NoiseTex, nullptr) << "only the static opening needs the noise";
    npc->ShowFace(7, 5, 5, 0, 1, 1);
    for (int i = 0; i < 10; ++i) {
        Step(*npc, 0.1f);
        EXPECT_EQ(Shown(*npc), 5);
    }
    EXPECT_EQ(npc->FaceRamp.Mode, RampStop) << "a single frame stops whatever end was asked";

    // A run past the face's twenty frames ends at its count; one that starts past it too.
    npc->ShowFace(7, 15, 60, 0, 1, 0);
    EXPECT_FLOAT_EQ(npc->FaceRamp.Max, 20.0f);
    EXPECT_FLOAT_EQ(npc->FaceFrame, 15.0f);
    for (int i = 0; i < 20; ++i)
        Step(*npc, 0.1f);
    EXPECT_FLOAT_EQ(npc->FaceFrame, 20.0f);
    EXPECT_EQ(Shown(*npc), -1) << "no frame 20: nothing is shown rather than a texture beyond the face";
    npc->ShowFace(7, 40, 60, 0, 1, 0);
    EXPECT_FLOAT_EQ(npc->FaceFrame, 20.0f);

    // An NPC without a face shows nothing.
    npc->ShowFace(3, 0, 9, 0, 1, 0);
    Step(*npc, 0.1f);
    EXPECT_FALSE(npc->HasFace);
}

TEST_F(PortraitTest, APageReadsThePortraitsKeywords)
{
    PutText("gui\\faces.gui", "0 0 1024 768\nNPC \"face\" 10 10 64 80 Efx 1 Shape true END\n"
                              "NPC \"plain\" 90 10 64 80 Shape false Z 3 END\n");
    std::unique_ptr<GcPage> page(GcPage::Load(Desktop.get(), "gui\\faces", nullptr));
    ASSERT_NE(page, nullptr);
    auto* face = static_cast<GcNpc*>(page->Find("face"));
    auto* plain = static_cast<GcNpc*>(page->Find("plain"));
    ASSERT_NE(face, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(face->TypeCode, GcTypeNpc);
    EXPECT_EQ(face->Settings.Efx, 1);
    EXPECT_TRUE(face->Settings.Shape);
    EXPECT_FALSE(plain->Settings.Shape);
    EXPECT_FLOAT_EQ(plain->Z, 3.0f);
    std::unique_ptr<GcComponent> copy(face->CloneNamed("face2"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<GcNpc*>(copy.get())->Settings.Efx, 1);
}

// A turning ship and a face over a window's gradient, lit by the old GUI's soft light with much
// ambient light, and the ship again as lines (draw mode 1) half outside its clipping container: the
// mesh keeps its place and is cut at the container's edge.
TEST_F(PortraitTest, APictureOfAShipAndAFaceOverAGradient)
{
    SeedRandom(7);
    GcMesh::MakeView = GuiMeshView::Make;
    GcNpc::FaceSource = [](int32_t npc, GcNpcFace& face) {
        static DTexture* frames[1] = {};
        frames[0] = ::DS ? ::DS->GetTexture("npc\\002\\000") : nullptr;
        face.Frames = frames;
        face.FrameCount = frames[0] ? 1 : 0;
        return npc == 2 && frames[0];
    };
    PutText("gui\\model.gui",
            "0 0 1024 768\n"
            "BOUNDER \"back\" 40 40 940 680 BgrStyle 3 BgrCol1 0.1 0.3 0.6 1 BgrCol2 0.6 0.2 0.1 1 Z -10 END\n"
            "MESH \"ship\" 80 120 420 300\n"
            "CONTAINER \"clip\" 560 120 200 300 Clipper\n"
            "  MESH \"cut\" 0 0 400 300\n"
            "END\n"
            "NPC \"face\" 800 140 140 180 Shape false END\n");
    std::unique_ptr<GcPage> page(GcPage::Load(Desktop.get(), "gui\\model", nullptr));
    ASSERT_NE(page, nullptr);
    auto* ship = static_cast<GcMesh*>(page->Find("ship"));
    auto* cut = static_cast<GcMesh*>(page->FindDeep("cut"));
    auto* face = static_cast<GcNpc*>(page->Find("face"));
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(face, nullptr);
    ship->SetMesh("ships\\corvette", 0);
    cut->SetMesh("ships\\corvette", 1);  // draw mode 1: lines
    page->ShowAll();
    page->Show();
    face->ShowFace(2, 0, 0, 0, 1, 0);
    Desktop->Update(0.0f);
    Desktop->Update(1.0f);  // a third of a turn at 30 degrees a second
    EXPECT_NE(static_cast<GuiMeshView*>(ship->View.get())->View.Object, nullptr) << "the ship was not loaded";
    EXPECT_FALSE(static_cast<GuiMeshView*>(ship->View.get())->View.Wireframe);
    EXPECT_TRUE(static_cast<GuiMeshView*>(cut->View.get())->View.Wireframe);
    EXPECT_NE(face->ShownTexture(), nullptr) << "the face was not loaded";
    Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    Device->BeginScene(false);
    Desktop->Render();
    Device->EndScene();
    page.reset();
    const ulvax::test::ArgbImage image = Grab();
    ASSERT_GT(image.Width, 0);
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests" / "gui" / "reference" /
                                                    "mesh_and_portrait.png",
                                                image, 8, image.Width * image.Height / 200),
              "");
}

namespace {

// Every stage of the shown mesh takes the texture.
void DressMesh(GcMesh* component, DTexture* texture)
{
    SMeshObject* object = static_cast<GuiMeshView*>(component->View.get())->View.Object;
    ASSERT_NE(object, nullptr) << "the ship was not loaded";
    size_t stages = 0;
    for (DMeshObject* o = object->Mesh->Objects.First; o; o = o->Next)
        for (DMeshPart* p = o->Parts.First; p; p = p->Next)
            for (DMeshStage* st = p->Stages.First; st; st = st->Next)
                ++stages;
    const std::vector<DTexture*> list(stages, texture);
    object->Mesh->SetTextures(list.data(), nullptr, gfx::Address::Wrap);
}

}  // namespace

// The same ship twice, dressed in a test card of coloured quadrants: solid, the card's colours show on
// its hull; as lines (draw mode 1), the mesh is drawn without its texture, so no line takes a colour
// of the card.
TEST_F(PortraitTest, LinesDrawWithoutTheMeshTexture)
{
    GcMesh::MakeView = GuiMeshView::Make;
    PutText("gui\\card.gui", "0 0 1024 768\n"
                             "MESH \"solid\" 40 120 440 440\n"
                             "MESH \"lines\" 540 120 440 440\n");
    std::unique_ptr<GcPage> page(GcPage::Load(Desktop.get(), "gui\\card", nullptr));
    ASSERT_NE(page, nullptr);
    auto* solid = static_cast<GcMesh*>(page->Find("solid"));
    auto* lines = static_cast<GcMesh*>(page->Find("lines"));
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(lines, nullptr);
    solid->SetMesh("ships\\corvette", 0);
    lines->SetMesh("ships\\corvette", 1);
    DTexture* card = Device->GetTexture("test\\checker");
    ASSERT_NE(card, nullptr);
    DressMesh(solid, card);
    DressMesh(lines, card);
    card->Release();
    if (HasFatalFailure())
        return;
    page->ShowAll();
    page->Show();
    Desktop->Update(0.0f);
    Desktop->Update(1.0f);
    Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    Device->BeginScene(false);
    Desktop->Render();
    Device->EndScene();
    page.reset();
    const ulvax::test::ArgbImage image = Grab();
    ASSERT_EQ(image.Width, Width);
    // The card's green quadrant is the only green of the picture (the ship's own colours are greys,
    // blues and the engines' yellow). The halves of the picture are the two views.
    int greenSolid = 0, greenLines = 0, litLines = 0;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const uint32_t p = image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)];
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            const bool green = g > r + 40 && g > b + 40;
            if (x < Width / 2) {
                greenSolid += green;
            } else {
                greenLines += green;
                litLines += std::max({r, g, b}) > 100;
            }
        }
    EXPECT_GT(greenSolid, 100) << "the solid ship does not show the card";
    EXPECT_GT(litLines, 200) << "no lines were drawn";
    EXPECT_EQ(greenLines, 0) << "lines drawn with the texture";
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests" / "gui" / "reference" /
                                                    "mesh_lines_untextured.png",
                                                image, 8, image.Width * image.Height / 200),
              "");
}
