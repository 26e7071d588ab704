#pragma once
// GDedicatedDialog: the dedicated server's control window. This system has no window for it: it is a
// terminal interface that writes the server's state line, its games and its players to standard
// output (and the log) whenever the server refreshes them, and takes commands from standard input,
// one per line: "launch <game>", "stop", "kick <player>", "ban <player>" (a name or "#slot"),
// "say <text>", "players", "help", "quit". A name that several players hold (in any case) acts on
// none of them: the terminal lists them with their slots and identifiers, to be named by slot. Every
// line is written with its control characters made visible: player names and texts come from peers.
// Lines are written only when they changed, and the player list at most once every
// PlayerListInterval seconds (the list as it stands then), so that a server that refreshes often
// does not flood the terminal: the joins and leaves themselves have lines of their own (NetReportFrom).
// The window's lines are the server's own and pass no budget of peers' lines.
#include <functional>
#include <string>
#include <vector>

class GServer;

class GDedicatedDialog {
public:
    // Makes this the control window (the server's refreshes reach it); "State: Starting up server ...".
    bool Create();
    void Destroy();
    // The games of the server's list, one "%s / %s [%s]" line each (name, type, the file name that
    // "launch" takes); then state and players.
    void FillGameList();
    // Launches the game of the list with that name (the file name without extension or the game's own
    // name, any case): its saved settings, "State: Launching game ..." and the server's launch; a
    // failure is reported on the terminal. False when no game has the name or the launch failed.
    bool Launch(const char* name);
    // The state line for the server's game state (idle, running, finished). A change into the
    // finished state starts the relaunch countdown (Multiplay_HostGameRelaunchPeriod seconds; 0 never
    // relaunches); every other change stops it.
    void SetState();
    // One line per player: "%u %s %s #%d" by team (number, name, voice mark, slot), then
    // "- %s %s #%d" without one; kept in PlayerLines at once, written when they changed (at most once
    // every PlayerListInterval seconds: a later change is written when the interval is over).
    void UpdatePlayers();
    // The player lines as they stand ("players").
    void WritePlayers();
    // A line of the server's own on the terminal and in the log (a signal's end of the program).
    void Print(const std::string& line) { Write(line); }
    // Every frame: writes a player list that waited for its interval, counts the relaunch down (at 0 the game launched last is launched again) and runs
    // the command lines that arrived on the input (standard input unless set).
    void Update(float step);
    // Runs one command line; false when it is not a command or the command failed (said on the
    // terminal).
    bool Command(const std::string& line);
    // "stop": a running game ends with its results to every player ("State: Ending game ..."); a
    // finished one is cleared and the server is idle again ("State: Aborting game ..."); false when
    // there is no game.
    bool Abort();

    // Where command lines come from (-1: none, for example once the input has ended).
    int InputFd = 0;
    // The game's quit operation ("quit").
    std::function<void()> Quit;

    // What was written last (tests).
    std::string StateLine;
    std::vector<std::string> PlayerLines;
    std::vector<std::string> GameLines;
    // Seconds until a finished game is relaunched (0: none), and the game launched last.
    float RelaunchCountdown = 0.0f;
    std::string LastGame;
    static constexpr float PlayerListInterval = 5.0f;

private:
    void Write(const std::string& line);
    std::string Pending;  // input after the last complete line
    float SinceList = PlayerListInterval;  // seconds since the player list was written
    bool ListPending = false;  // PlayerLines changed since they were written
};

// The control window of the dedicated server, or none.
extern GDedicatedDialog* DedicatedDialog;
