// The command bar as the data set draws it: each order's symbol on its button, the key in the
// button's corner, and the looks of a disabled order, an order every selected unit runs (pressed)
// and the pending order (its icon half through its blink). Also: the symbols of a set's orders differ,
// and the count-down box beside it (gradient fill, frame, the time in the three-quarter font).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hud/commands/cmd_bar.h"
#include "hud/commands/tactical_command.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/gui_draw_fixture.h"
#include "script/core/script_object.h"
#include "tactical/services/mission_timer.h"

namespace {

// An order with the data set's icon; every unit takes it unless it is refused, `running` units run it.
class IconCommand : public TacticalCommand {
public:
    IconCommand(std::string name, DTexture* icon) : mName(std::move(name)), mIcon(icon)
    {
        RegisterTacticalCommand(this);
    }
    ~IconCommand() override { UnregisterTacticalCommand(this); }
    const char* Name() const override { return mName.c_str(); }
    bool CanApply(cScriptObject* unit, cScriptObject*) const override { return unit && !mRefused; }
    bool Apply(cScriptObject*, cScriptObject*, TGroup*, bool) override { return true; }
    bool RunBy(cScriptObject*) const override { return mRunning; }
    DTexture* OnIcon() const override { return mIcon; }

    std::string mName;
    DTexture* mIcon;
    bool mRefused = false, mRunning = false;
};

class NoEvents : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

class CommandBarPicture : public GuiDrawTest {
protected:
    // The built texture's file of a game path.
    static std::vector<uint8_t> BuiltTexture(const std::string& lowerPath)
    {
        std::ifstream in(ulvax::test::BinaryDir() / "generated-data" / "textures" / (lowerPath + ".tex"),
                         std::ios::binary);
        EXPECT_TRUE(in) << lowerPath;
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(CommandBarPicture, TheOrdersOfASetHaveSymbolsOfTheirOwn)
{
    for (int set = 1; set <= 3; ++set) {
        int count = 0;
        const CommandEntry* table = CommandSetTable(set, count);
        std::vector<std::vector<uint8_t>> icons;
        for (int i = 0; i < count; ++i) {
            std::string name = std::string("icons/commands/command_") + table[i].Name + "_on";
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            icons.push_back(BuiltTexture(name));
        }
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                EXPECT_NE(icons[i], icons[j]) << table[i].Name << " and " << table[j].Name << " look alike";
    }
}

TEST_F(CommandBarPicture, TheGroupOrdersBar)
{
    for (const char* piece :
         {"cmdbarleft", "cmdbartile", "cmdbarright", "cmdbarpipe", "cmdbtn", "cmdbtnhover", "cmdbtnsel", "cmdbtndis"})
        DataSetTexture(std::string("Gui\\Tactics\\CmdBar\\") + piece);
    PutGuiFont();
    GuiLoadResources();
    int count = 0;
    const CommandEntry* table = CommandSetTable(3, count);
    std::vector<std::unique_ptr<IconCommand>> commands;
    for (int i = 0; i < count; ++i)
        commands.push_back(std::make_unique<IconCommand>(
            table[i].Name, DataSetTexture(std::string("Icons\\Commands\\command_") + table[i].Name + "_on")));
    commands[2]->mRefused = true;  // RunAway_Group: nobody takes it (disabled)
    commands[3]->mRunning = true;  // DrainShield_Group: everybody runs it (pressed)

    NoEvents queue;
    auto* screen = new GSTactical(&queue);
    // Eight buttons of 32 pixels fill the picture's width; the bar's caps lie just outside it.
    screen->mWidth = 8 * 32 + 16;
    screen->mHeight = ScreenHeight;
    screen->Activate(false);
    screen->mOwnShipList->Close(false);  // the own ship list at the left is not this picture's
    cScriptObject first, second;
    HudState.Selection.AddOther(&first);
    HudState.Selection.AddOther(&second);
    TacticalCmdBar* bar = screen->mCmdBar;
    bar->SetMode(3);
    bar->Open(false);
    HudState.PendingCommand = commands[5].get();  // Destroy_Group waits for its target: it blinks
    for (TacticalCmdButton* b : bar->mButtons)
        b->OnUpdate(0.1f, true);  // a tenth of a second into the blink: the pending icon at half strength
    screen->Update(0.0f);
    GuiQuads back(false, 4, GuiTriFan);
    Background(back, 0xFF000000, 0xFF6080A0);
    DrawScreenOver(back);
    EXPECT_EQ(CompareScreen("tests/hud/commands/reference/command_bar.png", 24), "");
    HudState.ResetForBattle();
    delete screen;
}

TEST_F(CommandBarPicture, TheCountDownBox)
{
    PutGuiFont();
    GuiLoadResources();
    NoEvents queue;
    auto* screen = new GSTactical(&queue);
    screen->mWidth = ScreenWidth;
    screen->mHeight = ScreenHeight + 100;  // the box stands 140 to 170 pixels above the bottom
    screen->Activate(false);
    screen->mEnemyList->Close(false);  // the enemy ship list at the top right is not this picture's
    screen->mOwnShipList->Close(false);  // nor the own ship list at the left
    TheMissionTimer.Start(75.0, "");
    TheMissionTimer.FadingIn = false;
    TheMissionTimer.Fade = 1.0f;
    TheMissionTimer.TimeText = "01:15";
    GuiQuads back(false, 4, GuiTriFan);
    Background(back, 0xFF000000, 0xFF303848);  // dark, so that the fill's fading shows
    screen->Layout();
    DrawScreenOver(back);
    EXPECT_EQ(CompareScreen("tests/hud/commands/reference/countdown_box.png", 24), "");
    TheMissionTimer.Clear();
    delete screen;
}

}  // namespace
