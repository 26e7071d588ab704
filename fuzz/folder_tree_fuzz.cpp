// Fuzzes the start's walks down loose folder trees: the input builds a tree of folders, files, links
// (to ".", "..", "/", a folder of the tree, one outside it, nowhere, themselves), FIFOs, long chains of
// folders (past the depths a walk takes), folders of many names and folders dated ahead or back, under
// the data's folders of containers and missions; then the start walks them as it does (the desktop's
// container walk and the universe's mission walks, within the start's whole) and looks up the files
// made, and names below the links made, by their game paths in capitals. Each four bytes are one step:
// what to make, where (one of the folders made so far), its name and a detail; the tree is bounded (at
// most 128 steps and 1024 entries), and nothing is made through a link. Input errors (a folder too
// deep, past the whole) end the program by design; here a handler turns them into exceptions. Nothing
// may crash, hang (a FIFO opened would wait for ever) or leak, and a walk or a look-up reads and charges
// each folder of the tree at most once and none outside it, however the links lead.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "basic/files/folder_walk.h"
#include "basic/files/input_whole.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"
#include "gui/gc_desktop.h"
#include "platform/system/folder_names.h"
#include "universe/universe.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t MaxSteps = 128;
constexpr size_t MaxEntries = 1024;
constexpr int MaxChain = 80;  // past the 64 levels of the mission walk and the 16 of the containers'

const char* const Names[] = {"a", "A", "b", "B", "sub", "SUB", "Sub", "c", "d", "x"};
const char* const Extensions[] = {".cont", ".mission", ".CONT", ".txt"};

struct Tree {
    fs::path Root;
    std::vector<std::string> Folders{
        "gui/containers", "universe/missions", "universe/mod_missions", "gui", "universe", ""};  // relative to Root
    std::vector<std::string> Files;  // regular files and FIFOs made, relative to Root
    std::vector<std::string> Fifos;
    std::vector<std::string> Links;  // links made, relative to Root
    size_t Entries = 0;

    std::string Folder(uint8_t pick) const { return Folders[pick % Folders.size()]; }
    static std::string Join(const std::string& folder, const std::string& name)
    {
        return folder.empty() ? name : folder + "/" + name;
    }
    bool Room() const { return Entries < MaxEntries; }

    // Whether every folder of the path's parent is a real folder of the tree: nothing is ever made
    // through a link (one to "/" would make it outside the tree).
    bool Inside(const std::string& path) const
    {
        fs::path at = Root;
        const fs::path parent = fs::path(path).parent_path();
        for (const fs::path& part : parent) {
            at /= part;
            std::error_code ec;
            if (fs::symlink_status(at, ec).type() != fs::file_type::directory)
                return false;
        }
        return true;
    }
    bool MakeFolder(const std::string& path)
    {
        std::error_code ec;
        const bool made = Inside(path) && fs::create_directory(Root / path, ec);
        if (made)
            Folders.push_back(path);
        ++Entries;
        return made;
    }
    void MakeFile(const std::string& path, uint8_t detail)
    {
        static const char* const Texts[] = {"0 0 8 8\n", "MISSION fz\n", "\x01{\"", ""};
        const char* text = Texts[(detail >> 2) % 4];
        if (!Inside(path))
            return;
        if (FILE* f = std::fopen((Root / path).c_str(), "wbx")) {
            std::fputs(text, f);
            std::fclose(f);
            Files.push_back(path);
        }
        ++Entries;
    }
    void MakeLink(const std::string& target, const std::string& path)
    {
        std::error_code ec;
        if (Inside(path)) {
            fs::create_symlink(target, Root / path, ec);
            if (!ec)
                Links.push_back(path);
        }
        ++Entries;
    }
    // The path from folder to the tree's root ("../.." for "gui/containers").
    static std::string UpToRoot(const std::string& folder)
    {
        std::string up;
        for (size_t at = 0; !folder.empty() && at != std::string::npos; at = folder.find('/', at + 1))
            up += up.empty() ? ".." : "/..";
        return up;
    }

    void Step(uint8_t what, uint8_t where, uint8_t name, uint8_t detail)
    {
        const std::string folder = Folder(where);
        const std::string named = Join(folder, Names[name % 10]);
        switch (what % 8) {
        case 0: MakeFolder(named); break;
        case 1: MakeFile(named + Extensions[detail % 4], detail); break;
        case 2: {
            // A link that stands for a folder.
            const std::string up = UpToRoot(folder);
            const std::string other = Folder(detail >> 3);
            const std::string targets[] = {".",
                                           "..",
                                           "/",
                                           up.empty() ? "." : up,
                                           (Root / other).string(),
                                           up.empty() ? other : up + "/" + other,
                                           "nowhere",
                                           Names[name % 10]};
            MakeLink(targets[detail % 8], named);
            break;
        }
        case 3: {
            // A chain of folders (as many as the detail says, below the picked folder), a file at its
            // bottom.
            std::string path = named;
            if (!MakeFolder(path))
                break;
            for (int level = 1; level < detail % MaxChain && Room(); ++level) {
                path += "/d";
                std::error_code ec;
                if (!fs::create_directory(Root / path, ec))
                    return;
                ++Entries;
            }
            Folders.push_back(path);
            MakeFile(path + "/deep" + Extensions[detail % 2], detail);
            break;
        }
        case 4: {
            const std::string path = named + Extensions[detail % 4];
            if (Inside(path) && ::mkfifo((Root / path).c_str(), 0600) == 0) {
                Files.push_back(path);
                Fifos.push_back(path);
            }
            ++Entries;
            break;
        }
        case 5: {
            // The folder dated a day ahead, a year back or now.
            struct timespec times[2];
            ::clock_gettime(CLOCK_REALTIME, &times[0]);
            times[0].tv_sec += detail % 3 == 0 ? 86400 : detail % 3 == 1 ? -365 * 86400 : 0;
            times[1] = times[0];
            ::utimensat(AT_FDCWD, (Root / folder).c_str(), times, AT_SYMLINK_NOFOLLOW);
            break;
        }
        case 6: {
            // A folder of many names.
            const int count = (detail % 8) * 16;
            for (int i = 0; i < count && Room(); ++i)
                MakeFile(Join(folder, "n" + std::to_string(i) + Extensions[i % 4]), detail);
            break;
        }
        default: {
            // A link that stands for a file: one made, a FIFO, a device, or a file outside the tree.
            const std::string up = UpToRoot(folder);
            std::string target = "/dev/zero";
            if (detail % 4 == 0 && !Files.empty())
                target = (Root / Files[(detail >> 2) % Files.size()]).string();
            else if (detail % 4 == 1 && !Fifos.empty())
                target = (Root / Fifos[(detail >> 2) % Fifos.size()]).string();
            else if (detail % 4 == 3)
                target = (up.empty() ? std::string("..") : up + "/..") + "/outside.cont";
            MakeLink(target, named + Extensions[detail % 2]);
            break;
        }
        }
    }
};

// The real folders of the tree (links not followed): no walk may list more.
int64_t RealFolders(const fs::path& root)
{
    int64_t folders = 1;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->symlink_status(ec).type() == fs::file_type::directory)
            ++folders;
    return folders;
}

std::string GamePathInCapitals(std::string path)
{
    for (char& c : path)
        c = c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    return path;
}

// Runs one of the start's walks within a whole of its own and holds it to listing each folder once.
template <class Walk> void WalkOnce(const fs::path& root, Walk&& walk)
{
    try {
        InputWhole start;
        walk();
        if (start.Folders.Used > RealFolders(root))
            std::abort();  // a folder listed twice
    } catch (const FuzzInputError&) { }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzLooseFolder setup{"folder_tree"};
    const fs::path& root = setup.Temp.Dir;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec))
        fs::remove_all(entry.path(), ec);
    fs::create_directories(root / "gui" / "containers", ec);
    fs::create_directories(root / "universe" / "missions", ec);
    fs::create_directories(root / "universe" / "mod_missions", ec);
    Tree tree;
    tree.Root = root;
    for (size_t at = 0; at + 4 <= size && at / 4 < MaxSteps && tree.Room(); at += 4)
        tree.Step(data[at], data[at + 1], data[at + 2], data[at + 3]);

    // A new start reads every folder afresh.
    platform::ForgetFolderNames();
    SetInputErrorHandler(ThrowFuzzInputError);
    WalkOnce(root, [] {
        GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
        desktop.Init();
    });
    WalkOnce(root, [] {
        auto u = std::make_unique<Universe>();
        TheUniverse = u.get();
        u->DefineConstants = false;
        FolderWalk walk;
        u->LoadMissionFolder("universe\\missions\\", walk);
        u->LoadMissionFolder("universe\\mod_missions\\", walk);
        TheUniverse = nullptr;
    });
    TheUniverse = nullptr;
    // The files made, looked up as the data names them (a FIFO or a link out is not found), and names
    // looked up through the links made (which may lead out of the tree, where no folder is read).
    WalkOnce(root, [&] {
        for (size_t i = 0; i < tree.Files.size() && i < 64; ++i)
            delete setup.Pack.OpenFile(GamePathInCapitals(tree.Files[i]).c_str(), nullptr, {.ReadWhole = true});
        for (size_t i = 0; i < tree.Links.size() && i < 32; ++i)
            for (const char* below : {"/A.CONT", "/SUB/DEEP.MISSION", "/../N1.MISSION"})
                delete setup.Pack.OpenFile(GamePathInCapitals(tree.Links[i] + below).c_str(), nullptr,
                                           {.ReadWhole = true});
    });
    SetInputErrorHandler(nullptr);
    return 0;
}
