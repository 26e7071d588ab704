#pragma once
// Ending the program during its start. The start reads the whole data set, and a large modification
// makes it long; a player who ends the program then (SIGTERM, SIGINT: the session ending, Ctrl+C, a
// service manager's stop; or closing the window) expects it to end at once, not after the start.
//
// While a StartStopGuard stands, SIGTERM and SIGINT end the process at once, by the signal's own
// default action; closing the window (StopStart) ends it at once with exit code 0. Only a file being
// written (BeginFileWrite: a temporary file that is then renamed into place) holds the end back, until the
// last such write is in place or given up: no file is left half written. Before and after the guard
// the handlers that stood before it act (SDL's, which make the signal a close request that the running
// game handles like its close box).
namespace platform {

class StartStopGuard {
public:
    // Installs the start's handlers of SIGTERM and SIGINT.
    StartStopGuard();
    // Puts the previous handlers back where no one replaced the start's meanwhile; a signal that is
    // still held back by a write goes to them.
    ~StartStopGuard();
    // Whether a guard stands.
    static bool Standing();
    StartStopGuard(const StartStopGuard&) = delete;
    StartStopGuard& operator=(const StartStopGuard&) = delete;
};

// Ends the process with exit code 0 as soon as no file is being written (at once when none is).
void StopStart();

// A file being written, from the making of its temporary file until that is renamed into place or
// removed: while one is, the end of the start waits for it. Every Begin has its End.
void BeginFileWrite();
void EndFileWrite();

}  // namespace platform
