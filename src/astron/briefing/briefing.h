#pragma once
// ABriefing: the mission briefing player. It reads a briefing file ("universe\story\briefings\NAME.brief"),
// keeps the clock of its timeline (running or paused, seekable), updates the timeline items and the
// tracks that move fleets by date every frame, and draws the items, an animated noise layer and a
// scan-line layer over the star-system view it plays on.
//
// A briefing file that does not parse, or names a system, object, location or label that does not
// exist, does not end the program: the reading stops, the reason is logged, and the briefing is left
// without items, so it finishes at once and the game goes on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "astron/briefing/brief_item.h"

class ASystemScene;
class ABriefingTrack;
class DSpace;
class DTexture;
class InFile;
class SoundTable;
class TextPrinter;
class UEntity;

// What the briefing needs of the game flow that shows it. The game installs its implementation
// (BriefingHost::Current); without one the briefing plays on no system view.
class BriefingHost {
public:
    virtual ~BriefingHost() = default;
    // Draws the loading screen at once.
    virtual void ShowLoading() { }
    // The game state's current scene when it is a star-system view, else none.
    virtual ASystemScene* CurrentScene() { return nullptr; }
    // The briefing the game flow updates and draws (none clears it).
    virtual void SetCurrentBriefing(ABriefing*) { }
    // True while the game shows the system view (after a briefing, or during one).
    virtual bool ShowsSystemView() { return false; }
    // Puts the strategic view into the star system and returns its new system view (or none).
    virtual ASystemScene* PutCameraInto(UEntity*) { return nullptr; }
    // The engine's sound table, or none without sound.
    virtual SoundTable* Sounds() { return nullptr; }
    // Starts a mission of the universe's story (not forced, without its movie).
    virtual void StartMission(int32_t, int32_t) { }

    static BriefingHost* Current;
};

// A fleet's or probe's moves by date: one "TIMELINE" block of the briefing file.
class ABriefingTrack {
public:
    struct Entry {
        float EntryDate = 0;
        int32_t EntryKind = 0;  // 0 Put, 1 Travel
        SObject* EntryNode = nullptr;  // the location's node in the system view
        UEntity* EntryLocation = nullptr;  // the location itself
        float EntryDuration = 0;  // Travel only
    };

    ABriefingTrack(ABriefing* briefing, UEntity* object);
    // Places the object at its location and travel for the briefing's date.
    void Update();

    ASystemScene* MapScene = nullptr;
    ABriefing* Briefing = nullptr;
    UEntity* TrackObject = nullptr;
    UEntity* HomeLocation = nullptr;
    std::vector<Entry> TrackEntries;
};

class ABriefing {
public:
    static constexpr size_t FileNameSize = 260;  // 259 characters and the terminator
    static constexpr size_t NameMax = 63;  // the longest briefing name

    ABriefing() = default;
    ~ABriefing();
    ABriefing(const ABriefing&) = delete;
    ABriefing& operator=(const ABriefing&) = delete;

    // Binds the briefing to the device and the game's current system view, makes it the current
    // briefing, loads its textures and printer and reads the file of that name. False only when the
    // noise texture cannot be made.
    bool Init(const char* name);
    // Reads the file again and restarts at the beginning.
    void Reload();
    // Reads the file's top-level keywords (the items and tracks are appended). Bad input ends the
    // reading with the reason in *error: false.
    bool Load(InFile& file, std::string* error);
    // Start and end of every item, and EndTime.
    void ComputeTimes();
    // Sets the clock and brings the view to the state of that time.
    void Seek(float time);
    void Update(float dt);
    void Render();
    // Puts every item into its final state, frees everything and clears the current briefing.
    void Done();

    // The label item of that name (without regard to case), or none.
    ALabelItem* FindLabel(const char* name) const;
    // The system-view node of the location named next in the file (a quoted name); none for an empty
    // name. A universe object that is not a location is the input error "Location not found".
    SObject* FindLocation(InFile& file, UEntity** location = nullptr);
    // Deletes every track and every item.
    void Clear();

    DSpace* Space = nullptr;
    ASystemScene* MapScene = nullptr;
    char FileName[FileNameSize] = {};
    DTexture* Lace = nullptr;
    DTexture* TexNoise = nullptr;
    TextPrinter* Printer = nullptr;
    std::vector<std::unique_ptr<ABriefingTrack>> ObjectTracks;
    std::vector<ATimelineItem*> Items;  // owned; an item unlinks itself when deleted
    int32_t ItemCount = 0;
    bool ClockRunning = false;
    float Clock = 0;
    float EndTime = 0;
    bool Finished = false;
    float Date = 0;
    float DateMax = 0;
    std::string LoadError;  // why the last reading stopped, empty when it read through

private:
    bool VoicePaused = false;  // the speech was playing when the clock was paused

    void ReadTimeline(InFile& file);
    void ReadSystem(InFile& file);
    void DrawLayers();
};

// Formats "universe\story\briefings\NAME.brief" into the buffer. False (and the buffer empty) for a
// name that is empty, longer than NameMax, or carries a path separator or "..".
bool BriefingFileName(const char* name, char (&fileName)[ABriefing::FileNameSize]);
