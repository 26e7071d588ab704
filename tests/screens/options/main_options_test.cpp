// The options screen: each group of options changes the live settings at once, resolution and render
// path changes ask for a restart, quality presets and the custom entry, the gamma slider's range,
// DEFAULTS, OK writing the settings file, CANCEL putting back the settings the screen started from,
// and the keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "screens/options/gs_main_options.h"
#include "support/test_paths.h"

namespace {

// The function-local static builds the font once, on the first call, and returns the same object
// after that, so the global font pointers set to it stay valid from test to test.
GuiFont& TestFont()
{
    static GuiFont font = [] {
        std::vector<uint8_t> table(GuiFont::TableSize, 0);
        table[0] = 20;
        // One byte is set in each 17-byte step after the first three bytes. The last write lands
        // at 3 + 255 * 17 = 4338, so TableSize has to be larger than that.
        for (int c = 0; c < 256; ++c)
            table[3 + c * 17] = 10;
        return GuiFont(nullptr, table.data(), int(table.size()), 0.5f);
    }();
    return font;
}

// Settings, the settings path and the font pointers are globals, so SetUp gives them known values
// and TearDown resets them. Without that, a choice made in one test would be the starting point of
// the next.
class MainOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fonts are in place before the screen is built and are cleared only after it is
        // deleted, so the screen never outlives them.
        FontHalf = FontSmall = FontThreeQuarter = &TestFont();
        Path = ulvax::test::ScratchDir("main_options") / "settings.ini";
        // The scratch folder may still hold a file from an earlier run, which would break the
        // checks that nothing is written before OK.
        std::filesystem::remove(Path);
        SetSettingsPath(Path.string().c_str());
        // The defaults go in before the screen is constructed, because these are the settings it
        // starts from and puts back on cancel.
        Settings = SettingsDefaults;
        Screen = new GSMainOptions(nullptr);
        Screen->mWidth = 1024;
        Screen->mHeight = 768;
        Screen->Show();
    }
    void TearDown() override
    {
        delete Screen;
        Settings = SettingsDefaults;
        SetSettingsPath(nullptr);
        FontHalf = FontSmall = FontThreeQuarter = nullptr;
    }
    // A click on entry i of a row or group, as the player gives it.
    template <class Choice> void Choose(Choice* c, int i)
    {
        // The index is not checked, so i must be an entry the control has. The point used lies 2
        // units inside the cell's top left corner.
        const GuiRect& cell = c->mCells[size_t(i)];
        c->OnMouseMove({cell.Left + 2, cell.Top + 2}, 0);
        c->OnPress({cell.Left + 2, cell.Top + 2}, 1, 0);
    }
    void Switch(GuiCombo* option, bool on)
    {
        // Writing mSelected directly tells nobody, so the screen's handler is called by hand to
        // carry the change into Settings.
        option->mSelected = on ? 1 : 0;
        Screen->OnCheckBoxChanged(option);
    }
    std::string SavedFile() const
    {
        // A missing file gives an empty string, so the searches for saved lines then fail instead
        // of the read.
        std::ifstream in(Path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path Path;
    GSMainOptions* Screen = nullptr;
};

TEST_F(MainOptions, TheResolutionRowStoresTheSizeAndOnlyAWidthChangeNeedsARestart)
{
    Choose(Screen->mDispRes, 1);
    EXPECT_EQ(Settings.Display_Width, 1280);
    EXPECT_EQ(Settings.Display_Height, 960);
    EXPECT_EQ(Screen->mGameRestart, 1);
    // Cleared so that the next check sees only what the second choice does.
    Screen->mGameRestart = 0;
    Choose(Screen->mDispRes, 2);
    EXPECT_EQ(Settings.Display_Height, 1024);
    EXPECT_EQ(Screen->mGameRestart, 0) << "1280x960 to 1280x1024 changes the height only";
    // Clicking the selected entry does nothing.
    Choose(Screen->mDispRes, 2);
    EXPECT_EQ(Screen->mDispRes->mSelected, 2);
}

TEST_F(MainOptions, TheDisplayModeRowChoosesAWindowOrFullScreenForTheNextStart)
{
    Settings.Display_Mode = 1;
    // The screen from SetUp was built on the default mode, so a new one is needed to start from
    // mode 1.
    delete Screen;
    Screen = new GSMainOptions(nullptr);
    Screen->mWidth = 1024;
    Screen->mHeight = 768;
    Screen->Show();
    ASSERT_NE(Screen->mDispMode, nullptr);
    EXPECT_EQ(Screen->mDispMode->mSelected, 0);
    EXPECT_GE(Screen->mDispMode->mRect.Left, Screen->mDispRes->mRect.Right) << "beside the resolution";
    Choose(Screen->mDispMode, 1);
    EXPECT_EQ(Settings.Display_Mode, 2);
    EXPECT_EQ(Screen->mGameRestart, 1);
    Choose(Screen->mDispMode, 0);
    EXPECT_EQ(Settings.Display_Mode, 1) << "full screen at the depth it had";
    // Starting from 0, going to the window and back ends at 1, so 0 is not restored.
    Settings.Display_Mode = 0;
    delete Screen;
    Screen = new GSMainOptions(nullptr);
    Screen->mWidth = 1024;
    Screen->mHeight = 768;
    Screen->Show();
    Choose(Screen->mDispMode, 1);
    Choose(Screen->mDispMode, 0);
    EXPECT_EQ(Settings.Display_Mode, 1);
}

TEST_F(MainOptions, ARenderPathChangedAndBackStillAsksForARestart)
{
    Choose(Screen->mDXVer, 1);
    EXPECT_EQ(Settings.Display_ForceDX8, 1);
    Choose(Screen->mDXVer, 0);
    EXPECT_EQ(Settings.Display_ForceDX8, 0);
    // The second choice does not clear the request raised by the first.
    EXPECT_EQ(Screen->mGameRestart, 1);
}

TEST_F(MainOptions, DetailChangesMakeTheQualityCustomAndPresetsOverwriteThem)
{
    // The option's index is its bit number: index 5 is 1 << 5 = 0x20.
    Switch(Screen->mFlagOptions[5], false);  // the star field
    EXPECT_EQ(Settings.Display_Flags & 0x20u, 0u);
    EXPECT_EQ(Settings.Display_Preset, 4);
    EXPECT_EQ(Screen->mQuality->mSelected, 4);
    Choose(Screen->mTexQuality, 0);
    EXPECT_EQ(Settings.Display_TexQuality, 0);
    EXPECT_EQ(Screen->mSceneRestart, 1);
    const SettingsRecord before = Settings;
    // Moves the selection off entry 4 first, since a click on the entry already selected does
    // nothing.
    Screen->mQuality->Select(0);
    Choose(Screen->mQuality, 4);  // the custom entry: nothing changes
    EXPECT_EQ(Settings.Display_Flags, before.Display_Flags);
    EXPECT_EQ(Settings.Display_TexQuality, before.Display_TexQuality);
    // Bit 0x20 is clear in preset 0 and set in the other three (0x3760 contains 0x60), so option 5
    // must show off once and on three times.
    struct Case {
        int preset, mesh, tex;
        uint32_t flags;
    } cases[] = {{0, 1, 0, 0u}, {1, 2, 1, 0x3760u}, {2, 2, 2, 0xFFFE7FFDu}, {3, 2, 2, 0xFFFEFFFFu}};
    for (const Case& c : cases) {
        Screen->mQuality->Select(4);
        Choose(Screen->mQuality, c.preset);
        EXPECT_EQ(Settings.Display_Preset, c.preset);
        EXPECT_EQ(Settings.Display_MeshQuality, c.mesh) << c.preset;
        EXPECT_EQ(Settings.Display_TexQuality, c.tex) << c.preset;
        EXPECT_EQ(Settings.Display_Flags, c.flags) << c.preset;
        EXPECT_EQ(Screen->mFlagOptions[5]->mSelected, (c.flags & 0x20u) ? 1 : 0) << "the controls show the preset";
    }
}

TEST_F(MainOptions, SlidersSoundAndGameOptionsReachTheLiveSettings)
{
    // The slider's ends 0 and 1 stand for gamma 0.5 and 1.5.
    Screen->mGamma->SetValue(0.0f);
    Screen->OnValueChanged(Screen->mGamma);
    EXPECT_FLOAT_EQ(Settings.Display_Gamma, 0.5f);
    Screen->mGamma->SetValue(1.0f);
    Screen->OnValueChanged(Screen->mGamma);
    EXPECT_FLOAT_EQ(Settings.Display_Gamma, 1.5f);
    Screen->mVolumes[3]->SetValue(0.25f);
    Screen->OnValueChanged(Screen->mVolumes[3]);
    EXPECT_FLOAT_EQ(Settings.Sound_Levels[3], 0.25f);
    // The array is indexed by sound group and has a null gap, so code walking it must test each
    // entry.
    EXPECT_EQ(Screen->mVolumes[2], nullptr) << "sound group 2 has no control";
    Switch(Screen->mSoundEnabled, false);
    EXPECT_EQ(Settings.Sound_Enabled, 0);
    // Gamma was moved earlier in this test, so this also shows that the gamma slider leaves the
    // preset alone.
    EXPECT_EQ(Settings.Display_Preset, SettingsDefaults.Display_Preset) << "sound options leave the preset alone";
    Switch(Screen->mTutorials, false);
    EXPECT_EQ(Settings.Misc_Tutorials, 0);
    Choose(Screen->mTooltipLevel, 0);
    EXPECT_EQ(Settings.Misc_TooltipLevel, 0);
    EXPECT_EQ(Screen->mTooltipsOn, 0) << "the current screen follows the tooltip level";

    // DEFAULTS brings the sound back on and the shown options to their built-in values.
    Screen->OnMenuItem(2);
    EXPECT_EQ(Settings.Sound_Enabled, 1);
    EXPECT_EQ(Settings.Misc_Tutorials, 1);
    EXPECT_FLOAT_EQ(Settings.Display_Gamma, 1.0f);
    // The control is checked besides the setting, since DEFAULTS must refresh what the screen
    // shows too.
    EXPECT_EQ(Screen->mSoundEnabled->mSelected, 1);
}

TEST_F(MainOptions, OkSavesCancelAndEscapePutTheStartBackAndShiftEnterDoesNothing)
{
    Choose(Screen->mDispRes, 3);
    // 13 is Enter, 27 is Escape, and the last argument carries the modifiers, with 4 for Shift.
    EXPECT_FALSE(Screen->OnPress({0, 0}, 13, 4)) << "Enter with Shift held does not accept";
    EXPECT_FALSE(std::filesystem::exists(Path)) << "nothing is written before OK";
    EXPECT_TRUE(Screen->OnPress({0, 0}, 27, 0));
    EXPECT_EQ(Settings.Display_Width, SettingsDefaults.Display_Width) << "Escape cancels";
    EXPECT_FALSE(std::filesystem::exists(Path));

    // The same screen goes on after Escape, now from the restored settings.
    Choose(Screen->mDispRes, 2);
    Switch(Screen->mSubtitles, false);
    Screen->OnMenuItem(0);
    const std::string saved = SavedFile();
    // The number after dword: is decimal here, 1024 and not the hexadecimal 400 that a registry
    // export would hold.
    EXPECT_NE(saved.find("Display_Height=dword:1024"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Misc_Subtitles=dword:0"), std::string::npos) << saved;
}

}  // namespace
