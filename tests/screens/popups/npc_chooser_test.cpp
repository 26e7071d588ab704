// The face chooser with the data set's crew portraits (the null drawing device loads them from the
// build's data pack): every portrait stands in one row, a left press on one chooses it, and a face
// without a portrait stays chosen with an empty box.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/files/pack_file.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/input/gui_event.h"
#include "screens/popups/npc_chooser.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"

namespace {

class NpcChooser : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        KeptBackEnd = DSpace::GetBackEnd();
        DSpace::SetBackEnd(gfx::BackEnd::Null);
        Device = new DSpace();
        ASSERT_TRUE(Device->Create(nullptr, 0, 1024, 768, DM_WINDOW, true));
        DS = Device;
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
        ASSERT_TRUE(Pack.Open((ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat").c_str(), "ulvax"));
        PackChain = &Pack;
        LoadTextFolders(0);
    }
    static void TearDownTestSuite()
    {
        TextTable.Clear();
        PackChain = nullptr;
        DS = nullptr;
        Device->Destroy();
        delete Device;
        Device = nullptr;
        DSpace::SetBackEnd(KeptBackEnd);
    }
    static DSpace* Device;
    static PackFile Pack;
    static gfx::BackEnd KeptBackEnd;
};
DSpace* NpcChooser::Device = nullptr;
PackFile NpcChooser::Pack;
gfx::BackEnd NpcChooser::KeptBackEnd = gfx::BackEnd::Null;

TEST_F(NpcChooser, ThePortraitsStandInOneRowAndALeftPressChoosesOne)
{
    GuiWidget popup("Popup", nullptr, {100, 100, 600, 300}, nullptr);
    auto* chooser = new NpcChooserPopup(&popup, {20, 60, 420, 120});
    // The data set has the portraits of crew 1 to 6: one button each, 38 apart from x = 5.
    ASSERT_EQ(chooser->ButtonCount(), 6);
    std::vector<NpcButton*> buttons;
    for (GuiWidget* w = chooser->mChildren->mHead; w; w = w->mNext)
        if (auto* b = GuiCast<NpcButton>(w))
            buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 6u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->mNpc, int32_t(i + 1));
        EXPECT_EQ(std::string(buttons[i]->mName.Text()), "NPCBtn" + std::to_string(i + 1));
        EXPECT_FLOAT_EQ(buttons[i]->mRect.Left, 5 + NpcChooserPopup::Step * float(i));
        EXPECT_NE(buttons[i]->mPortrait, nullptr);
    }
    // The chooser and its faces tell what they are for in words, not by the text's ID.
    String tip;
    chooser->GetTooltip({}, tip);
    EXPECT_STREQ(tip.Text(), "The face other players see");
    buttons[0]->GetTooltip({}, tip);
    EXPECT_STREQ(tip.Text(), "The face other players see");
    // Six portraits fill less than the strip: the row does not scroll.
    EXPECT_EQ(chooser->mSlider->mMax, 0.0f);

    // Only a left press chooses; the chosen portrait shows in the large box.
    EXPECT_FALSE(buttons[2]->OnPress({}, GuiButtonRight, 0));
    EXPECT_EQ(chooser->Selected(), -1);
    EXPECT_TRUE(buttons[2]->OnPress({}, GuiButtonLeft, 0));
    EXPECT_EQ(chooser->Selected(), 3);
    EXPECT_EQ(chooser->mChosen, NpcPortrait(3));
    EXPECT_NE(chooser->mChosen, nullptr);
    // A face without a portrait stays chosen with an empty box; a negative one chooses none.
    chooser->Select(150);
    EXPECT_EQ(chooser->Selected(), 150);
    EXPECT_EQ(chooser->mChosen, nullptr);
    chooser->Select(-3);
    EXPECT_EQ(chooser->Selected(), -1);
}

}  // namespace
