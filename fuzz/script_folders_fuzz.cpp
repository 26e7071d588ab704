// Fuzzes the folder loading of the script files: the AI's libraries (race tactics, the four folders of
// ship commands, whose scripts share one library and its duplicate-name check) with the two subroutine
// scripts, read as the game reads them at start-up, and the story's rules, read into one script by the
// story's start-up. The input is a set of files parted by lines "%%" (at most sixteen); the first byte
// of each part picks its folder, the rest is the file "f<n>" there. Input errors end the program by
// design; here a handler turns them into exceptions. Two files of one library that would bear the same
// script name end the program by design too (the duplicate-name check), as does a constant defined
// twice: inputs that could do either are passed over. The story's start-up runs in a fresh small
// universe, made only for an input with a rules file (it takes most of an input's time). Nothing else
// may crash, hang or leak.
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "basic/files/in_file.h"
#include "fuzz_memory.h"
#include "fuzz_script.h"
#include "fuzz_small_universe.h"
#include "script/core/script_object.h"
#include "script/units/ai_scripts.h"

namespace {

struct Folder {
    const char* Path;
    const char* Extension;
    int Library;  // 0 tactics, 1 commands, -1 none
};

const Folder Folders[] = {
    {"universe/tactics/aitactics", ".tactic", 0},       {"universe/tactics/aicommands", ".command", 1},
    {"universe/tactics/mod_aicommands", ".command", 1}, {"universe/tactics/commands", ".command", 1},
    {"universe/tactics/mod_commands", ".command", 1},   {"universe/strategy/subroutines", ".ini", -1},
    {"universe/tactics/subroutines", ".ini", -1},       {"universe/story/rules", ".rules", -1},
};
constexpr size_t FolderCount = sizeof Folders / sizeof Folders[0];
constexpr size_t StoryRulesFolder = FolderCount - 1;
constexpr size_t MaxFiles = 16;

struct File {
    size_t Folder;
    std::string Name;
    std::string_view Text;
};

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The names a file's script could bear: its file name and whatever follows a word "name" (which the
// reader may take as the script's name), as a token and as the text up to the next blank or quote. Also
// false for a file with a word "const".
bool NamesOf(const File& file, std::set<std::string>& names)
{
    names.insert(file.Name);
    const std::string text = Lower(std::string(file.Text));
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    for (size_t at = text.find("name"); at != std::string::npos; at = text.find("name", at + 1)) {
        size_t from = at + 4;
        while (from < text.size() && blank(text[from]))
            ++from;
        const bool quoted = from < text.size() && text[from] == '"';
        size_t to = from + (quoted ? 1 : 0);
        while (to < text.size() && (quoted ? text[to] != '"' : !blank(text[to])))
            ++to;
        names.insert(text.substr(from, to - from));
        if (quoted)
            names.insert(text.substr(from + 1, to - from - 1));
    }
    InFile f;
    OpenInMemory(f, "names", file.Text.data(), file.Text.size());
    char token[TokenBufferSize];
    bool afterName = false;
    for (;;) {
        int32_t kind = TokenEnd;
        try {
            kind = f.ScanToken(token, sizeof token, afterName);
        } catch (const FuzzInputError&) {
            return true;  // the reader stops there too
        }
        if (kind == TokenEnd)
            return true;
        if (kind == TokenOther && f.Pos == f.TokenStart)
            ++f.Pos;  // a character that begins no token
        if (afterName)
            names.insert(Lower(token));
        afterName = kind == TokenIdent && Lower(token) == "name";
        if (kind == TokenIdent && Lower(token) == "const")
            return false;
    }
}

// False when two files of one library could bear the same name, or a file defines constants.
bool Loadable(const std::vector<File>& files)
{
    std::set<std::string> seen[2];
    for (const File& file : files) {
        std::set<std::string> names;
        if (!NamesOf(file, names))
            return false;
        const int library = Folders[file.Folder].Library;
        if (library < 0)
            continue;
        for (const std::string& name : names)
            if (!seen[library].insert(name).second)
                return false;
    }
    return true;
}

struct Setup {
    fuzz_universe::Setup Universe{"script_folders"};
    fuzz_script::Globals Script;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > (1u << 20))
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<File> files;
    for (size_t start = 0; start <= input.size() && files.size() < MaxFiles;) {
        size_t end = input.find("\n%%\n", start);
        if (end == std::string_view::npos || files.size() + 1 == MaxFiles)
            end = input.size();
        const std::string_view part = input.substr(start, end - start);
        if (!part.empty())
            files.push_back(
                File{size_t(uint8_t(part[0])) % FolderCount, "f" + std::to_string(files.size()), part.substr(1)});
        start = end + 4;
    }
    SetInputErrorHandler(ThrowFuzzInputError);
    if (!Loadable(files)) {
        SetInputErrorHandler(nullptr);
        return 0;
    }
    const std::filesystem::path root = setup.Universe.Temp.Dir;
    std::error_code ec;
    for (const Folder& folder : Folders) {
        std::filesystem::remove_all(root / folder.Path, ec);
        std::filesystem::create_directories(root / folder.Path, ec);
    }
    for (const File& file : files) {
        const std::string path =
            std::string(Folders[file.Folder].Path) + "/" + file.Name + Folders[file.Folder].Extension;
        setup.Universe.Temp.Write(path.c_str(), file.Text.data(), file.Text.size());
    }
    try {
        LoadAIScripts();
    } catch (const FuzzInputError&) { }
    FreeAIScripts();
    bool rules = false;
    for (const File& file : files)
        rules = rules || file.Folder == StoryRulesFolder;
    if (rules) {
        try {
            // The story's start-up reads its rules folder.
            std::unique_ptr<Universe> u = fuzz_universe::SmallUniverse(setup.Universe);
        } catch (const FuzzInputError&) { }
    }
    TheUniverse = nullptr;
    setup.Script.Vars.ClearVars();
    SetInputErrorHandler(nullptr);
    return 0;
}
