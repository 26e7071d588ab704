// The device buttons and a titled block as the data set draws them: the five looks, the load
// indicator growing from the box's end (half loaded with the box on the right, a quarter with the box
// on the left, three quarters without a box), the one-character mark in the box, a label cut to 16
// characters, the hit-point bar under a repair button at two thirds and at a third (blocked), over
// the block head with its caption, its outline and the fading background.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hud/devices/device_block.h"
#include "hud/devices/device_button.h"
#include "newgui/gui_draw_fixture.h"
#include "newgui/screen/gs_base.h"

namespace {

class NoEvents : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

DeviceButtonTextures Plain()
{
    DeviceButtonTextures t;
    t.Body[0] = "Gui\\Tactics\\ManualPanel\\EngineBtn";
    t.Body[1] = "Gui\\Tactics\\ManualPanel\\EngineBtnDis";
    t.Body[2] = "Gui\\Tactics\\ManualPanel\\EngineBtnHov";
    t.Body[3] = "Gui\\Tactics\\ManualPanel\\EngineBtnLoad";
    return t;
}

class DeviceButtonPicture : public GuiDrawTest { };

TEST_F(DeviceButtonPicture, LooksLoadMarksAndBars)
{
    for (const char* stem : {"WeapBtnLeft", "WeapBtnRight", "BoxLeft", "BoxRight", "EngineBtn"})
        for (const char* look : {"", "Dis", "Hov", "Load"}) {
            if (std::string(stem).rfind("Box", 0) == 0 && std::string(look) == "Load")
                continue;
            DataSetTexture(std::string("Gui\\Tactics\\ManualPanel\\") + stem + look);
        }
    for (const char* piece : {"BlockHeadLeft", "BlockHeadTile", "BlockHeadRight"})
        DataSetTexture(std::string("Gui\\Tactics\\ManualPanel\\") + piece);
    for (const char* bar : {"hpbkgleft", "hpbkgtile", "hpbkgright", "hpyellow", "hporange", "hpred"})
        DataSetTexture(std::string("Gui\\") + bar);
    PutGuiFont();
    GuiLoadResources();

    NoEvents queue;
    GSBase screen(&queue, "Pictures");
    screen.mWidth = ScreenWidth;
    screen.mHeight = ScreenHeight;
    auto* root = new GuiWidget("Root", nullptr, GuiRect{0, 0, float(ScreenWidth), float(ScreenHeight)}, nullptr);
    screen.mChildren->Attach(root);
    auto* block = new BlockHead("Block", root, 240.0f, nullptr);
    block->SetRect({4, 2, 244, 186});
    block->Caption = "WEAPONS";

    struct Spec {
        DeviceButtonTextures Textures;
        int Box;
        bool Bar;
        GuiPoint Pos;
        int Look;
        float Load;
        const char* Label;
        const char* Mark;
        float BarValue;
    };
    const Spec specs[] = {
        {WeaponButtonTextures(true), 1, false, {8, 20}, LookOff, 0, "OFF", "", 1},
        {WeaponButtonTextures(false), 2, false, {120, 20}, LookIdle, 0, "IDLE", "", 1},
        {WeaponButtonTextures(true), 1, false, {8, 36}, LookReady, 0, "READY", "A", 1},
        {WeaponButtonTextures(false), 2, false, {120, 36}, LookLoaded, 0, "LOADED", "*", 1},
        {WeaponButtonTextures(true), 1, false, {8, 52}, LookLoading, 0.5f, "HALF", "", 1},
        {WeaponButtonTextures(false), 2, false, {120, 52}, LookLoading, 0.25f, "QUARTER", "", 1},
        {Plain(), 0, false, {8, 68}, LookLoading, 0.75f, "A LABEL LONGER THAN SIXTEEN", "", 1},
        {WeaponButtonTextures(true), 1, true, {8, 90}, LookReady, 0, "REPAIR", "2", 0.66f},
        {WeaponButtonTextures(true), 1, true, {8, 112}, LookIdle, 0, "BLOCKED", "3", 0.33f},
    };
    for (const Spec& s : specs) {
        auto* b = new DeviceButton(nullptr, s.Label, block, GuiRect{0, 0, 10, 10}, nullptr);
        b->BoxSide = s.Box;
        b->HasBar = s.Bar;
        b->Build(s.Textures);
        b->SetPosition(s.Pos);
        b->Look = s.Look;
        b->LoadFraction = s.Load;
        b->Label = s.Label;
        b->SetMark(s.Mark);
        b->BarValue = s.BarValue;
    }
    root->RefreshTree();
    GuiQuads back(false, 4, GuiTriFan);
    Background(back, 0xFF102030, 0xFF705030);
    DrawFrameOf([&] {
        back.Draw();
        root->Draw();
    });
    EXPECT_EQ(CompareScreen("tests/hud/panels/reference/device_buttons.png", 24), "");
}

}  // namespace
