#pragma once
// The game object: the program's single application object. It fills in the application base's
// virtual operations: its start-up builds the game's services and chooses the start mode from the
// command line, its frame runs the game state and the screens, it routes window messages and it
// ends the program on the quit path.
#include <cstdint>
#include <string>
#include <vector>

#include "basic/app/dapplication.h"
#include "game/start_command.h"

class BinkPlayer;
class DTexture;
class EngineFx;
class GLoadingAnimation;
class GState;
class InFile;
class TextPrinter;

class GDedicatedDialog;

class Game : public DApplication {
public:
    Game();
    ~Game() override;

    using DApplication::Init;  // the base's start-up, which calls the game's (OnInit) last

    // The game's start-up: folders, cursor, text printers, named constants, default colours, the
    // engine definitions, the universe and its scripts, the main screen, the start mode; ends by making
    // the application active. False makes the base's start-up fail.
    bool Init();
    // The start mode chosen by the command line; false fails the start-up ("guitest", or a game state
    // that cannot be made).
    bool StartMode();

    // The quit path: the next frame update closes the window (or ends the modal loop first).
    void Quit() override;
    bool OnInit() override { return Init(); }
    // Destroys the screens and the game state, then frees the printers, the engine's definitions, the
    // AI scripts, the loading picture and every remaining typed value.
    void Done() override;
    // The frame update: the input block, the quit path, the loading picture, the deferred scripts, the
    // game state (and, not in dedicated mode, the screens and printers), the frame counters and the
    // statistics line, the typed-value collector.
    void Update(float step) override;
    // The GUI overlay (not while input is blocked): the old-GUI screens, the first printer, the
    // current new-GUI screen; then the game state's 2-D pass and the statistics printer.
    void RenderOverlay() override;
    // The game state's 3-D pass (once for each display in separate triple-head).
    void RenderScene() override;
    void RenderSecondView() override;
    // While the device is lost in single play the game's sounds and music are paused and the video
    // being played is muted; all of it comes back after the reset. A network game keeps running.
    void OnDeviceLost() override;
    void OnDeviceReset() override;
    // Keeps a shown loading animation moving (loaders call it after each item).
    void DrawScreen() override;
    // Shows the loading picture at once: one frame is drawn (the complete frame with full, else an
    // empty one) with the picture on top and presented; the animation stays active until the next
    // frame update and the frame timer restarts.
    void ShowLoading(bool full) override;
    // Window messages: posted texts, the screens, Escape, push-to-talk (see game.cpp).
    bool OnWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    // The text of a finished key capture goes to the current new-GUI screen's hidden command.
    bool OnKeyText(const char* text) override;

    // A nested frame loop that runs until the window closes or EndModal is called; the result given
    // to EndModal.
    int32_t RunModal();
    // Ends the innermost modal loop with result.
    void EndModal(int32_t result);
    // Shows text with a set of buttons in the active common screen's message box and waits for it;
    // -1 at once when no screen can show it (the text is logged).
    int32_t ShowModalText(const char* text, int32_t buttons);
    // The statistics line (when ShowStats is set).
    void DrawStats();
    // After a skipped scene has ended: frames are drawn again and the paused sounds resume.
    void EndSkipping();

    // ---- saved games and profiles (save/saved_games.cpp) ---------------------------------------------
    // The profile is the running game's: its saves, automatic saves and quick save go into its folder,
    // and its lost mission is played again from its automatic save there. Screens that only look at
    // another profile's saves read them through the folder-taking calls below and leave it alone.
    //
    // Selects (or with create makes, with its header file holding the difficulty) the profile folder
    // of that name under the save root, and remembers it in the settings. False when the name is not
    // a profile name, or the folder exists (create) or does not (no create), or cannot be made.
    bool SelectProfile(const char* name, bool create);
    // The single battle's profile: its saves lie in the save root itself, beside the campaigns'
    // folders, where no campaign looks for its saves. The last campaign stays the one remembered.
    void SelectSingleBattleProfile();
    // The folder of a profile's saves: the campaign's folder under the save root, or for "" the save
    // root itself (the single battles' saves). Ends in "\".
    std::string ProfilePath(const std::string& campaign) const;
    // Whether the campaign's folder is there under a name a profile may have.
    bool ProfileExists(const std::string& campaign) const;
    // Loads a save of a profile's folder (campaign "" for the single battles') as LoadGame does; only
    // when it loads does that profile become the running game's. A refused load changes no profile,
    // no setting and no file.
    bool LoadGameOf(const std::string& campaign, const char* name);
    // Saves the game into a profile's folder as SaveGame does; only when it is written does that
    // profile become the running game's.
    bool SaveGameOf(const std::string& campaign, const char* name);
    // The difficulty a profile's header file holds; 1 when the file is missing, foreign or out of range.
    void ReadProfileHeader(const char* name, int32_t& difficulty);
    // Draws a frame without presenting it and keeps a 320 x 240 DXT1 copy of it for the next save.
    void TakeMiniShot();
    void ReleaseMiniShot();
    // Writes "<folder><name>.sav" (the save root or the profile folder). False, with the reason logged
    // and shown to the player, when the file could not be written whole: the previous save of that
    // name is then kept as it was. Refused (and told) while no game is in play (GVSpace::GameInPlay).
    bool SaveGame(const char* name, bool toRoot);
    // Loads a saved game. False when it cannot be opened, or when it is bad: then the input error is
    // logged and shown to the player and the game is put back as it was before the load.
    bool LoadGame(const char* name, bool fromRoot);
    // A new game from "____initial", at the settings' difficulty (at least 1). False, with the
    // player told and the running game kept, when "____initial" cannot be read.
    bool NewGame();
    // The campaign's difficulty (kept within 1..3) for the story and the settings, which are saved.
    void SetDifficulty(int32_t level);
    // The automatic save of the story's position (or under the given name); nothing while the story's
    // mission counter is 0.
    bool AutoSave(const char* name);
    void DeleteSave(const char* name);
    void DeleteSave(const std::string& folder, const char* name);
    // Whether "<folder><name>.sav" exists (the save root or the profile folder).
    bool SaveExists(const char* name, bool root) const;
    // Logs the text and shows it to the player in a message box of the current screen.
    void Report(const std::string& text);
    // Keeps the last report for the next screen that opens (a report made while the screens change
    // would go with the screen it was shown on); ShowPendingReport shows it there, once.
    void KeepReportForNextScreen();
    // Keeps the text for the next screen after what is kept already (a text kept already is not
    // added again).
    void KeepForNextScreen(const std::string& text);
    void ShowPendingReport();
    // A save's header: its number (-1 for a "StoryDate" header), date and title. False when the file
    // cannot be opened or is no saved game.
    bool ReadSaveInfo(const char* name, int32_t& header, double& date, std::string& title);
    bool ReadSaveInfo(const std::string& folder, const char* name, int32_t& header, double& date, std::string& title);
    // The save "<folder><name>.sav" as messages name it (SaveNameForPlayer): an automatic save with the
    // title of the mission it begins, as the load screen shows it beside it: read from the save's
    // header, else, for a save that cannot be read or is not there, found by the mission's numbers in
    // its name.
    std::string SaveNameShown(const std::string& folder, const std::string& name);
    // A save's thumbnail as a new texture (the caller releases it); none without one.
    DTexture* ReadSaveShot(const char* name);
    DTexture* ReadSaveShot(const std::string& folder, const char* name);
    std::string SavePath(const char* name, bool root) const;
    // Reads a whole save file into the universe and the game state; false with the report.
    bool ReadGameFile(const std::string& path, std::string* report);
    bool ReadGameFile(InFile& file, std::string* report);
    std::vector<uint8_t> MiniShot;  // the thumbnail's DXT1 bytes, empty when none is taken
    std::string LastReport;  // the last text told to the player about a save or load
    std::string PendingReport;  // a report kept for the next screen

    // Where profiles and saved games live, ends in "\"; the chosen profile's folder, and the same as a
    // game path below the data folder. Kept whole, however deep the data folder lies.
    std::string SaveRoot;
    std::string ProfileFolder;
    std::string RelProfileFolder;
    bool SingleBattleProfile = false;  // the profile is the single battle's (SelectSingleBattleProfile)
    std::string ProfileName;  // the campaign whose folder is the profile; empty for the single battle's or none
    bool Initialized = false;
    // Frames (after a load, a movie's or a briefing's end) for which the mouse's window messages and
    // held keys' repeats are ignored; a key's press, release and characters go on to the screens.
    int32_t InputBlock = 0;
    StartCommand Start;  // the command line as start-up read it
    TextPrinter* Printer = nullptr;  // the game's texts (font "fonts\ocr")
    TextPrinter* StatsPrinter = nullptr;  // the statistics line (font "fonts\ocr")
    EngineFx* Fx = nullptr;  // the engine's effect, sound and music definitions (owned)
    GLoadingAnimation* Loading = nullptr;  // the loading picture (owned)
    GDedicatedDialog* ServerWindow = nullptr;  // the dedicated server's control window (owned)
    GState* State = nullptr;  // the current game state (owned)
    BinkPlayer* Video = nullptr;  // the video being played, if any (not owned)
    bool ShowStats = false;  // the statistics line is drawn (key F11 switches it)
    int32_t StatCounters[9] = {};  // the maxima of the device's frame counters since the last line
    int32_t ModalDepth = 0;
    bool ModalExit = false;
    int32_t ModalResult = 0;

private:
    // SaveGame and LoadGame on the save "<folder><name>.sav" (a game path).
    bool SaveGameFile(const std::string& folder, const char* name);
    bool LoadGameFile(const std::string& folder, const char* name);
    // The campaign's profile (the single battles' for an empty name) becomes the running game's.
    void UseProfileOf(const std::string& campaign);
};

// Registers the game's briefing functions "uPlayBriefing" and "uStopBriefing" (once).
void RegisterBriefingFunctions();

// The game object, set at the start of its start-up.
extern Game* TheGame;
