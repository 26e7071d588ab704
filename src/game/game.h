#pragma once
// The game object: the program's single application object. It fills in the application base's
// virtual operations: its start-up builds the game's services and chooses the start mode from the
// command line; its frame update ends the program once a quit was asked for.
#include <cstdint>
#include <string>

#include "basic/app/dapplication.h"
#include "game/start_command.h"

class ABriefing;
class ASystemScene;
class UEntity;
class BinkPlayer;
class BMovie;
class cScriptObject;
class EngineFx;
class GLoadingAnimation;
class SIntro;
class TextPrinter;

class Game : public DApplication {
public:
    Game();
    ~Game() override;

    using DApplication::Init;  // the base's start-up, which calls the game's (OnInit) last

    // The game's start-up: folders, cursor, text printers, named constants, default colours, the
    // start mode; ends by making the application active. False makes the base's start-up fail.
    bool Init();
    // The start mode chosen by the command line; false fails the start-up ("guitest").
    bool StartMode();

    // The virtual operations of the application base that the game fills in so far; the others
    // keep the base's behaviour until the game's screens and game state exist.
    void Quit() override;
    bool OnInit() override { return Init(); }
    // Frees the text printers, the engine's definitions, the AI scripts and every remaining typed value.
    void Done() override;
    // Updates the printers, deletes the scripts marked for deletion and collects unreferenced typed
    // values.
    void Update(float step) override;
    // The first text printer while input is not blocked, then the second (statistics) printer.
    void RenderOverlay() override;
    // While the device is lost in single play the game's sounds and music are paused and the video
    // being played is muted; all of it comes back after the reset. A network game keeps running as
    // it is.
    void OnDeviceLost() override;
    void OnDeviceReset() override;
    // Keeps a shown loading animation moving (loaders call it after each item): draws its next
    // picture while it is active.
    void DrawScreen() override;
    // Shows the loading picture at once: one frame is drawn (the complete frame with full, else an
    // empty one) with the picture on top and presented; the animation becomes active until the next
    // frame update, its draw count starts again and the frame timer restarts, so that the long
    // operation that follows does not make one long frame step.
    void ShowLoading(bool full) override;
    // The 3-D pass: the intro or the movie while it plays.
    void RenderScene() override;
    // Escape while the intro plays makes the frames skip to its end (once) and pauses the sounds;
    // while a movie plays it asks the movie to skip.
    bool OnWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

    // Builds the engine intro and plays it from the next frame on; false when it cannot be built
    // (the game then goes on without it).
    bool StartIntro();
    // After a skipped scene has ended: frames are drawn again and the paused sounds resume.
    void EndSkipping();
    // Starts the in-engine movie of that name (see game_movie.cpp): the sounds pause and the music
    // fades out while it plays. When it ends, the event endEvent (none when empty) is raised in the
    // script of the caller, if that object still exists. False, with a log line, when the movie
    // cannot be played or another movie plays; the game goes on.
    bool PlayMovie(const char* name, cScriptObject* caller, const char* endEvent);
    // Ends the movie; with notify its end event is raised.
    void StopMovie(bool notify);

    // Ends a running briefing, then starts the named one with its clock running; the event (when
    // named) is raised in the script attached to the notified object once the briefing ends by
    // itself or by Escape, if that object still lives then. False when the briefing cannot be built.
    bool StartBriefing(const char* name, cScriptObject* notify, const char* eventName);
    // Ends the running briefing (its event raised when notify), then ignores input for 3 frames.
    void EndBriefing(bool notify);
    // A key pressed while a briefing plays: Escape ends it, Space pauses or resumes it.
    bool BriefingKey(uint32_t key);
    // Makes the object (a star system, the gate-network hub, or a location inside a system) the place
    // the strategic view shows: a new star-system view of its system, kept unless it shows that
    // system already. None when the object lies in no system or the view cannot be built.
    ASystemScene* PutCameraInto(UEntity* object);

    char SaveRoot[AppPathSize] = {};  // where profiles and saved games live, ends in "\"
    char ProfileFolder[AppPathSize] = {};
    char RelProfileFolder[AppPathSize] = {};
    bool Initialized = false;
    int32_t InputBlock = 0;  // frames for which window messages are ignored
    StartCommand Start;  // the command line as start-up read it
    BinkPlayer* Video = nullptr;  // the video being played, if any (not owned)
    TextPrinter* Printer = nullptr;  // the game's texts (font "fonts\ocr")
    TextPrinter* StatsPrinter = nullptr;  // the statistics line (font "fonts\ocr")
    EngineFx* Fx = nullptr;  // the engine's effect, sound and music definitions (owned)
    SIntro* Intro = nullptr;  // the intro while it plays
    BMovie* Movie = nullptr;  // the in-engine movie while it plays
    uint32_t MovieNotifyId = 0;  // the script object that hears the movie's end, or 0
    std::string MovieNotifyEvent;
    int32_t MovieSavedMusic = 0;  // the music that plays again after the movie
    GLoadingAnimation* Loading = nullptr;  // the loading picture (owned)
    ABriefing* Briefing = nullptr;  // the briefing while it plays
    ASystemScene* SystemView = nullptr;  // the star-system view shown under a briefing (owned)
    uint32_t BriefingNotify = 0;  // the script ID of the object told when the briefing ends
    std::string BriefingEvent;  // and the event raised in it
    bool BriefingSkipped = false;  // the player ended the briefing with Escape
};

// Registers the game's briefing functions "uPlayBriefing" and "uStopBriefing" (once).
void RegisterBriefingFunctions();

// The game object, set at the start of its start-up.
extern Game* TheGame;
