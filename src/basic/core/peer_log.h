#pragma once
// The budget of log lines that peers cause.
#include <cstdint>

// Lines a peer causes (a client's or a server's message refused, a connection turned away) pass a
// budget, so that a peer who repeats what causes them cannot fill the disk: while a LogPeerScope is
// held on a thread, LogPrint (basic/core/log.h) writes at most LogPeerBurst lines at once and LogPeerPerSecond lines a
// second after that; the count of the lines left out goes into the log with the next line that
// passes. The budget is one for the whole program.
inline constexpr double LogPeerBurst = 50.0;
inline constexpr double LogPeerPerSecond = 2.0;
struct LogPeerScope {
    LogPeerScope();
    ~LogPeerScope();
    LogPeerScope(const LogPeerScope&) = delete;
    LogPeerScope& operator=(const LogPeerScope&) = delete;
};
// Whether a line written now on this thread passes: always outside a LogPeerScope, inside it while
// the budget allows; omitted receives the count of the lines left out since the last that passed.
// LogPrint asks it; a writer of another output that goes with the log (the dedicated server's
// terminal) asks once per line and then writes both with LogPrintPassed.
bool LogPeerLinePasses(uint64_t& omitted);
// LogPrint for a line that has passed LogPeerLinePasses already.
void LogPrintPassed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The lines left out so far by the budget of peers' lines, and a budget made whole again (tests).
uint64_t LogPeerLinesOmitted();
void LogPeerBudgetRefill();
