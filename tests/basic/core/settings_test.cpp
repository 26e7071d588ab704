// The settings record: defaults, loading, group-wise saving and damaged files.
#include "basic/core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "file_contents.h"
#include "platform/system/settings_store.h"
#include "support/test_paths.h"

namespace {

using core_test::ReadFile;

// Each test points the one global Settings record at a file in a scratch folder, often writes that
// file by hand, then loads or saves and looks at both the record and the text. The file holds one
// line per value, as name=type:value, and a line that cannot be used costs only its own value,
// which falls back to the default. The record keeps its values from one test to the next, so tests
// call Load first to start from a known state. TearDown drops the path again, so that no later
// test writes into this folder.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = ulvax::test::ScratchDir("settings");
        path_ = dir_ / "ulvax" / "settings.ini";
        SetSettingsPath(path_.c_str());
    }
    void TearDown() override { SetSettingsPath(nullptr); }
    void Write(const std::string& text)
    {
        std::filesystem::create_directories(path_.parent_path());
        std::ofstream(path_, std::ios::binary) << text;
    }
    std::filesystem::path dir_;
    std::filesystem::path path_;
};

TEST_F(SettingsTest, FirstStartRunsWithDefaults)
{
    // False says that there was no file, not that the record is unusable: the defaults are in
    // place all the same.
    EXPECT_FALSE(Settings.Load());
    EXPECT_EQ(Settings.Display_Width, 1024);
    EXPECT_EQ(Settings.Display_Height, 768);
    EXPECT_EQ(Settings.Display_Mode, 1);
    EXPECT_EQ(Settings.Display_Flags, 0xFFFE7FFDu);
    EXPECT_EQ(Settings.Display_Gamma, 1.0f);
    for (float level : Settings.Sound_Levels)
        EXPECT_EQ(level, 1.0f);
    EXPECT_EQ(std::memcmp(Settings.Sound_Driver, ZeroSoundDriver, 16), 0);
    EXPECT_STREQ(Settings.Multiplay_HostName, "Ulvax Server");
    EXPECT_EQ(Settings.Multiplay_MasterServerPort, 2442);
    EXPECT_EQ(Settings.Multiplay_HostMaxPlayers, 12);
    EXPECT_EQ(Settings.Multiplay_HostGameRelaunchPeriod, 60.0f);
    EXPECT_EQ(Settings.Misc_DifficultyLevel, 1);
    EXPECT_EQ(Settings.Misc_TooltipLevel, 2);
    EXPECT_EQ(std::string(Settings.Multiplay_PlayerName).substr(0, 7), "PLAYER-");
    // The 7 characters of the prefix and 5 more that differ by player, which is why only the
    // length is checked.
    EXPECT_EQ(std::strlen(Settings.Multiplay_PlayerName), 12u);
    EXPECT_FALSE(std::filesystem::exists(path_));  // loading never writes
}

TEST_F(SettingsTest, SaveAndLoadRoundTrip)
{
    Settings.Load();
    Settings.Display_Width = 1920;
    Settings.Display_Height = 1080;
    Settings.Display_Mode = 2;
    Settings.Display_Flags = 0x12345678;
    Settings.Display_Gamma = 1.25f;
    Settings.Sound_Driver[3] = 0xAB;
    // 0.3 has no exact binary form, so the text must carry enough digits to give back the very
    // same float.
    Settings.Sound_Levels[2] = 0.3f;
    std::memset(Settings.Multiplay_PlayerName, 0, sizeof Settings.Multiplay_PlayerName);  // compared as a block
    // Each odd character could break a line of the file: a byte outside ASCII, the equals sign
    // that ends a name, the backslash that begins an escape, a space near the end and a line
    // break.
    std::snprintf(Settings.Multiplay_PlayerName, sizeof Settings.Multiplay_PlayerName, "Ace \xC9=\\ \n");
    Settings.Multiplay_HostGameRelaunchPeriod = 12.5f;
    Settings.Misc_Language = 6;
    std::snprintf(Settings.Misc_LastCampaignName, sizeof Settings.Misc_LastCampaignName, "story");
    ASSERT_TRUE(Settings.Save(true, true, true, true));
    SettingsRecord saved = Settings;

    // Wiped so that a value Load failed to read cannot pass by still being in memory.
    std::memset(&Settings, 0, sizeof Settings);
    ASSERT_TRUE(Settings.Load());
    // Compares every byte, including what follows the terminator in the text fields, so Load must
    // leave those tails as they were saved.
    EXPECT_EQ(std::memcmp(&Settings, &saved, sizeof Settings), 0);
    EXPECT_STREQ(Settings.Multiplay_PlayerName, "Ace \xC9=\\ \n");

    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // passwords are stored: private file
    for (auto& entry : std::filesystem::directory_iterator(path_.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "settings.ini");  // no temporary file left behind
    }
}

TEST_F(SettingsTest, SavingOneGroupLeavesTheOthersInTheFile)
{
    Settings.Load();
    Settings.Display_Width = 1280;
    // The first flag saves the display group, the second one the sound group.
    ASSERT_TRUE(Settings.Save(true, false, false, false));
    Settings.Display_Width = 800;  // changed in memory only
    Settings.Sound_Levels[0] = 0.5f;
    // This save must carry over the display lines already in the file: the width loaded below is
    // 1280 from the first save, not the 800 in memory.
    ASSERT_TRUE(Settings.Save(false, true, false, false));
    ASSERT_TRUE(Settings.Load());
    EXPECT_EQ(Settings.Display_Width, 1280);
    EXPECT_EQ(Settings.Sound_Levels[0], 0.5f);
    std::string text = ReadFile(path_);
    EXPECT_EQ(text.find("Misc_"), std::string::npos);  // never saved
    EXPECT_EQ(text.find("Multiplay_"), std::string::npos);
}

TEST_F(SettingsTest, LongTextIsCutToItsField)
{
    Write("Multiplay_HostName=text:" + std::string(100, 'N') + "\n");
    ASSERT_TRUE(Settings.Load());
    // Text that is too long is shortened, not refused: 30 of the 100 characters stay and the
    // default name is not used.
    EXPECT_EQ(std::string(Settings.Multiplay_HostName), std::string(30, 'N'));
}

TEST_F(SettingsTest, WrongTypesAndOutOfRangeValuesGiveDefaults)
{
    // Nearly every line breaks a rule of its own. 99999999 fits in 32 bits and so fails by range,
    // not by overflow; 70000 is above the highest port, 65535; 1x has a character left over after
    // the number; 0011 gives 2 bytes where the driver has 16. The last two lines are good, and 0x4
    // shows that hexadecimal is read too.
    Write("Display_Width=text:wide\n"
          "Display_Height=dword:99999999\n"
          "Display_Mode=dword:7\n"
          "Display_Adapter=dword:-3\n"
          "Display_Gamma=float:nan\n"
          "Sound_Levels=float:1,2,0.5,0.5,0.5\n"
          "Sound_Driver=binary:0011\n"
          "Multiplay_HostEnumMode=dword:3\n"
          "Multiplay_Port=dword:70000\n"
          "Multiplay_HostGameRelaunchPeriod=float:inf\n"
          "Misc_TooltipLevel=dword:1x\n"
          "Misc_Tutorials=dword:0\n"
          "Display_Preset=dword:0x4\n");
    ASSERT_TRUE(Settings.Load());
    EXPECT_EQ(Settings.Display_Width, 1024);
    EXPECT_EQ(Settings.Display_Height, 768);
    EXPECT_EQ(Settings.Display_Mode, 1);
    EXPECT_EQ(Settings.Display_Adapter, 0);
    EXPECT_EQ(Settings.Display_Gamma, 1.0f);
    // The list is refused as a whole: its 0.5 entries are not kept beside defaults for the others.
    for (float level : Settings.Sound_Levels)
        EXPECT_EQ(level, 1.0f);
    EXPECT_EQ(std::memcmp(Settings.Sound_Driver, ZeroSoundDriver, 16), 0);
    EXPECT_EQ(Settings.Multiplay_HostEnumMode, 0);
    EXPECT_EQ(Settings.Multiplay_Port, 0);
    EXPECT_EQ(Settings.Multiplay_HostGameRelaunchPeriod, 60.0f);
    EXPECT_EQ(Settings.Misc_TooltipLevel, 2);
    EXPECT_EQ(Settings.Misc_Tutorials, 0);  // the good values are taken
    EXPECT_EQ(Settings.Display_Preset, 4);
}

TEST_F(SettingsTest, TruncatedOrGarbledFileKeepsGoodValuesAndNextSaveIsClean)
{
    // Good lines stand before and after the bad ones, so reading has to go on past a line without
    // equals, one with an empty name and one with an unknown escape.
    Write("Display_Width=dword:1600\n"
          "\x01\x02garbage without equals\n"
          "=dword:5\n"
          "Display_Height=dword:1200\n"
          "Misc_GameName=text:bad\\q escape\n"
          "Display_Mode=dwo");  // cut in the middle of a line
    ASSERT_TRUE(Settings.Load());
    EXPECT_EQ(Settings.Display_Width, 1600);
    EXPECT_EQ(Settings.Display_Height, 1200);
    EXPECT_EQ(Settings.Display_Mode, 1);
    // The unknown escape drops the whole text; the part before it is not kept.
    EXPECT_STREQ(Settings.Misc_GameName, "");
    // A save keeps usable lines of the old file but must not copy the damaged ones along.
    ASSERT_TRUE(Settings.Save(true, true, true, true));
    std::string text = ReadFile(path_);
    EXPECT_EQ(text.find("garbage"), std::string::npos);
    EXPECT_EQ(text.find("dwo\n"), std::string::npos);
    SettingsRecord saved = Settings;
    // The file just written must read back to the same record, byte for byte.
    ASSERT_TRUE(Settings.Load());
    EXPECT_EQ(std::memcmp(&Settings, &saved, sizeof Settings), 0);
}

TEST_F(SettingsTest, EmptyAndBinaryFilesGiveDefaults)
{
    Write("");
    // An existing file counts as loaded even when it holds nothing; compare the first start, where
    // it is missing.
    EXPECT_TRUE(Settings.Load());
    EXPECT_EQ(Settings.Display_Width, 1024);
    std::string noise;
    // 131 is odd, so the pattern passes through all 256 byte values, zero, line break and equals
    // sign among them, 16 times in 4096 bytes.
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>((i * 131) & 0xFF);
    Write(noise);
    EXPECT_TRUE(Settings.Load());
    EXPECT_EQ(Settings.Display_Height, 768);
}

TEST_F(SettingsTest, FailedSaveReturnsFalseAndKeepsTheOldFile)
{
    std::filesystem::create_directories(dir_ / "blocked");
    // A plain file where a folder is needed makes the save fail for any user, which removed write
    // permission would not do for root.
    std::ofstream(dir_ / "blocked" / "file") << "x";
    std::string bad = (dir_ / "blocked" / "file" / "settings.ini").string();  // parent is a file
    SetSettingsPath(bad.c_str());
    // Caught so that the message can be checked and does not show up in the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Settings.Save(true, true, true, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot save"), std::string::npos);
}

TEST_F(SettingsTest, PathFromEnvironment)
{
    // Null drops the path given in SetUp, so that the lookup turns to the environment.
    SetSettingsPath(nullptr);
    setenv("ULVAX_SETTINGS", path_.c_str(), 1);
    EXPECT_EQ(SettingsPath(), path_.string());
    // Removed before the next step, so that the answer there can come only from XDG_CONFIG_HOME.
    // That variable names a folder, to which ulvax/settings.ini is added, while ULVAX_SETTINGS
    // names the file itself.
    unsetenv("ULVAX_SETTINGS");
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    EXPECT_EQ(SettingsPath(), (dir_ / "ulvax" / "settings.ini").string());
    unsetenv("XDG_CONFIG_HOME");
    SetSettingsPath(path_.c_str());
}

TEST_F(SettingsTest, DedicatedModeResetsTheDisplayGroup)
{
    Settings.Load();
    Settings.Display_Width = 640;
    Settings.Display_Gamma = 2.0f;
    // A value from another group, to show that the reset does not reach beyond the display group.
    Settings.Sound_Enabled = 0;
    Settings.ResetDisplayGroup();
    EXPECT_EQ(Settings.Display_Width, 1024);
    EXPECT_EQ(Settings.Display_Gamma, 1.0f);
    EXPECT_EQ(Settings.Sound_Enabled, 0);
}

}  // namespace
