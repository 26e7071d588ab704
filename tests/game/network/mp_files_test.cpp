// Favourites, the ban list and the per-game settings: written and read back, and damaged files
// refused without harm to what the caller holds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/files/out_file.h"
#include "game/network/listed_identifier.h"
#include "game/network/mp_files.h"
#include "support/raw_challenge.h"
#include "support/test_paths.h"

namespace {

// The trailing slash lets callers append a file name directly, as in Scratch("gamecfg") +
// "duel.mpgcfg".
std::string Scratch(const char* name) { return ulvax::test::ScratchDir(name).string() + "/"; }

// Puts hand-made bytes under a title, going round the Save functions, so a test can build content
// those would not write. The fatal assertions need a function returning void and leave just this
// helper: a failed write is reported, but the calling test carries on.
void WriteRaw(const std::string& path, const char* title, const std::vector<uint8_t>& bytes, bool compressed = false)
{
    OutFile f;
    FileWriteOptions options;
    options.Scrambled = title != nullptr;
    options.Compressed = compressed;
    ASSERT_TRUE(f.OpenWrite(path.c_str(), title, options));
    f.Write(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(f.Close());
}

// The copies are unchecked, so host must fit in 30 characters and id in 32, the longest used here.
// The key stays unset until a test assigns one.
FavouriteEntry Favourite(const char* host, const char* id)
{
    FavouriteEntry f;
    std::strcpy(f.HostName, host);
    std::strcpy(f.Identifier, id);
    return f;
}

}  // namespace

TEST(MpFiles, FavouritesRoundTripAndAppend)
{
    const std::string path = Scratch("favourites") + FavouritesFileName;
    // The second entry fills both fields to their longest, 30 and 32 characters. The next test
    // refuses 31 and 33, so the two together pin the limits from both sides.
    const std::vector<FavouriteEntry> list = {Favourite("Harbour", "ULVX-1"),
                                              Favourite(std::string(30, 'h').c_str(), std::string(32, 'i').c_str())};
    ASSERT_TRUE(SaveFavourites(path.c_str(), list));
    // The list starts with one entry because loading adds to what the caller holds: 1 kept + 2
    // read = 3, with the file's first entry at index 1.
    std::vector<FavouriteEntry> back = {Favourite("kept", "K")};
    ASSERT_TRUE(LoadFavourites(path.c_str(), back));
    ASSERT_EQ(back.size(), 3u);  // appended in file order
    EXPECT_STREQ(back[1].HostName, "Harbour");
    EXPECT_STREQ(back[2].HostName, std::string(30, 'h').c_str());
    EXPECT_STREQ(back[2].Identifier, std::string(32, 'i').c_str());

    // Saving an empty list still leaves a file that loads successfully with no entries, which
    // differs from a missing file, where loading returns false.
    ASSERT_TRUE(SaveFavourites(path.c_str(), {}));
    back.clear();
    EXPECT_TRUE(LoadFavourites(path.c_str(), back));
    EXPECT_TRUE(back.empty());
}

TEST(MpFiles, DamagedFavouritesAreRefused)
{
    const std::string dir = Scratch("favourites_bad");
    struct Case {
        const char* Name;
        const char* Title;
        std::vector<uint8_t> Bytes;
    };
    // The plain layout is a four-byte count, low byte first, then for each entry a two-byte length
    // and the host name, and a two-byte length and the identifier. The first case would be a valid
    // empty list but for its title. The third promises 2 entries and holds one, "a" with "b", so
    // reading runs out at the second.
    const Case cases[] = {
        {"other title", "MPGAMECFG", {0, 0, 0, 0}},
        {"huge count", "MPFAVOURITES", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"count beyond the entries", "MPFAVOURITES", {2, 0, 0, 0, 1, 0, 'a', 1, 0, 'b'}},
        {"host name longer than its field", "MPFAVOURITES",
         [] {
             // Count 1, then a host length of 31, one more than fits. The identifier after it is
             // sound, which leaves the host length as the one thing to refuse.
             std::vector<uint8_t> b = {1, 0, 0, 0, 31, 0};
             b.insert(b.end(), 31, 'h');
             b.insert(b.end(), {1, 0, 'i'});
             return b;
         }()},
        {"identifier longer than its field", "MPFAVOURITES",
         [] {
             std::vector<uint8_t> b = {1, 0, 0, 0, 1, 0, 'h', 33, 0};
             b.insert(b.end(), 33, 'i');
             return b;
         }()},
        {"truncated count", "MPFAVOURITES", {1, 0}},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "f.dat";
        WriteRaw(path, c.Title, c.Bytes);
        // The kept entry proves that a refusal leaves the list alone. It matters for the count
        // beyond the entries, where one good entry has been met before the fault and still must
        // not show up in the list.
        std::vector<FavouriteEntry> list = {Favourite("kept", "K")};
        std::string error;
        EXPECT_FALSE(LoadFavourites(path.c_str(), list, &error)) << c.Name;
        EXPECT_FALSE(error.empty()) << c.Name;
        EXPECT_EQ(list.size(), 1u) << c.Name;
    }
    std::vector<FavouriteEntry> list;
    EXPECT_FALSE(LoadFavourites((dir + "missing.dat").c_str(), list));

    // Bytes after the counted entries are not the list's: the entries are kept.
    const std::string path = dir + "tail.dat";
    // One whole entry, "h" with "i", then three bytes that do not form the tag of a key section,
    // so they are passed over instead of refusing the file.
    WriteRaw(path, "MPFAVOURITES", {1, 0, 0, 0, 1, 0, 'h', 1, 0, 'i', 9, 9, 9});
    ASSERT_TRUE(LoadFavourites(path.c_str(), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].HostName, "h");
    EXPECT_STREQ(list[0].Identifier, "i");
}

// A favourite keeps the key its server proved, after its entries under a tag; an earlier version's
// file (no tag) is read as before, and a key section that does not fit refuses the file.
TEST(MpFiles, FavouritesKeepTheirServersKeys)
{
    const std::string dir = Scratch("favourite_keys");
    const std::string path = dir + FavouritesFileName;
    const platform::crypto::PublicKey key = ulvax::test::TestKey("HARBOUR").Public();
    // The identifier has to be derived from the same key: loading compares the two and refuses a
    // file whose key belongs to another identifier, as the last case below shows.
    const std::string identity = ListedIdentifier(key);
    FavouriteEntry kept = Favourite("Harbour", identity.c_str());
    kept.Key = key;
    const std::vector<FavouriteEntry> list = {Favourite("Old", "ULVX-1"), kept};
    ASSERT_TRUE(SaveFavourites(path.c_str(), list));
    std::vector<FavouriteEntry> back;
    ASSERT_TRUE(LoadFavourites(path.c_str(), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FALSE(back[0].Key);
    EXPECT_EQ(back[1].Key, key);
    EXPECT_STREQ(back[1].Identifier, identity.c_str());

    // The entries alone, as an earlier version wrote them.
    std::vector<uint8_t> entries = {1, 0, 0, 0, 7, 0, 'H', 'a', 'r', 'b', 'o', 'u', 'r', uint8_t(identity.size()), 0};
    // The entry's identifier length was written as one byte with a zero high byte, so this
    // hand-made form holds for identifiers shorter than 256 characters.
    entries.insert(entries.end(), identity.begin(), identity.end());
    WriteRaw(path, "MPFAVOURITES", entries);
    back.clear();
    ASSERT_TRUE(LoadFavourites(path.c_str(), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FALSE(back[0].Key);

    // Builds the entry followed by the tag and a key section. The section has a mark per entry: 1
    // is followed by the key's bytes, 0 means the entry has no key.
    auto withKeys = [&](std::vector<uint8_t> keys) {
        std::vector<uint8_t> b = entries;
        b.insert(b.end(), {'K', 'E', 'Y', 'S'});
        b.insert(b.end(), keys.begin(), keys.end());
        return b;
    };
    const std::vector<uint8_t> own(key.begin(), key.end());
    const platform::crypto::PublicKey otherKey = ulvax::test::TestKey("LOOKALIKE").Public();
    // A well-formed section of the right length. It is refused because this key does not give the
    // identifier stored in the entry.
    std::vector<uint8_t> other = {1};
    other.insert(other.end(), otherKey.begin(), otherKey.end());
    std::vector<uint8_t> sound = {1};
    sound.insert(sound.end(), own.begin(), own.end());
    const struct {
        const char* name;
        std::vector<uint8_t> keys;
        bool taken;
    } cases[] = {
        {"its key", sound, true},
        {"none", {0}, true},
        {"its key, then bytes of a later version",
         [&] {
             auto b = sound;
             b.insert(b.end(), {9, 9});
             return b;
         }(),
         true},
        {"a mark that is neither 0 nor 1", {2}, false},
        {"no mark", {}, false},
        {"a key cut short", std::vector<uint8_t>(sound.begin(), sound.end() - 1), false},
        {"another server's key", other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(path, "MPFAVOURITES", withKeys(c.keys));
        // Starting from one kept entry, a file that is taken gives 2 and a refused one leaves 1.
        back = {Favourite("kept", "K")};
        std::string error;
        EXPECT_EQ(LoadFavourites(path.c_str(), back, &error), c.taken) << error;
        EXPECT_EQ(back.size(), c.taken ? 2u : 1u);
        if (c.taken) {
            // Reading the first mark is valid here because the case with no mark at all is among
            // those refused, so it does not get this far.
            EXPECT_EQ(back[1].Key.has_value(), c.keys[0] == 1);
        }
    }
}

TEST(MpFiles, BanListLinesAndTheirOddities)
{
    const std::string dir = Scratch("bans");
    const std::string path = dir + BanListFileName;
    BanEntry a, b;
    std::strcpy(a.Identifier, "ULVX-AAAA");
    std::strcpy(a.Name, "Vell \"the\" Quick");  // quotes inside become blanks
    std::strcpy(b.Identifier, "id with blanks");  // blanks become underscores
    std::strcpy(b.Name, "B");
    ASSERT_TRUE(SaveBanList(path.c_str(), {a, b}));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each inner quote turns into one blank beside the blank already there, hence the double
    // blanks around "the". The quotes are replaced because a quote ends the name, and the blanks
    // in the identifier because a blank ends the identifier.
    EXPECT_EQ(text, "ULVX-AAAA \"Vell  the  Quick\"\nid_with_blanks \"B\"\n");

    std::vector<BanEntry> back;
    ASSERT_TRUE(LoadBanList(path.c_str(), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[0].Identifier, "ULVX-AAAA");
    EXPECT_STREQ(back[0].Name, "Vell  the  Quick");
    EXPECT_STREQ(back[1].Identifier, "id_with_blanks");

    // Lines without the form, over-long fields, a missing closing quote and an identifier with a zero
    // byte in it are skipped.
    std::ofstream(path, std::ios::binary) << "good \"G\"\r\n"
                                          << std::string("\0\0id", 4) << " \"cut\"\n"
                                          << "noquote\n"
                                          << std::string(40, 'i') << " \"long id\"\n"
                                          << "x \"" << std::string(31, 'n') << "\"\n"
                                          << "y \"open\n"
                                          << "\n"
                                          << "last \"L\"";
    // The temporary stream above is closed at the end of its statement, so the whole text is on
    // disk before the load.
    back.clear();
    ASSERT_TRUE(LoadBanList(path.c_str(), back));
    // Of the eight lines the first and the last survive. The first shows that a carriage return
    // before the line feed is tolerated, the last that the final line needs no line end. A bad
    // line is skipped without failing the load.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[0].Identifier, "good");
    EXPECT_STREQ(back[1].Name, "L");
    EXPECT_FALSE(LoadBanList((dir + "none.dat").c_str(), back));
}

// Adding bans to a file keeps what it holds then (an identifier once, in any case) and gives back the
// whole list; a file that is there but cannot be read (too long, a folder in its place) is left as
// it is rather than written over with fewer bans.
TEST(MpFiles, BansAreAddedBesideWhatTheFileHoldsAndAnUnreadableFileIsKept)
{
    const std::string dir = Scratch("ban_merge");
    const std::string path = dir + "server_bannedplayers.dat";
    // Clears what an earlier run may have left, so the first add really meets a missing file.
    // Removing a file that is not there is no error.
    std::filesystem::remove(path);
    auto ban = [](const char* id, const char* name) {
        BanEntry b;
        std::strcpy(b.Identifier, id);
        std::strcpy(b.Name, name);
        return b;
    };
    std::vector<BanEntry> list = {ban("ULVX-A", "Ann")};
    ASSERT_TRUE(AddToBanListFile(path.c_str(), list));  // no file yet: made
    std::ofstream(path, std::ios::app) << "ULVX-B \"Bo\"\n";  // another program's ban meanwhile
    // The file now holds A and B. The first new ban matches A apart from case and is dropped, the
    // second is added at the end, giving A, B, C. The name on file for A is not what is checked,
    // just its identifier.
    list = {ban("ulvx-a", "Ann again"), ban("ULVX-C", "Cy")};
    ASSERT_TRUE(AddToBanListFile(path.c_str(), list));
    std::vector<BanEntry> back;
    ASSERT_TRUE(LoadBanList(path.c_str(), back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_STREQ(back[0].Identifier, "ULVX-A");
    EXPECT_STREQ(back[1].Identifier, "ULVX-B");
    EXPECT_STREQ(back[2].Identifier, "ULVX-C");
    // The list goes in with two bans and comes back with three, B among them, so a caller must
    // expect its list to be replaced.
    ASSERT_EQ(list.size(), 3u) << "the caller holds what the file holds";

    // One byte over 80 bytes per permitted entry. The text has no valid ban line, so a reader that
    // skipped it as bad lines would find an empty list and write over the file; the unchanged size
    // below rules that out.
    const std::string tooLong(size_t(MaxFileEntries) * 80 + 1, 'x');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << tooLong;
    std::string error;
    list = {ban("ULVX-D", "Di")};
    EXPECT_FALSE(AddToBanListFile(path.c_str(), list, &error));
    EXPECT_NE(error.find("none of the bans it holds is lost"), std::string::npos) << error;
    EXPECT_EQ(std::filesystem::file_size(path), tooLong.size());
    // A folder exists under the name but cannot be read as a file. It must not be mistaken for a
    // missing file, which would be made anew.
    const std::string folder = dir + "folder_bannedplayers.dat";
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(AddToBanListFile(folder.c_str(), list, &error));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(MpFiles, GameSettingsKeepWhatTheFileDoesNotHold)
{
    const std::string path = Scratch("gamecfg") + "duel.mpgcfg";
    GameDesc desc{};
    desc.SceneRadius = 5000.0f;
    desc.PrepareTime = 30.0f;
    desc.Music = 4;
    // Teams are filled from index 1, with the number equal to the index. Slot 3 stays zeroed and
    // is expected back with number 0.
    for (int t = 1; t <= 2; ++t) {
        TeamDesc& team = desc.Teams[t];
        team.Number = t;
        std::strcpy(team.Name, t == 1 ? "Red" : "Blue");
        team.Civilization = t;
        team.Individual = t == 2;
        team.MaxShips = 0;  // becomes the default on loading
        team.ShipTypeCount = 2;
        team.ShipTypes[0] = 12;
        // The highest ship type that loads; the next test shows 400 being refused.
        team.ShipTypes[1] = 399;
        team.DevTypeStock[42] = 3;
        team.SpawnPoint[0] = 100.0f * t;
    }
    ASSERT_TRUE(SaveGameSettings(path.c_str(), desc));

    // The target gets its own name and spawn point first, so the checks can tell values left in
    // place from values that loading has cleared or overwritten.
    GameDesc other{};
    std::strcpy(other.Teams[1].Name, "Rot");
    other.Teams[1].SpawnPoint[0] = -1.0f;
    ASSERT_TRUE(LoadGameSettings(path.c_str(), other));
    EXPECT_EQ(other.SceneRadius, 5000.0f);
    EXPECT_EQ(other.Music, 4);
    EXPECT_EQ(other.Teams[1].Number, 1);
    EXPECT_STREQ(other.Teams[1].Name, "Rot");  // names and spawn points are not stored
    EXPECT_EQ(other.Teams[1].SpawnPoint[0], -1.0f);
    // The stored 0 comes back as 8 for team 1, which is not individual, and as 16 for team 2,
    // which is.
    EXPECT_EQ(other.Teams[1].MaxShips, 8);
    EXPECT_EQ(other.Teams[2].MaxShips, 16);
    EXPECT_EQ(other.Teams[2].ShipTypes[1], 399);
    EXPECT_EQ(other.Teams[2].DevTypeStock[42], 3);
    EXPECT_EQ(other.Teams[3].Number, 0);
}

// Saves sound settings, reads them back as plain bytes, then damages one four-byte field at a time
// and wraps the result again. Every refusal is thus due to that field and not to the wrapping.
TEST(MpFiles, DamagedGameSettingsAreRefused)
{
    const std::string path = Scratch("gamecfg_bad") + "bad.mpgcfg";
    GameDesc good{};
    good.Teams[1].Number = 1;
    good.Teams[1].ShipTypeCount = 1;
    good.Teams[1].ShipTypes[0] = 5;
    ASSERT_TRUE(SaveGameSettings(path.c_str(), good));
    OutFile f;
    FileReadOptions ro;
    // Both flags must match how the settings were saved, otherwise the bytes read would not be the
    // plain record that the offsets below refer to.
    ro.Scrambled = ro.Compressed = true;
    ASSERT_TRUE(f.OpenRead(path.c_str(), "MPGAMECFG", ro));
    std::vector<uint8_t> bytes(GameSettingsSize);
    ASSERT_EQ(f.ReadBytes(bytes.data(), uint32_t(bytes.size())), GameSettingsSize);
    // The file must be closed before the cases below write to the same path.
    f.Close();

    const size_t team1 = 32;  // team 1: number, then the record from Civilization
    // Takes an offset in the team's structure in memory, where Civilization is at 40, and turns it
    // into one in the file, where the record follows the four-byte number. So at(40) = 32 + 4 + 40
    // - 40 = 36, and at(84) = 80.
    auto at = [&](size_t offsetInRecord) { return team1 + 4 + offsetInRecord - 40; };
    struct Case {
        const char* Name;
        size_t Offset;
        int32_t Value;
    };
    // The team number 3 is refused because it sits in the slot of team 1. The stock case hits
    // entry 7 of an array of four-byte values starting at 128: at(156) = 152.
    const Case cases[] = {
        {"team number", team1, 3},
        {"ship type count", at(84), 11},
        {"negative ship type count", at(84), -1},
        {"ship type out of range", at(88), 400},
        {"negative stock", at(128 + 4 * 7), -5},
        {"civilization", at(40), 10},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage from adding up.
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + c.Offset, &c.Value, 4);
        WriteRaw(path, "MPGAMECFG", damaged, true);
        GameDesc desc{};
        // A value the file does not hold: if it is still 77 after the refusal, the settings were
        // checked before being handed to the caller.
        desc.SceneRadius = 77.0f;
        std::string error;
        EXPECT_FALSE(LoadGameSettings(path.c_str(), desc, &error)) << c.Name;
        EXPECT_EQ(desc.SceneRadius, 77.0f) << c.Name;
    }
    // One byte short of the full size is refused, while the longer file below is taken, so the
    // size is a minimum and not an exact match.
    WriteRaw(path, "MPGAMECFG", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), true);
    GameDesc desc{};
    EXPECT_FALSE(LoadGameSettings(path.c_str(), desc));

    // A longer file holds the settings in its first bytes; the rest is not read.
    std::vector<uint8_t> longer = bytes;
    longer.insert(longer.end(), 5000, 0xEE);
    WriteRaw(path, "MPGAMECFG", longer, true);
    // Cleared again so that the values checked below can come from this load alone.
    desc = GameDesc{};
    ASSERT_TRUE(LoadGameSettings(path.c_str(), desc));
    EXPECT_EQ(desc.Teams[1].Number, 1);
    EXPECT_EQ(desc.Teams[1].ShipTypeCount, 1);
    EXPECT_EQ(desc.Teams[1].ShipTypes[0], 5);
}
