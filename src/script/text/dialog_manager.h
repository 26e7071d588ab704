#pragma once
// Mission dialogs: the definitions that the universe's definition files hold in their DIALOG sections.
// Each has a name (found without regard to case), a localized text, options that raise script events,
// the speaking NPC and its face distortion, a window layout, an expire event, a fixed play time and
// the next dialog of its chain. All definitions live for the whole run in one global table.
//
// The manager plays queued dialogs one at a time: each runs for the length of its voice file (or
// fourteen characters a second plus two seconds of its text), may be answered by one of its options,
// and ends by raising its expire event (or the chosen option's event) in the mission script. Played
// dialogs move to the history of their layer (tactical or strategic). What the manager needs of the
// layers above (the battle's pause and time factor, the voice channel, the dialog window, the NPCs'
// places) it asks through a host they register.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class InFile;
class OutFile;

inline constexpr int DialogNameSize = 64;  // names of up to 63 characters
inline constexpr int DialogEventSize = 128;  // expire events of up to 127 characters

struct DialogDef {
    std::string Name;
    uint8_t Flag = 0;
    uint8_t Custom = 0;
    uint8_t NoPlrCtrl = 0;  // the player has no control while it runs
    std::vector<std::pair<std::string, std::string>> Options;  // option text, event name
    float Distort = 0;
    int32_t Npc = -1;
    std::string Text;
    int32_t Layout = 0;
    std::string ExpireEvent;
    float Choosetime = 0;  // seconds; 0 takes the voice's or the text's length
    DialogDef* Link = nullptr;  // the next dialog of its chain
};

// One queued or running dialog.
struct DialogInstance {
    DialogDef* Def = nullptr;
    uint8_t NoPlayerControl = 0;
    uint8_t Pause = 0;
    float Distort = 0;
    int32_t Npc = -1;
    int32_t Layout = 0;
    std::string ExpireEvent;  // up to 127 characters
    uint8_t Queued = 0;
    std::string Location;  // the name of the object the dialog belongs to, up to 50 characters
    uint8_t Priority = 0;
    uint8_t VoicePlaying = 0;
    float Time = 0;  // seconds left; 0 until known
    uint8_t Started = 0;
    // The text id of the speaker's role, shown after the name in the dialog window's title; empty for
    // the dialogs the scripts queue, whose definitions carry no role.
    std::string RoleTextId;
};

// What the dialogs ask of the game (none registered: no battle, no voice, no window).
class DialogHost {
public:
    virtual ~DialogHost() = default;
    // A tactical scene runs; it is paused; its time factor; its flag that lets dialog events reach
    // the mission script.
    virtual bool BattleRunning() { return false; }
    virtual bool BattlePaused() { return false; }
    virtual float BattleTimeFactor() { return 1.0f; }
    virtual bool DialogEventsReachMission() { return false; }
    // Plays the voice file on the voice channel (mode 2 for a distorted voice); false when none plays.
    virtual bool PlayVoice(const char* /*file*/, bool /*distorted*/) { return false; }
    virtual bool VoiceFinished() { return true; }
    virtual void StopVoice() { }
    // The play length of a sound file in seconds, or a negative value when it does not open.
    virtual float SoundLength(const char* /*file*/) { return -1.0f; }
    // The dialog window shows the dialog / is hidden.
    virtual void ShowDialog(const DialogInstance& /*dialog*/) { }
    virtual void HideDialog() { }
    // The name of the place where NPC npc stands ("" when it stands nowhere, in the universe or in the
    // story); distorted is set when that place is a ship whose battle state distorts its voice.
    virtual std::string NpcLocation(int32_t /*npc*/, bool& /*distorted*/) { return ""; }
    // The language number of the voice files.
    virtual uint32_t Language() { return 0; }
};

// The tutorial store's "TUTORIAL" block inside the DIALOGS section. The store lives with the screens
// above, which register it; without one an empty block is written and a saved one is passed over.
class DialogTutorialBlock {
public:
    virtual ~DialogTutorialBlock() = default;
    virtual void Write(OutFile& out, const char* indent) = 0;
    virtual void Read(InFile& in) = 0;
};

class cDialogManager {
public:
    cDialogManager() = default;
    cDialogManager(const cDialogManager&) = delete;
    cDialogManager& operator=(const cDialogManager&) = delete;

    // Reads one definition following the section keyword DIALOG: keywords until "END" or the end of
    // the file. A name already defined is "Duplicate dialog ID"; "link" without a definition read
    // before it is "No previous dialog to link"; any other keyword is "Invalid keyword".
    static void ReadDefinition(InFile& in);
    static DialogDef* FindDialog(const char* name);
    static size_t DefinitionCount();
    // Forgets every definition (a new start-up reads them again).
    static void ClearDefinitions();

    // ---- the queue ---------------------------------------------------------------------------------
    // Queues the definition and every one linked after it, for the object of that name (may be
    // empty); with priority the chain goes to the front of the pending list in chain order.
    void Enqueue(DialogDef* def, const char* objectName, bool priority);
    void Queue(std::unique_ptr<DialogInstance> instance);
    // Once per frame.
    void Update(float elapsed);
    void Start(DialogInstance* instance);
    void CloseCurrent();
    // The player chose option index of the running dialog: its event replaces the expire event.
    void ChooseOption(int32_t index);
    // Drops the pending dialogs of the object of that name (an empty name drops nothing).
    void RemoveForObject(const char* objectName);
    // Drops the pending dialogs of that definition name and starts the next pending one.
    void RemoveByName(const char* name);
    void ClearPending();
    void ClearAll();
    // The running dialog's definition when it has options; a running dialog without options is
    // closed and the answer is none.
    DialogDef* CurrentDialog();
    // Drops every instance, running, pending and played, without events or host calls (the
    // definitions they refer to are going).
    void ForgetAll();

    DialogInstance* Current() { return Running.get(); }
    const std::vector<std::unique_ptr<DialogInstance>>& PendingList() const { return Pending; }
    const std::vector<std::unique_ptr<DialogInstance>>& History(bool tactical) const
    {
        return tactical ? TactHistory : StratHistory;
    }
    float Gap = 0;  // seconds before the next pending dialog may start

    // The "DIALOGS" section of saved games. Write puts the section keyword and its blocks at indent;
    // Read follows the keyword: it closes the running dialog and appends what the section holds (a
    // dialog that was running goes to the front of the pending list). Bad content is an input error.
    void Write(OutFile& out, const char* indent) const;
    void Read(InFile& in);
    static void SetTutorialBlock(DialogTutorialBlock* block);

    static void SetHost(DialogHost* host);
    static DialogHost& Host();

private:
    std::unique_ptr<DialogInstance> Running;
    std::vector<std::unique_ptr<DialogInstance>> Pending;
    std::vector<std::unique_ptr<DialogInstance>> TactHistory, StratHistory;
};

// The mission dialogs of the game (the game state's).
extern cDialogManager MissionDialogs;
