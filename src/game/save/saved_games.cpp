// The game's saved games and profiles: profile folders with their header file, the save-file frame
// (title, header line, thumbnail, then the universe's sections in later compressed blocks), saving,
// loading, new games, automatic saves, and reading a save's header and thumbnail for the load screen.
//
// Every save is written to a temporary file and renamed (OutFile), so a failure at any byte leaves the
// previous save of that name as it was; the failure is logged and shown to the player. A save that
// cannot be read is refused with its input error, and the running game is put back as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basic/app/app_folders.h"
#include "basic/core/failure.h"
#include "basic/core/folders.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "basic/texture/texture.h"
#include "game/app/game_screen.h"
#include "game/game.h"
#include "game/network/client.h"
#include "game/network/net_base.h"
#include "game/network/server.h"
#include "game/save/save_names.h"
#include "game/state/gvspace.h"
#include "platform/gfx/gfx_image.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

// Thrown by the input-error handler installed while a save's header is read.
struct HeaderError { };
[[noreturn]] void ThrowHeaderError(const InFile&, const std::string&) { throw HeaderError{}; }

// The game state's part of a save: its GVSPACE section.
class GameStateSave final : public GameStateSection {
public:
    explicit GameStateSave(GVSpace* state) : State(state) { }
    void Clear() override { State->Clear(); }
    bool Write(OutFile& out) override
    {
        State->Write(out, "");
        return !out.WriteFailed();
    }
    // A section that turns out bad ends the battle it began to build at once: the universe puts its
    // entities back next, and the battle must not outlive the ones it was built on.
    void Read(InFile& file) override
    {
        try {
            State->Read(file);
        } catch (...) {
            State->Reset();
            throw;
        }
    }

private:
    GVSpace* State;
};

// Opens a save file from disk: scrambled and compressed with the save title, else as plain text.
// limit (not 0): at most that many bytes of text, from the first compressed block only.
std::unique_ptr<InFile> OpenSave(const std::string& path, uint32_t limit)
{
    auto file = std::make_unique<InFile>();
    if (file->Open(path.c_str(), nullptr, true, {.Title = SaveTitle, .Compressed = true, .LengthLimit = limit}))
        return file;
    file = std::make_unique<InFile>();
    if (file->Open(path.c_str(), nullptr, true, {.ReadWhole = true, .LengthLimit = limit}))
        return file;
    return nullptr;
}

// Reads the header line of an open save: "Header" with its number, or "StoryDate" (number -1), then
// the date and title texts. False for anything else.
bool ReadHeaderLine(InFile& file, int32_t& number, std::string& date, std::string& title)
{
    const InputErrorHandler previous = SetInputErrorHandler(ThrowHeaderError);
    bool ok = true;
    try {
        char word[TokenBufferSize];
        file.ReadIdent(word, sizeof word);
        if (KeyIs(word, "Header"))
            number = file.ReadInt();
        else if (KeyIs(word, "StoryDate"))
            number = -1;
        else
            ok = false;
        if (ok) {
            char text[TokenBufferSize];
            date = file.ReadString(text, sizeof text);
            title = file.ReadString(text, sizeof text);
        }
    } catch (const HeaderError&) {
        ok = false;
    }
    SetInputErrorHandler(previous);
    return ok;
}

// Why an opened save is no saved game: "" when its first word is the header's ("Header" or
// "StoryDate"); else the reason (an empty or blank file, or another first word). A file that is no
// save is refused before anything of the running game is touched.
std::string NotASave(InFile& file)
{
    const InputErrorHandler previous = SetInputErrorHandler(ThrowHeaderError);
    std::string why;
    try {
        char word[TokenBufferSize];
        file.ReadIdent(word, sizeof word, nullptr, true);
        if (word[0] == 0)
            why = "the file is empty (or holds blanks only)";
        else if (!KeyIs(word, "Header") && !KeyIs(word, "StoryDate"))
            why = "the file does not begin with a saved game's header";
    } catch (const HeaderError&) {
        why = "the file does not begin with a saved game's header";
    }
    SetInputErrorHandler(previous);
    return why;
}

// Tells the player about a save or load that failed (and logs it whole). The player's text names
// files below the save folder only (the machine's folders are no business of the message), with "/"
// between the names: the message box reads a backslash as the start of a mark-up.
std::string PlayersText(const std::string& text)
{
    std::string shown = text;
    if (TheGame && !TheGame->SaveRoot.empty())
        for (size_t at = shown.find(TheGame->SaveRoot); at != std::string::npos; at = shown.find(TheGame->SaveRoot, at))
            shown.erase(at, TheGame->SaveRoot.size());
    std::replace(shown.begin(), shown.end(), '\\', '/');
    // A report quotes the line of a damaged file it stopped at, which may hold any byte: control
    // characters (a zero would end the shown text there) become blanks.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n')
            c = ' ';
    return shown;
}

void ReportToPlayer(const std::string& text)
{
    LogPrint("%s", text.c_str());
    const std::string shown = PlayersText(text);
    if (TheGame)
        TheGame->LastReport = shown;
    // Shown on the screen the player sees; while none is there (a new game has none until its first
    // screen opens, and the screen it was asked from may be going) the next screen that opens shows
    // it, so that the player is not left untold.
    if (GameScreen* common = MessageScreen(); common && common->ShowMessageBox(shown.c_str(), 0))
        return;
    if (TheGame && GetScreenFactory() && !TheGame->IsDedicated())
        TheGame->KeepForNextScreen(shown);
}

// What a damaged save's input error tells: the file, the line the reader stopped at and the reader's
// description, as a sentence. The report's quoted line is left out (it holds the file's bytes, which
// may be anything), and the description keeps to printable characters.
std::string DamageSentence(const InFile& file, const std::string& report)
{
    static constexpr const char* Mark = "\n\nDescription: ";
    std::string description;
    if (const size_t at = report.find(Mark); at != std::string::npos)
        for (const char c : report.substr(at + std::strlen(Mark), 200))
            if (c >= 0x20 && c < 0x7F)
                description += c;
    std::string sentence = file.Name + " is damaged at line " + std::to_string(file.Line);
    if (!description.empty())
        sentence += " (" + description + ")";
    return sentence;
}

// The handler installed while a whole save is read: the report is kept as a sentence and the read
// abandoned (the whole report goes to the log).
struct LoadError {
    std::string Text;
};
std::string* LoadReport = nullptr;
[[noreturn]] void ThrowLoadError(const InFile& file, const std::string& text)
{
    LogPrint("%s", text.c_str());
    const std::string sentence = DamageSentence(file, text);
    if (LoadReport)
        *LoadReport = sentence;
    throw LoadError{sentence};
}

}  // namespace

std::string Game::SavePath(const char* name, bool root) const
{
    return std::string(root ? SaveRoot : ProfileFolder) + name + ".sav";
}

bool Game::SelectProfile(const char* name, bool create)
{
    if (!ValidProfileName(name)) {
        LogPrint("The profile name \"%.40s\" is refused: up to %d letters, blanks and underscores", name ? name : "",
                 int(MaxProfileName));
        return false;
    }
    std::string path = std::string(SaveRoot) + name;
    const bool exists = std::filesystem::is_directory(NativePath(path.c_str()));
    path += '\\';
    if (create) {
        if (exists)
            return false;
        if (!CreateGameFolder(path.c_str())) {
            ReportToPlayer("The profile \"" + std::string(name) + "\" cannot be made: " + path + " cannot be created");
            return false;
        }
        // A folder without its header (a full disk) is no campaign: it goes again, so that no list
        // shows it and the settings do not remember it.
        auto abandon = [&] {
            std::error_code ec;
            std::filesystem::remove_all(NativePath(path.c_str()), ec);
        };
        OutFile header;
        if (!header.OpenWrite((path + ProfileHeaderName).c_str(), SaveTitle, {.Scrambled = true})) {
            abandon();
            ReportToPlayer("The profile \"" + std::string(name) + "\" cannot be made: " + path + ProfileHeaderName +
                           " cannot be written");
            return false;
        }
        const int32_t difficulty = TheUniverse && TheUniverse->Story ? TheUniverse->Story->DifficultyLevel : 1;
        const uint8_t bytes[4] = {uint8_t(difficulty), uint8_t(difficulty >> 8), uint8_t(difficulty >> 16),
                                  uint8_t(difficulty >> 24)};
        header.Write(bytes, 4);
        if (!header.Close()) {
            abandon();
            ReportToPlayer("The profile \"" + std::string(name) + "\" cannot be made: " + path + ProfileHeaderName +
                           " cannot be written");
            return false;
        }
    } else if (!exists) {
        return false;
    }
    // A save ended midway (the program killed while it wrote) left its temporary file behind.
    RemoveAbandonedTemporaries(path.c_str());
    ProfileFolder = path;
    RelProfileFolder = std::string("save\\") + name + "\\";
    SingleBattleProfile = false;
    ProfileName = name;
    StrCopy(Settings.Misc_LastCampaignName, sizeof Settings.Misc_LastCampaignName, name);
    Settings.Save(false, false, true, false);
    return true;
}

void Game::SelectSingleBattleProfile()
{
    RemoveAbandonedTemporaries(SaveRoot.c_str());
    ProfileFolder = SaveRoot;
    RelProfileFolder = "save\\";
    SingleBattleProfile = true;
    ProfileName.clear();
}

std::string Game::ProfilePath(const std::string& campaign) const
{
    return campaign.empty() ? SaveRoot : SaveRoot + campaign + "\\";
}

bool Game::ProfileExists(const std::string& campaign) const
{
    std::error_code ec;
    return ValidProfileName(campaign.c_str()) &&
           std::filesystem::is_directory(NativePath(ProfilePath(campaign).c_str()), ec);
}

void Game::UseProfileOf(const std::string& campaign)
{
    if (campaign.empty())
        SelectSingleBattleProfile();
    else
        SelectProfile(campaign.c_str(), false);
}

bool Game::LoadGameOf(const std::string& campaign, const char* name)
{
    if ((!campaign.empty() && !ProfileExists(campaign)) || !ValidSaveName(name))
        return false;
    if (!LoadGameFile(ProfilePath(campaign), name))
        return false;
    UseProfileOf(campaign);
    return true;
}

bool Game::SaveGameOf(const std::string& campaign, const char* name)
{
    if (!campaign.empty() && !ProfileExists(campaign)) {
        ReportToPlayer("The game cannot be saved: the campaign \"" + campaign + "\" has no folder " +
                       ProfilePath(campaign));
        return false;
    }
    if (!ValidSaveName(name)) {
        ReportToPlayer(std::string("The game cannot be saved under the name \"") + (name ? name : "") + "\"");
        return false;
    }
    if (!SaveGameFile(ProfilePath(campaign), name))
        return false;
    UseProfileOf(campaign);
    return true;
}

void Game::ReadProfileHeader(const char* name, int32_t& difficulty)
{
    difficulty = 1;
    if (!ValidProfileName(name))
        return;
    OutFile file;
    const std::string path = std::string(SaveRoot) + name + "\\" + ProfileHeaderName;
    if (!file.OpenRead(path.c_str(), SaveTitle, {.Scrambled = true}))
        return;
    uint8_t bytes[4];
    if (file.ReadBytes(bytes, 4) != 4)
        return;
    const int32_t value =
        int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    // A header from elsewhere may hold anything: only the three difficulties are taken.
    if (value >= 1 && value <= 3)
        difficulty = value;
}

void Game::ReleaseMiniShot() { MiniShot.clear(); }

void Game::TakeMiniShot()
{
    ReleaseMiniShot();
    if (!DS || !DS->BackBuffer || Dedicated)
        return;
    RenderFrame();
    gfx::Surface* shot = nullptr;
    if (DXCHECK(DS->CreateImageSurface(MiniShotWidth, MiniShotHeight, gfx::Format::DXT1, &shot)) || !shot)
        return;
    if (!DXCHECK(gfx::LoadSurfaceFromSurface(shot, nullptr, DS->BackBuffer, nullptr, gfx::ImageFilter::Linear))) {
        gfx::LockedRect locked{};
        if (!result::Failed(shot->LockRect(&locked, nullptr, gfx::Lock::ReadOnly)) && locked.Bits) {
            // DXT1: rows of 4 x 4 blocks of 8 bytes.
            const uint32_t rowBytes = MiniShotWidth / 4 * 8;
            MiniShot.resize(MiniShotSize);
            for (uint32_t row = 0; row < MiniShotHeight / 4; ++row)
                std::memcpy(MiniShot.data() + row * rowBytes,
                            static_cast<const uint8_t*>(locked.Bits) + size_t(row) * size_t(locked.Pitch), rowBytes);
            shot->UnlockRect();
        }
    }
    shot->Release();
}

bool Game::SaveGame(const char* name, bool toRoot)
{
    if (!ValidSaveName(name)) {
        ReportToPlayer(std::string("The game cannot be saved under the name \"") + (name ? name : "") + "\"");
        return false;
    }
    return SaveGameFile(toRoot ? SaveRoot : ProfileFolder, name);
}

bool Game::SaveGameFile(const std::string& folder, const char* name)
{
    auto* state = dynamic_cast<GVSpace*>(State);
    if (!state || !TheUniverse)
        return false;
    const std::string path = folder + name + ".sav";
    // At the main menu (or before any game began) the universe is the last game's leftover or the
    // data set's start: a save of it would be listed beside the player's games and load into nothing.
    if (!state->GameInPlay()) {
        ReportToPlayer("The game cannot be saved as \"" + SaveNameShown(folder, name) + "\": no game is being played");
        return false;
    }
    // Whether a save of that name is there to be kept when this one cannot be written.
    std::error_code ec;
    const bool existed = std::filesystem::is_regular_file(NativePath(path.c_str()), ec);
    OutFile out;
    if (!out.OpenWrite(path.c_str(), SaveTitle, {.Scrambled = true, .Compressed = true})) {
        ReportToPlayer("The game cannot be saved as \"" + SaveNameShown(folder, name) + "\": " + path +
                       " cannot be written");
        return false;
    }
    GameStateSave section(state);
    const bool written = TheUniverse->WriteSave(out, MiniShot.empty() ? nullptr : MiniShot.data(), &section);
    if (!written) {
        out.Discard();
        ReportToPlayer("The game cannot be saved as \"" + SaveNameShown(folder, name) + "\": " + path +
                       " could not be written whole");
        return false;
    }
    if (!out.Close()) {
        ReportToPlayer("The game cannot be saved as \"" + SaveNameShown(folder, name) + "\": " + path +
                       " could not be written" + (existed ? " (the previous save is kept)" : ""));
        return false;
    }
    if (DS)
        DS->ResetTiming = true;
    return true;
}

bool Game::ReadGameFile(const std::string& path, std::string* report)
{
    std::unique_ptr<InFile> file = OpenSave(path, 0);
    if (!file) {
        if (report)
            *report = path + " cannot be opened";
        return false;
    }
    return ReadGameFile(*file, report);
}

bool Game::ReadGameFile(InFile& opened, std::string* report)
{
    auto* state = dynamic_cast<GVSpace*>(State);
    InFile* file = &opened;
    const std::string path = opened.Name;
    GameStateSave section(state);
    // The universe reads its sections and the game state's; the first input error ends the read and
    // comes back here (the universe has put itself back by then).
    std::string text;
    LoadReport = &text;
    const InputErrorHandler previous = SetInputErrorHandler(ThrowLoadError);
    bool ok = false;
    try {
        ok = TheUniverse->LoadGame(*file, &section);
    } catch (const LoadError&) {
        ok = false;
    }
    SetInputErrorHandler(previous);
    LoadReport = nullptr;
    if (!ok && report)
        *report = text.empty() ? path + " cannot be read" : text;
    return ok;
}

bool Game::LoadGame(const char* name, bool fromRoot)
{
    return ValidSaveName(name) && LoadGameFile(fromRoot ? SaveRoot : ProfileFolder, name);
}

bool Game::LoadGameFile(const std::string& folder, const char* name)
{
    auto* state = dynamic_cast<GVSpace*>(State);
    if (!state || !TheUniverse)
        return false;
    const std::string path = folder + name + ".sav";
    // Read before the load: a failed load may leave no universe to find the mission's title in.
    const std::string shown = SaveNameShown(folder, name);
    {
        std::unique_ptr<InFile> probe = OpenSave(path, 64);
        if (!probe)
            return false;
        if (const std::string why = NotASave(*probe); !why.empty()) {
            ReportToPlayer("The saved game \"" + shown + "\" cannot be loaded: " + path + " is no saved game: " + why);
            return false;
        }
    }
    // What the game is now, kept in memory (neither a full disk nor a missing temporary folder can
    // take it) to be put back when the save turns out to be bad. Without it nothing is loaded.
    std::string before;
    {
        OutFile out;
        GameStateSave section(state);
        if (!out.OpenMemory(&before))
            before.clear();
        else if (!TheUniverse->WriteSave(out, nullptr, &section))
            out.Discard();
        else if (!out.Close())
            before.clear();
    }
    if (before.empty()) {
        ReportToPlayer("The saved game \"" + shown +
                       "\" is not loaded: the running game cannot be kept in case the load fails");
        return false;
    }
    ShowLoading(true);
    state->Reset();
    // A game loaded at the episode's end is told so once more on the star map the load opens; a
    // failed load keeps what the player was told.
    UStory* story = TheUniverse->Story.get();
    const uint8_t endTold = story ? story->EpisodeEndTold : 0;
    if (story)
        story->EpisodeEndTold = 0;
    std::string report;
    const bool ok = ReadGameFile(path, &report);
    if (!ok) {
        if (story)
            story->EpisodeEndTold = endTold;
        state->Reset();
        std::string again;
        std::unique_ptr<InFile> restore = MemoryInFile("(the game before the load)", before);
        if (!ReadGameFile(*restore, &again)) {
            LogPrint("The game before the load cannot be put back: %s", again.c_str());
            state->GoToStarmap();
        }
        ReportToPlayer("The saved game \"" + shown + "\" cannot be loaded: " + report);
    }
    if (DS)
        DS->ResetTiming = true;
    InputBlock = 3;
    return ok;
}

bool Game::NewGame()
{
    auto* state = dynamic_cast<GVSpace*>(State);
    if (!state || !TheUniverse)
        return false;
    // Without the initial save (a start that wrote none, or a failed start-up save) there is nothing
    // to start from: the running campaign stays as it is, and the player is told.
    const std::string initial = SavePath(InitialSaveName, true);
    if (!OpenSave(initial, 64)) {
        ReportToPlayer("A new game cannot be started: \"" + SaveNameForPlayer(InitialSaveName, "") + "\" (" + initial +
                       ") cannot be read");
        return false;
    }
    int32_t difficulty = Settings.Misc_DifficultyLevel;
    delete NetServer;
    delete NetClient;
    state->Reset();
    if (!LoadGame(InitialSaveName, true)) {
        ReportToPlayer("A new game cannot be started: \"" + SaveNameForPlayer(InitialSaveName, "") + "\" (" + initial +
                       ") cannot be loaded");
        return false;
    }
    state->Reset();
    if (difficulty < 1)
        difficulty = 1;
    if (TheUniverse->Story)
        TheUniverse->Story->SetDifficultyLevel(difficulty);
    Settings.Misc_DifficultyLevel = TheUniverse->Story ? TheUniverse->Story->DifficultyLevel : difficulty;
    Settings.Save(false, false, true, false);
    return true;
}

void Game::SetDifficulty(int32_t level)
{
    // The story keeps the level within the three that have rules; the settings take the same, so
    // that the next new game starts at it.
    if (TheUniverse && TheUniverse->Story) {
        TheUniverse->Story->SetDifficultyLevel(level);
        level = TheUniverse->Story->DifficultyLevel;
    } else {
        level = std::clamp(level, 1, 3);
    }
    if (Settings.Misc_DifficultyLevel == level)
        return;
    Settings.Misc_DifficultyLevel = level;
    Settings.Save(false, false, true, false);
}

bool Game::AutoSave(const char* name)
{
    auto* state = dynamic_cast<GVSpace*>(State);
    if (!state || !TheUniverse || !TheUniverse->Story)
        return false;
    char automatic[32];
    if (!name || !name[0]) {
        if (TheUniverse->Story->NextMission[1] == 0)
            return false;
        std::snprintf(automatic, sizeof automatic, "__auto_%u%u", unsigned(TheUniverse->Story->NextMission[0]),
                      unsigned(TheUniverse->Story->NextMission[1]));
        name = automatic;
    }
    LastReport.clear();
    const int32_t previous = state->State;
    state->State = StateAutoSave;
    const bool saved = SaveGame(name, false);
    state->State = previous;
    return saved;
}

bool Game::SaveExists(const char* name, bool root) const
{
    if (!ValidSaveName(name))
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(NativePath(SavePath(name, root).c_str()), ec);
}

void Game::Report(const std::string& text) { ReportToPlayer(text); }

void Game::KeepReportForNextScreen() { KeepForNextScreen(LastReport); }

void Game::KeepForNextScreen(const std::string& text)
{
    if (text.empty() || PendingReport.find(text) != std::string::npos)
        return;
    // Two reports are shown in one box, a blank line ("@" breaks the box's lines) between them.
    PendingReport += PendingReport.empty() ? text : "@@" + text;
}

void Game::ShowPendingReport()
{
    std::string text;
    text.swap(PendingReport);
    if (text.empty())
        return;
    GameScreen* common = MessageScreen();
    if (!common || !common->ShowMessageBox(text.c_str(), 0))
        PendingReport.swap(text);  // still kept for the screen that opens next
}

void Game::DeleteSave(const char* name) { DeleteSave(ProfileFolder, name); }

void Game::DeleteSave(const std::string& folder, const char* name)
{
    if (!ValidSaveName(name))
        return;
    std::error_code ec;
    std::filesystem::remove(NativePath((folder + name + ".sav").c_str()), ec);
    if (DS)
        DS->ResetTiming = true;
}

bool Game::ReadSaveInfo(const char* name, int32_t& header, double& date, std::string& title)
{
    return ReadSaveInfo(ProfileFolder, name, header, date, title);
}

bool Game::ReadSaveInfo(const std::string& folder, const char* name, int32_t& header, double& date, std::string& title)
{
    if (!ValidSaveName(name))
        return false;
    std::unique_ptr<InFile> file = OpenSave(folder + name + ".sav", 100);
    if (!file)
        return false;
    std::string dateText, titleId;
    // A foreign or damaged file is no saved game: the load screen leaves it out.
    if (!ReadHeaderLine(*file, header, dateText, titleId))
        return false;
    date = 0.0;
    if (TheUniverse)
        TheUniverse->Calendar.ParseDate(dateText.c_str(), date);
    title = titleId.empty() ? "" : TextTable.Find(titleId.c_str());
    // A save names its mission by the mission's identifier ("mission011" for a numbered one): the
    // list shows the mission's own title instead.
    if (TheUniverse && !titleId.empty())
        for (int32_t slot = 1; slot < MissionSlotCount; ++slot)
            if (const UMission* m = TheUniverse->Missions[slot];
                m && !m->Title.Text.empty() &&
                (StrICmp(m->DefaultName.c_str(), titleId.c_str()) == 0 ||
                 StrICmp(m->Name.c_str(), titleId.c_str()) == 0)) {
                title = m->Title.Text;
                break;
            }
    if (DS)
        DS->ResetTiming = true;
    return true;
}

std::string Game::SaveNameShown(const std::string& folder, const std::string& name)
{
    if (!IsAutomaticSave(name))
        return SaveNameForPlayer(name, "");
    int32_t header = 0;
    double date = 0;
    std::string title;
    if (!ReadSaveInfo(folder, name.c_str(), header, date, title) || title.empty()) {
        title.clear();
        // The automatic save's name holds the story's numbers of the mission it begins.
        if (TheUniverse)
            for (int32_t slot = 1; slot < MissionSlotCount && title.empty(); ++slot)
                if (const UMission* m = TheUniverse->Missions[slot]; m && !m->Title.Text.empty()) {
                    char automatic[32];
                    std::snprintf(automatic, sizeof automatic, "__auto_%d%d", int(m->StoryMission[0]),
                                  int(m->StoryMission[1]));
                    if (StrICmp(automatic, name.c_str()) == 0)
                        title = m->Title.Text;
                }
    }
    return SaveNameForPlayer(name, title);
}

DTexture* Game::ReadSaveShot(const char* name) { return ReadSaveShot(ProfileFolder, name); }

DTexture* Game::ReadSaveShot(const std::string& folder, const char* name)
{
    if (!ValidSaveName(name) || !DS)
        return nullptr;
    std::unique_ptr<InFile> file = OpenSave(folder + name + ".sav", 150000);
    if (!file)
        return nullptr;
    int32_t header = 0;
    std::string date, title;
    if (!ReadHeaderLine(*file, header, date, title))
        return nullptr;
    std::vector<uint8_t> bytes(MiniShotSize);
    const InputErrorHandler previous = SetInputErrorHandler(ThrowHeaderError);
    bool ok = true;
    try {
        char word[TokenBufferSize];
        file->ReadIdent(word, sizeof word, nullptr, true);
        ok = KeyIs(word, "MiniShot");
        if (ok)
            file->ReadHex(bytes.data(), MiniShotSize);
    } catch (const HeaderError&) {
        ok = false;
    }
    SetInputErrorHandler(previous);
    if (!ok)
        return nullptr;
    gfx::Surface* shot = nullptr;
    if (DXCHECK(DS->CreateImageSurface(MiniShotWidth, MiniShotHeight, gfx::Format::DXT1, &shot)) || !shot)
        return nullptr;
    gfx::LockedRect locked{};
    if (DXCHECK(shot->LockRect(&locked, nullptr, 0)) || !locked.Bits) {
        shot->Release();
        return nullptr;
    }
    const uint32_t rowBytes = MiniShotWidth / 4 * 8;
    for (uint32_t row = 0; row < MiniShotHeight / 4; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.Bits) + size_t(row) * size_t(locked.Pitch),
                    bytes.data() + row * rowBytes, rowBytes);
    shot->UnlockRect();
    DTexture* texture =
        DTexture::CreateBlank(DS, MiniShotWidth, MiniShotHeight, TexDisplayFormat, gfx::Pool::Managed, 0, false);
    if (texture && texture->Texture) {
        gfx::Surface* top = nullptr;
        if (!result::Failed(texture->Texture->GetSurfaceLevel(0, &top)) && top) {
            const gfx::Rect rc{0, 0, int32_t(MiniShotWidth), int32_t(MiniShotHeight)};
            DXCHECK(gfx::LoadSurfaceFromSurface(top, &rc, shot, nullptr, gfx::ImageFilter::None));
            top->Release();
        }
    }
    shot->Release();
    if (DS)
        DS->ResetTiming = true;
    return texture;
}
