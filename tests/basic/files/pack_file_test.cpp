// Data packs: lookups along the chain, patch and modification packs, entries stored plain or
// scrambled, enumeration order, and damaged packs that must fail to open.
#include "basic/files/pack_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "files_fixture.h"

namespace {

using namespace files_test;
namespace fs = std::filesystem;

std::string ReadAll(InFile* f)
{
    if (!f)
        return "(none)";
    std::string s(f->Size, 0);
    f->Seek(0);
    s.resize(f->Read(s.data(), f->Size));
    delete f;
    return s;
}

Node SamplePack()
{
    return Folder(
        "", {Folder("universe",
                    {File("main.ini", "MAIN FROM PACK"),
                     Folder("missions", {File("m1.ini", "one"), File("m2.txt", "two"), File("M3.INI", "three")})}),
             File("plain.bin", "stored without scrambling", false), File("scrambled.bin", "stored scrambled", true)});
}

TEST(PackFile, LooksUpEntriesAndLooseFiles)
{
    const fs::path dir = ulvax::test::ScratchDir("pack_lookup");
    WriteBytes(dir / "ulvax_00.dat", BuildPack(SamplePack()));
    PackFile pack;
    ASSERT_TRUE(pack.Open((dir / "ulvax_00.dat").string().c_str(), "ulvax"));
    pack.Folder = dir.string();
    EXPECT_EQ(pack.Patch, nullptr);

    EXPECT_EQ(ReadAll(pack.OpenFile("universe\\main.ini", nullptr, {.ReadWhole = true})), "MAIN FROM PACK");
    EXPECT_EQ(ReadAll(pack.OpenFile("UNIVERSE/Missions/m3.ini", nullptr)), "three");
    EXPECT_EQ(ReadAll(pack.OpenFile("plain.bin", nullptr, {.ReadWhole = true})), "stored without scrambling");
    EXPECT_EQ(ReadAll(pack.OpenFile("scrambled.bin", nullptr)), "stored scrambled");
    EXPECT_EQ(ReadAll(pack.OpenFile("missions\\m1.ini", "nothing\\;universe\\", {.ReadWhole = true})), "one")
        << "search path";
    EXPECT_EQ(pack.OpenFile("universe\\missing.ini", nullptr, {.ReadWhole = true}), nullptr);
    EXPECT_EQ(pack.OpenFile("universe", nullptr, {.ReadWhole = true}), nullptr) << "a folder is not a file";
    EXPECT_EQ(pack.OpenFile("universe\\main.ini", nullptr, {.ReadWhole = true, .DiskOnly = true}), nullptr)
        << "disk only";

    // A loose file beside the program hides the same entry of the pack.
    WriteText(dir / "Universe" / "Main.INI", "MAIN LOOSE");
    EXPECT_EQ(ReadAll(pack.OpenFile("universe\\main.ini", nullptr, {.ReadWhole = true})), "MAIN LOOSE");
    // A loose name that leads out of the folder (a link) or to a FIFO is passed over as missing: the
    // pack's entry is read, and nothing of the file outside.
    WriteText(dir.parent_path() / "pack_lookup_outside.txt", "OUTSIDE");
    fs::remove(dir / "Universe" / "Main.INI");
    fs::create_symlink("../../pack_lookup_outside.txt", dir / "Universe" / "Main.INI");
    EXPECT_EQ(ReadAll(pack.OpenFile("universe\\main.ini", nullptr, {.ReadWhole = true})), "MAIN FROM PACK");
    fs::create_directory_symlink(dir.parent_path(), dir / "up");
    EXPECT_EQ(pack.OpenFile("up\\pack_lookup_outside.txt", nullptr, {.ReadWhole = true}), nullptr);
    ASSERT_EQ(::mkfifo((dir / "plain.bin").c_str(), 0600), 0);
    EXPECT_EQ(ReadAll(pack.OpenFile("plain.bin", nullptr, {.ReadWhole = true})), "stored without scrambling");

    // Reading an entry in pieces: seeks stay inside it, reads stop at its end.
    InFile* f = pack.OpenFile("scrambled.bin", nullptr);
    ASSERT_NE(f, nullptr);
    char part[32] = {};
    f->Seek(7);
    EXPECT_EQ(f->Tell(), 7u);
    EXPECT_EQ(f->Read(part, 31), 9u);
    EXPECT_STREQ(part, "scrambled");
    EXPECT_TRUE(f->AtEnd());
    delete f;
    // A length limit holds only the first bytes.
    f = pack.OpenFile("plain.bin", nullptr, {.ReadWhole = true, .LengthLimit = 6});
    EXPECT_EQ(ReadAll(f), "stored");
    EXPECT_EQ(pack.OpenFileCount, 0u);
}

TEST(PackFile, EntriesScrambledByAbsolutePositionOrStoredPlain)
{
    const fs::path dir = ulvax::test::ScratchDir("pack_flags");
    const Bytes file = BuildPack(SamplePack());
    WriteBytes(dir / "p.dat", file);
    PackFile pack;
    ASSERT_TRUE(pack.Open((dir / "p.dat").string().c_str(), "ulvax"));
    const PackDirNode* plain = PackDirNode::Find(&pack, "plain.bin");
    const PackDirNode* scrambled = PackDirNode::Find(&pack, "scrambled.bin");
    ASSERT_TRUE(plain && scrambled);
    EXPECT_FALSE(plain->ScrambledEntry);
    EXPECT_TRUE(scrambled->ScrambledEntry);
    const std::string plainText = "stored without scrambling";
    const uint32_t p = pack.DataStart + plain->Offset;
    EXPECT_EQ(std::string(file.begin() + p, file.begin() + p + long(plainText.size())), plainText);
    const uint32_t s = pack.DataStart + scrambled->Offset;
    EXPECT_EQ(file[s], uint8_t('s' ^ ScrambleKeyAt(s)));
}

TEST(PackDirNode, FindWalksFoldersOnly)
{
    // root: a/ { b/, c, f }
    PackFile pack;
    pack.Children.resize(1);
    pack.ChildCount = 1;
    PackDirNode& a = pack.Children[0];
    a.Name = "a";
    a.IsFolder = true;
    a.Parent = &pack;
    a.Children.resize(3);
    a.ChildCount = 3;
    const char* names[] = {"b", "c", "f"};
    for (int i = 0; i < 3; ++i) {
        a.Children[i].Name = names[i];
        a.Children[i].IsFolder = i == 0;
        a.Children[i].Parent = &a;
    }
    PackDirNode* c = &a.Children[1];
    struct Case {
        const char* path;
        PackDirNode* expected;
    } cases[] = {
        {"a\\b\\..\\c", c}, {"a/./c", c},           {"A\\C", c},
        {"a\\\\c\\", c},    {"a\\f\\x", nullptr},   {"a\\c\\..\\f", nullptr},
        {"..\\a", nullptr}, {"a\\..\\..", nullptr}, {"", &pack},
        {"a\\zz", nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PackDirNode::Find(&pack, k.path), k.expected) << k.path;
}

TEST(PackDirNode, FoldersSpelledInTwoCasesAreBothSearched)
{
    // root: MP/ { GameOptions } and mp/ { menuitem }: the data set's sources spell one folder two ways.
    PackFile pack;
    pack.Children.resize(2);
    pack.ChildCount = 2;
    const char* folders[] = {"MP", "mp"};
    const char* files[] = {"GameOptions", "menuitem"};
    for (int i = 0; i < 2; ++i) {
        PackDirNode& folder = pack.Children[size_t(i)];
        folder.Name = folders[i];
        folder.IsFolder = true;
        folder.Parent = &pack;
        folder.Children.resize(1);
        folder.ChildCount = 1;
        folder.Children[0].Name = files[i];
        folder.Children[0].Parent = &folder;
    }
    EXPECT_EQ(PackDirNode::Find(&pack, "MP\\menuitem"), &pack.Children[1].Children[0]);
    EXPECT_EQ(PackDirNode::Find(&pack, "mp\\gameoptions"), &pack.Children[0].Children[0]);
    EXPECT_EQ(PackDirNode::Find(&pack, "Mp"), &pack.Children[0]);
    EXPECT_EQ(PackDirNode::Find(&pack, "mp\\nothing"), nullptr);
}

TEST(PackFile, ChainOrderWithPatchAndModification)
{
    const fs::path app = ulvax::test::ScratchDir("pack_chain");
    WriteBytes(app / "ulvax_00.dat",
               BuildPack(Folder("", {File("a.txt", "base"), File("b.txt", "base"), File("c.txt", "base"),
                                     File("d.txt", "base"), File("e.txt", "base"), File("only_base.txt", "base")})));
    WriteBytes(app / "ulvax_00.dap", BuildPack(Folder("", {File("b.txt", "base patch")})));
    const fs::path mod = app / "mods" / "demo";
    WriteBytes(mod / "demo.dat", BuildPack(Folder("", {File("c.txt", "mod pack"), File("d.txt", "mod pack")})));
    WriteText(mod / "D.txt", "mod loose");
    WriteText(app / "e.txt", "base loose");

    PackFile* chain = OpenDataPacks((app.string() + "/").c_str(), "demo");
    ASSERT_EQ(chain, PackChain);
    ASSERT_NE(chain->Mod, nullptr);
    ASSERT_NE(chain->Patch, nullptr);
    EXPECT_FALSE(chain->Empty);
    EXPECT_EQ(ReadAll(chain->OpenFile("a.txt", nullptr, {.ReadWhole = true})), "base");
    EXPECT_EQ(ReadAll(chain->OpenFile("b.txt", nullptr, {.ReadWhole = true})), "base patch");
    EXPECT_EQ(ReadAll(chain->OpenFile("c.txt", nullptr, {.ReadWhole = true})), "mod pack");
    EXPECT_EQ(ReadAll(chain->OpenFile("d.txt", nullptr, {.ReadWhole = true})), "mod loose");
    EXPECT_EQ(ReadAll(chain->OpenFile("e.txt", nullptr, {.ReadWhole = true})), "base loose");
    EXPECT_EQ(chain->OpenFile("only_base.txt", nullptr, {.ReadWhole = true, .ModOnly = true}), nullptr)
        << "modification only";
    EXPECT_EQ(ReadAll(chain->OpenFile("c.txt", nullptr, {.ReadWhole = true, .ModOnly = true})), "mod pack");
    CloseDataPacks();
    EXPECT_EQ(PackChain, nullptr);

    // A modification without a pack is still chained, empty; a missing base pack leaves loose files.
    fs::remove(mod / "demo.dat");
    fs::remove(app / "ulvax_00.dat");
    chain = OpenDataPacks((app.string() + "/").c_str(), "demo");
    EXPECT_TRUE(chain->Empty);
    ASSERT_NE(chain->Mod, nullptr);
    EXPECT_TRUE(chain->Mod->Empty);
    EXPECT_EQ(ReadAll(chain->OpenFile("d.txt", nullptr, {.ReadWhole = true})), "mod loose");
    EXPECT_EQ(ReadAll(chain->OpenFile("e.txt", nullptr, {.ReadWhole = true})), "base loose");
    EXPECT_EQ(chain->OpenFile("a.txt", nullptr, {.ReadWhole = true}), nullptr);
    CloseDataPacks();

    // A pack whose name ends in "p" has no patch pack of its own.
    WriteBytes(app / "x.dap", BuildPack(Folder("", {})));
    PackFile p;
    ASSERT_TRUE(p.Open((app / "x.dap").string().c_str(), "ulvax"));
    EXPECT_EQ(p.Patch, nullptr);
}

std::vector<std::string> List(PackFile* chain, const char* folder, const char* ext, bool diskOnly = false)
{
    std::vector<std::string> names;
    PackFind* find = chain->FindFirst(folder, ext, {.DiskOnly = diskOnly});
    if (!find)
        return names;
    do
        names.push_back(find->Path + (find->OnDisk ? " disk" : " pack"));
    while (chain->FindNext(find) && names.size() < 100);
    chain->FindClose(find);
    delete find;
    return names;
}

// One listing of a folder across the whole chain: each name once, as the file a look-up of it opens
// (a loose copy in place of the packed file, the modification's in place of the base's, in any case of
// its letters); the modification's names first, then the base's; of each, the packed names, then those
// found loose only. A folder of the modification joins the base's folder of that name: one file of its
// own no longer hides the base's.
TEST(PackFile, EnumerationListsEachNameOnceAcrossTheChain)
{
    const fs::path app = ulvax::test::ScratchDir("pack_find");
    WriteBytes(
        app / "ulvax_00.dat",
        BuildPack(Folder(
            "", {Folder("universe", {Folder("missions", {File("base1.ini", "x"), File("base2.INI", "x"),
                                                         File("Shared.ini", "base"), File("notes.txt", "x")})})})));
    WriteText(app / "universe" / "missions" / "loose_base.ini", "x");
    const fs::path mod = app / "mods" / "m";
    WriteBytes(mod / "m.dat",
               BuildPack(Folder("", {Folder("universe", {Folder("missions", {File("modpack.ini", "x")})})})));
    // The modification's folders spelt in other letter cases than the base's.
    WriteText(mod / "UNIVERSE" / "Missions" / "modloose_b.ini", "x");
    WriteText(mod / "UNIVERSE" / "Missions" / "modloose_a.INI", "x");
    WriteText(mod / "UNIVERSE" / "Missions" / "SHARED.INI", "mod");
    PackFile* chain = OpenDataPacks((app.string() + "/").c_str(), "m");

    EXPECT_EQ(
        List(chain, "universe\\missions\\", ".ini"),
        (std::vector<std::string>{"universe\\missions\\modpack.ini pack", "universe\\missions\\modloose_a.INI disk",
                                  "universe\\missions\\modloose_b.ini disk", "universe\\missions\\base1.ini pack",
                                  "universe\\missions\\base2.INI pack", "universe\\missions\\SHARED.INI disk",
                                  "universe\\missions\\loose_base.ini disk"}));
    EXPECT_EQ(ReadAll(chain->OpenFile("universe\\missions\\SHARED.INI", nullptr, {.ReadWhole = true})), "mod");
    EXPECT_EQ(
        List(chain, "universe\\missions\\", ".ini", true),
        (std::vector<std::string>{"universe\\missions\\modloose_a.INI disk", "universe\\missions\\modloose_b.ini disk",
                                  "universe\\missions\\SHARED.INI disk", "universe\\missions\\loose_base.ini disk"}))
        << "disk only";
    EXPECT_EQ(List(chain, "universe\\", nullptr), (std::vector<std::string>{"universe\\Missions\\ disk"}));
    EXPECT_TRUE(List(chain, "nowhere\\", ".ini").empty());
    // Without the modification: the base's packed names (a loose copy in its place), then its loose
    // names.
    CloseDataPacks();
    chain = OpenDataPacks((app.string() + "/").c_str(), "");
    EXPECT_EQ(chain->Mod, nullptr);
    WriteText(app / "universe" / "missions" / "BASE1.ini", "x");
    EXPECT_EQ(
        List(chain, "universe\\missions\\", ".ini"),
        (std::vector<std::string>{"universe\\missions\\BASE1.ini disk", "universe\\missions\\base2.INI pack",
                                  "universe\\missions\\Shared.ini pack", "universe\\missions\\loose_base.ini disk"}));
    EXPECT_EQ(chain->FindCount, 0u);
    CloseDataPacks();
}

TEST(PackFile, DamagedPacksFailToOpen)
{
    const fs::path dir = ulvax::test::ScratchDir("pack_damaged");
    // Directories written by hand (plain), then scrambled whole.
    auto pack = [](std::initializer_list<Bytes> parts) {
        Bytes b = ToBytes("ulvax");
        for (const Bytes& p : parts)
            b.insert(b.end(), p.begin(), p.end());
        ScrambleInPlace(b);
        return b;
    };
    auto node = [](bool folder, int16_t nameLength, const std::string& name, uint32_t offset, uint32_t size) {
        Bytes b;
        b.push_back(folder ? 1 : 0);
        PutLe(b, uint16_t(nameLength), 2);
        b.insert(b.end(), name.begin(), name.end());
        PutLe(b, offset, 4);
        PutLe(b, size, 4);
        b.push_back(1);
        return b;
    };
    auto count = [](uint32_t n) {
        Bytes b;
        PutLe(b, n, 4);
        return b;
    };
    Bytes deep;
    for (int i = 0; i < 100; ++i) {
        Bytes n = node(true, 1, "d", 0, 0);
        deep.insert(deep.end(), n.begin(), n.end());
        Bytes c = count(1);
        deep.insert(deep.end(), c.begin(), c.end());
    }
    const Bytes good = BuildPack(SamplePack());
    Bytes wrongTitle = good;
    wrongTitle[0] ^= 1;
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"wrong title", wrongTitle},
        {"title only", pack({})},
        {"negative name length", pack({node(true, -5, "", 0, 0), count(0)})},
        {"name past the end", pack({node(true, 3000, "abc", 0, 0)})},
        {"huge child count", pack({node(true, 0, "", 0, 0), count(0x7FFFFFFF)})},
        {"children missing", pack({node(true, 0, "", 0, 0), count(2), node(false, 1, "a", 0, 0)})},
        {"entry offset outside", pack({node(true, 0, "", 0, 0), count(1), node(false, 1, "a", 100, 1), Bytes(10)})},
        {"entry size outside",
         pack({node(true, 0, "", 0, 0), count(1), node(false, 1, "a", 0, 0xFFFFFFFF), Bytes(10)})},
        {"root is a file", pack({node(false, 0, "", 0, 0)})},
        {"nested 100 folders deep", pack({deep})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir / "bad.dat", c.bytes);
        PackFile p;
        EXPECT_FALSE(p.Open((dir / "bad.dat").string().c_str(), "ulvax"));
        EXPECT_TRUE(p.Open(nullptr, "ulvax")) << "re-opened empty after a failure";
        EXPECT_TRUE(p.Empty);
    }
    // Every cut of a good pack fails (the directory or an entry reaches past the end).
    for (size_t cut = 0; cut < good.size(); ++cut) {
        WriteBytes(dir / "cut.dat", Bytes(good.begin(), good.begin() + long(cut)));
        PackFile p;
        EXPECT_FALSE(p.Open((dir / "cut.dat").string().c_str(), "ulvax")) << "cut at " << cut;
    }
}

TEST(PackFile, ThreadsOpenAndCloseEntriesConcurrently)
{
    const fs::path dir = ulvax::test::ScratchDir("pack_threads");
    WriteBytes(dir / "t.dat", BuildPack(SamplePack()));
    PackFile pack;
    ASSERT_TRUE(pack.Open((dir / "t.dat").string().c_str(), "ulvax"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                if (ReadAll(pack.OpenFile("universe\\missions\\m2.txt", nullptr, {.ReadWhole = i % 2 == 0})) != "two")
                    ++wrong;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(pack.OpenFileCount, 0u);
}

TEST(PackFile, TitledFilesAreReadFromDiskWithoutTheirTitle)
{
    LooseChain chain("pack_titled");
    const std::string path = (chain.Dir / "save.sav").string();
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        OutFile w;
        ASSERT_TRUE(w.OpenWrite(path.c_str(), "SAVE", {.Scrambled = true, .Compressed = compressed}));
        w.Printf("content of the save");
        ASSERT_TRUE(w.Close());
        EXPECT_EQ(ReadAll(chain.Pack.OpenFile("save.sav", nullptr,
                                              {.ReadWhole = true, .Title = "SAVE", .Compressed = compressed})),
                  "content of the save");
        EXPECT_EQ(
            ReadAll(chain.Pack.OpenFile(
                "save.sav", nullptr, {.ReadWhole = true, .Title = "SAVE", .Compressed = compressed, .LengthLimit = 7})),
            "content");
        EXPECT_EQ(
            chain.Pack.OpenFile("save.sav", nullptr, {.ReadWhole = true, .Title = "OTHER", .Compressed = compressed}),
            nullptr);
        // The same file through OutFile and the pack chain.
        OutFile r;
        ASSERT_TRUE(
            r.OpenRead("save.sav", "SAVE", {.ThroughPacks = true, .Scrambled = true, .Compressed = compressed}));
        char text[8] = {};
        EXPECT_EQ(r.ReadBytes(text, 7), 7u);
        EXPECT_STREQ(text, "content");
    }
}

// Saves of some hundred kilobytes read one after another, larger and smaller, with saves written
// between them and a reader open while another is read: each is read back whole, up to its own end
// and no further, whatever buffers the reads before it left behind.
TEST(PackFile, LargeTitledFilesReadOneAfterAnother)
{
    LooseChain chain("pack_titled_large");
    auto text = [](int rows, int seed) {
        std::string t;
        for (int i = 0; i < rows; ++i)
            t += "Row " + std::to_string(i) + " " + std::to_string(int64_t(i) * seed % 1000003) + "\n";
        return t;
    };
    auto write = [&](const std::string& name, const std::string& content) {
        OutFile w;
        ASSERT_TRUE(w.OpenWrite((chain.Dir / name).string().c_str(), "SAVE", {.Scrambled = true, .Compressed = true}));
        w.Write(content.data(), uint32_t(content.size()));
        ASSERT_TRUE(w.Close());
    };
    auto open = [&](const std::string& name) {
        return std::unique_ptr<InFile>(
            chain.Pack.OpenFile(name.c_str(), nullptr, {.ReadWhole = true, .Title = "SAVE", .Compressed = true}));
    };
    const std::string large = text(60000, 7919), small = text(20000, 104729), larger = text(90000, 31);
    ASSERT_GT(small.size(), 300000u);
    write("large.sav", large);
    write("small.sav", small);
    for (const char* name : {"large.sav", "small.sav", "large.sav", "small.sav"}) {
        SCOPED_TRACE(name);
        const std::string& want = std::string(name) == "large.sav" ? large : small;
        auto f = open(name);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Size, want.size());
        EXPECT_TRUE(ReadAll(f.release()) == want);
        // The tokenizer stops at the file's own end.
        f = open(name);
        ASSERT_TRUE(f);
        char word[64];
        int32_t lastRow = -1;
        while (f->ReadIdent(word, sizeof word, nullptr, true)[0]) {
            lastRow = f->ReadInt();
            f->ReadInt();
        }
        EXPECT_EQ(lastRow, std::string(name) == "large.sav" ? 59999 : 19999);
        // A save written between reads.
        write("larger.sav", larger);
    }
    auto first = open("larger.sav");
    auto second = open("small.sav");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(ReadAll(first.release()) == larger);
    EXPECT_TRUE(ReadAll(second.release()) == small);
}

}  // namespace

namespace {

// A pack that goes away closes and deletes what is still open through it: input files (an include
// in the middle of a scan too) and enumerations. The sanitizers check that nothing leaks or is freed
// twice.
TEST(PackFile, DestroyingAPackClosesWhatIsStillOpen)
{
    const fs::path dir = ulvax::test::ScratchDir("pack_destroy");
    WriteText(dir / "outer.ini", "a #include \"inner.ini\" b");
    WriteText(dir / "inner.ini", "x y z");
    WriteBytes(dir / "d.dat", BuildPack(SamplePack()));
    PackFile* pack = new PackFile;
    ASSERT_TRUE(pack->Open((dir / "d.dat").string().c_str(), "ulvax"));
    pack->Folder = dir.string();
    PackFile* previous = PackChain;
    PackChain = pack;
    InFile* outer = pack->OpenFile("outer.ini", nullptr, {.ReadWhole = true});
    ASSERT_NE(outer, nullptr);
    char token[16];
    outer->ScanToken(token, sizeof token);
    outer->ScanToken(token, sizeof token);
    ASSERT_NE(outer->Include, nullptr);
    EXPECT_STREQ(token, "x");
    ASSERT_NE(pack->OpenFile("universe\\main.ini", nullptr), nullptr);
    ASSERT_NE(pack->FindFirst("universe\\", nullptr), nullptr);
    EXPECT_EQ(pack->OpenFileCount, 3u);
    EXPECT_EQ(pack->FindCount, 1u);
    delete pack;
    PackChain = previous;
}

}  // namespace
