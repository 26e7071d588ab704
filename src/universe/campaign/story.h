#pragma once
// UStory: the campaign's progress record, one inside the universe. It knows the current episode and
// mission, the briefing shown, whether the last mission succeeded and which one comes next, the
// player's fleet and the depot of story objects, the difficulty, the player's stock of device types,
// the log of played missions with their statistics, the diary and the hidden commands. Its rules
// (the story's script) react to the story's events; a small state machine, updated every frame by the
// game state, leads from a mission's movie through its briefings into the mission and back.
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "universe/campaign/statistics.h"

class InFile;
class OutFile;
class ScriptArgs;
class UEntity;
class UFleet;
class Universe;
class cScript;

inline constexpr int32_t DeviceStockCount = 500;
inline constexpr int32_t MaxDeviceStock = 2147483646;

enum StoryState : int32_t {
    StoryIdle = 0,
    StoryReplayingMovie = 1,
    StoryPlayingMovie = 2,
    StoryBetweenBriefings = 3,
    StoryBriefingShown = 4,
    StoryInMission = 5,
    StoryAfterQuit = 6,
    StoryStateCount = 7,
};

// What the story asks of the game state, which lies above the universe and implements it. Without a
// host no movie plays, no briefing is shown and the requests do nothing.
class StoryHost {
public:
    virtual ~StoryHost() = default;
    virtual void ShowLoading() { }
    virtual bool MoviePlaying() { return false; }
    virtual bool BriefingShown() { return false; }
    // The shown briefing was chosen by the player.
    virtual bool BriefingChosen() { return false; }
    virtual void SetBriefingChosen() { }
    // The game state asked that the shown briefing end.
    virtual bool BriefingEndRequested() { return false; }
    virtual void EndBriefing() { }
    // The two flags during which no briefing starts.
    virtual bool Busy() { return false; }
    // A notice waits on the screen for the player to dismiss it (a report with OK only): no briefing
    // starts over it, so that it is read before the briefing and is not left behind by it.
    virtual bool NoticeOpen() { return false; }
    virtual void SetBriefingDisplay(bool /*on*/) { }
    virtual void QuitMission() { }
    // The automatic save of the story's position; under the given name when one is given.
    virtual void AutoSave(const char* /*name*/) { }
    // The campaign's screens (the star map, or the galaxy), with a kept report shown there.
    virtual void ContinueCampaign() { }
    // The last report told to the player goes with the screens that open next.
    virtual void KeepReportForNextScreen() { }
    virtual void StartScene(const char* /*scene*/, int32_t /*option*/) { }
    // Both false, with the player told why, when nothing was started or loaded.
    virtual bool NewGame() { return false; }
    // The new game a battle started on its own is played again from: no campaign position is
    // restored, so the player is told nothing of one.
    virtual bool NewGameForScene() { return NewGame(); }
    virtual bool LoadAutoSave(const char* /*name*/) { return false; }
    virtual void SetDifficulty(int32_t /*level*/) { }
    // The game state's mode is its automatic save (1000).
    virtual bool AutoSaving() { return false; }
    // A starting mission hands its added locations to the next scene and hides its hidden ones there.
    virtual void AddNextSceneObject(UEntity* /*entity*/) { }
    virtual void HideSceneObject(UEntity* /*entity*/) { }
    // Tells the player why something asked for cannot be done.
    virtual void Tell(const std::string& /*text*/) { }
};

// What the story needs of the tactical command table to save which commands are hidden; the table
// lies above the universe and registers itself. Without it no command is hidden.
class StoryCommands {
public:
    virtual ~StoryCommands() = default;
    virtual std::vector<std::string> HiddenCommands() = 0;
    virtual void ShowAllCommands() = 0;
    // False when no command has that name.
    virtual bool HideCommand(const char* name) = 0;
};
extern StoryCommands* TheStoryCommands;

struct LogEntry {
    int32_t Mission = 0;  // slot 1..299, 0 for none
    double GameTime = 0;
    uint8_t MissionSucceeded = 0;
    MissionStatistics Stats;
};

struct DiaryEntry {
    uint8_t Enabled = 1;
    uint8_t Read = 0;
    double From = 0;  // the game time of the event the entry tells of (its event line, the order by time)
    std::string TitleText;  // the text of "t-" and the name; empty when the table lacks it
    double Until = double(FLT_MAX);  // listed from this game time on, shown as its date; FLT_MAX: at once
    std::string Extra;
    std::string Name;
    std::string DashText;  // the text of "-" and the name
    std::string Text;  // the text of the name
};

class UStory {
public:
    explicit UStory(Universe& owner);
    ~UStory();
    UStory(const UStory&) = delete;
    UStory& operator=(const UStory&) = delete;

    // The start-up: the depot with the story objects, the story rules, the diary and the player's
    // fleet below "Earth" (no objects, rules or diary while a modification is active, and the fleet
    // then stands nowhere); State 0 and the settings' difficulty. False when a story file is damaged
    // beyond reading is an input error instead; a missing folder is no error.
    bool Init();
    // Raises the event on the story's rules with the argument set (none: an empty one).
    float Raise(const char* event, ScriptArgs* args = nullptr);

    void StartMission(int32_t episode, int32_t mission, bool force, bool playMovie);
    void EndMission();
    void StartEpisode(int32_t n);
    void EndEpisode();
    void FinishEpisode();
    // A battle started on its own, outside the campaign: the episode ends, the outcome of the mission
    // played before is forgotten, a log entry of its own is begun and the host starts the scene.
    void StartStandaloneScene(const char* scene, int32_t option);
    void PlayMissionMovie(bool first);
    void PlayBriefing(int32_t n);
    void SetBriefing(int32_t n);
    void EnterMission();
    float OnConfirmShipConfig(UEntity* ship);
    void OnAfterConfirmShipConfig(UEntity* ship);
    void QuitMission();
    void RequestQuit(bool succeeded);
    // After the debriefing: a won mission leads to the next; a lost one is played again from the
    // position it began with (RestartMission), so that the ships lost in it are back.
    void Continue();
    // Loads the running mission's automatic save (a new game for the first mission; a battle started
    // on its own starts again in a new game, as it was started, also when it was loaded from a save).
    // False, with the player told, when it cannot.
    bool RestartMission();
    void Update();
    DiaryEntry* FindDiaryEntry(const char* name);
    void PurgeLog();
    // An episode of the campaign runs (a mission started on its own, outside the story, ends every
    // episode: StartStandaloneScene).
    bool InCampaign() const { return ActMission[0] != 0; }
    // Whether a campaign can be started: the story read its own objects, rules and diary (a
    // modification's story has none) and one of the universe's missions is its first (the header's
    // "storymission 1 1"), which a new campaign begins with.
    bool HasCampaign() const;
    // The current mission's log entry (the last), or none.
    LogEntry* CurrentLog() { return Log.empty() ? nullptr : &Log.back(); }
    // The mission slot of a story pair: episode x 10 + mission; 0 when that lies outside 1..299.
    static int32_t SlotOf(int32_t episode, int32_t mission);
    // Levels above 3 have no per-difficulty rules: the level is held to 1..3.
    void SetDifficultyLevel(int32_t level);

    // The "STORY" block at the indentation.
    void Write(OutFile& out, int32_t indent) const;
    // Entered after "STORY".
    void Read(InFile& file);
    // Reads the diary file's entries (four tokens each: event date, listing date or "-", text, name)
    // until its end.
    void ReadDiary(InFile& file);

    Universe& Owner;
    StoryHost* Host = nullptr;
    UEntity* Depot = nullptr;
    std::unique_ptr<cScript> Rules;
    UFleet* PlayersFleet = nullptr;
    int32_t DifficultyLevel = 1;
    int32_t State = StoryIdle;
    int32_t ActMission[2] = {};  // episode, mission
    int32_t ActBriefing = 0;
    uint8_t MissionSucceeded = 0;
    uint8_t InteractiveBriefingRaised = 0;
    int32_t NextMission[2] = {};
    int32_t DevTypeStock[DeviceStockCount] = {};
    std::vector<LogEntry> Log;
    uint8_t DiaryViewed = 0;
    double DiaryNewAfter = 0;
    std::vector<DiaryEntry> Diary;
    // The battle started on its own that runs, to play it again (saved with the game; a game saved
    // without it plays again the mission its battle was fought in).
    std::string StandaloneScene;
    int32_t StandaloneOption = 0;
    // Whether the star map has told the player that the episode is over. Not saved: winning the
    // episode's last mission and loading a saved game clear it, so that each arrival at the end is
    // told once and the map opened again at the same end is not.
    uint8_t EpisodeEndTold = 0;

private:
    void SetGlobal(const char* name, float value);
    void ReadLogEntry(InFile& file);
};
