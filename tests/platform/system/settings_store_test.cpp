// The settings file store: typed values, parsing of damaged text, atomic saving, default path.
#include "platform/system/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/test_paths.h"

namespace {

TEST(SettingsStore, TypedValuesRoundTrip)
{
    // One store writes and a second parses its text, so each value read below has passed through
    // the serialized form.
    platform::SettingsStore s;
    s.SetDword("A", 5);
    // As a number this is 4294868989, above the signed 32-bit maximum, so parsing has to cover the
    // full unsigned range.
    s.SetDword("Flags", 0xFFFE7FFDu);
    s.SetDword("Negative", static_cast<uint32_t>(-7));
    // Six significant digits would turn the last value into 123457; the exact comparisons below
    // need enough digits to restore the same float.
    float floats[3] = {1.0f, 0.1f, 123456.789f};
    s.SetFloats("F", floats, 3);
    uint8_t bytes[4] = {0, 0xFF, 0x10, 0x7F};
    s.SetBinary("B", bytes, 4);
    // The explicit length of 13 counts the trailing space. The raw line breaks would split the
    // entry in a line-based file, so they must be escaped on writing and restored on parsing.
    s.SetText("T", std::string("a\\b\nc\r\x01\xE9 end ", 13));
    platform::SettingsStore t;
    t.Parse(s.Serialize());
    uint32_t d = 0;
    EXPECT_TRUE(t.GetDword("A", d));
    EXPECT_EQ(d, 5u);
    EXPECT_TRUE(t.GetDword("Flags", d));
    EXPECT_EQ(d, 0xFFFE7FFDu);
    EXPECT_TRUE(t.GetDword("Negative", d));
    EXPECT_EQ(static_cast<int32_t>(d), -7);
    float f[3] = {};
    EXPECT_TRUE(t.GetFloats("F", f, 3));
    EXPECT_EQ(f[1], 0.1f);
    EXPECT_EQ(f[2], 123456.789f);
    std::vector<uint8_t> b;
    EXPECT_TRUE(t.GetBinary("B", b));
    EXPECT_EQ(b, std::vector<uint8_t>(bytes, bytes + 4));
    std::string text;
    EXPECT_TRUE(t.GetText("T", text));
    EXPECT_EQ(text, std::string("a\\b\nc\r\x01\xE9 end ", 13));
}

TEST(SettingsStore, WrongTypeOrCountIsRefused)
{
    platform::SettingsStore s;
    // D is 2^32, one past the largest dword: it must be refused, not wrapped to 0.
    s.Parse("A=text:5\nF=float:1,2\nD=dword:4294967296\nE=dword:\nB=binary:abc\n");
    // The 9 shows that a refused read leaves the caller's variable alone, so a default set
    // beforehand survives.
    uint32_t d = 9;
    EXPECT_FALSE(s.GetDword("A", d));
    EXPECT_FALSE(s.GetDword("D", d));
    EXPECT_FALSE(s.GetDword("E", d));
    EXPECT_FALSE(s.GetDword("Missing", d));
    EXPECT_EQ(d, 9u);
    float f[3];
    // F holds two values; asking for three or for one fails, as the count must match exactly.
    EXPECT_FALSE(s.GetFloats("F", f, 3));
    EXPECT_FALSE(s.GetFloats("F", f, 1));
    std::vector<uint8_t> b;
    EXPECT_FALSE(s.GetBinary("B", b));
}

TEST(SettingsStore, ParsingSkipsDamagedLinesAndLastDuplicateWins)
{
    platform::SettingsStore s;
    // Of these eight lines the two for A are accepted and share one entry, which gives the size of
    // 1.
    s.Parse("# comment\r\n[Section]\r\n  A = dword:1  \r\nbad line\r\nB=unknown:3\r\nbad name!=dword:1\r\nA=dword:2\r\n"
            "T=text:x\\");
    EXPECT_EQ(s.Size(), 1u);
    uint32_t d = 0;
    EXPECT_TRUE(s.GetDword("A", d));
    EXPECT_EQ(d, 2u);
    // The value ends in a lone backslash, an escape with nothing after it; the whole entry is
    // dropped, not shortened to "x".
    EXPECT_FALSE(s.Has("T"));
}

TEST(SettingsStore, SaveIsAtomicAndLoadReadsBack)
{
    auto dir = ulvax::test::ScratchDir("settings_store");
    std::string path = (dir / "deep" / "settings.ini").string();
    platform::SettingsStore s;
    EXPECT_FALSE(s.Load(path));
    s.SetDword("X", 1);
    // The test never creates "deep", so Save has to make the folder.
    ASSERT_TRUE(s.Save(path));
    s.SetDword("X", 2);
    ASSERT_TRUE(s.Save(path));
    platform::SettingsStore t;
    ASSERT_TRUE(t.Load(path));
    uint32_t d = 0;
    EXPECT_TRUE(t.GetDword("X", d));
    EXPECT_EQ(d, 2u);
    // A temporary file left behind by either save would raise this count above one.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir / "deep")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);

    std::string error;
    // A regular file stands where a folder is needed, which makes Save fail even for a user whom
    // permissions would not stop.
    std::ofstream(dir / "afile") << "x";
    EXPECT_FALSE(s.Save((dir / "afile" / "settings.ini").string(), &error));
    EXPECT_FALSE(error.empty());
}

TEST(SettingsStore, DefaultPath)
{
    const char* home = std::getenv("HOME");
    // Copied because later setenv calls may invalidate the pointer from getenv; afterwards the
    // pointer just tells whether HOME was set.
    std::string savedHome = home ? home : "";
    setenv("ULVAX_SETTINGS", "/tmp/x/settings.ini", 1);
    EXPECT_EQ(platform::DefaultSettingsPath(), "/tmp/x/settings.ini");
    // This variable overrides the others with a complete path, so it must go before they can be
    // tested.
    unsetenv("ULVAX_SETTINGS");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(platform::DefaultSettingsPath(), "/cfg/ulvax/settings.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(platform::DefaultSettingsPath(), "/home/player/.config/ulvax/settings.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::DefaultSettingsPath(), "/home/player/.config/ulvax/settings.ini");
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
