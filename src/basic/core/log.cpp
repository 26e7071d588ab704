// The log file: LogPrint appends one line per call and closes the file again.
#include "basic/core/log.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "basic/core/peer_log.h"

char LogPath[LogPathSize] = "";
bool LogEnabled = false;
int32_t LogIndent = 0;

namespace {
std::mutex g_logMutex;
constexpr int LogLineSize = 10000;
constexpr int32_t MaxIndentLevels = 64;  // a runaway level never floods the file with spaces
}  // namespace

void LogSetPath(const char* path)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::snprintf(LogPath, sizeof LogPath, "%s", path ? path : "");
}

namespace {

// A count rather than a flag, so that scopes can nest; being per thread, a scope affects only the
// lines of the thread that opened it.
thread_local int PeerScopeDepth = 0;

// The budget of peers' lines: a bucket of LogPeerBurst lines refilled at LogPeerPerSecond.
struct PeerLineBudget {
    std::mutex Lock;
    double Left = LogPeerBurst;
    std::chrono::steady_clock::time_point Stamp = std::chrono::steady_clock::now();
    uint64_t Pending = 0;  // left out since the last line that passed
    uint64_t Total = 0;  // left out in all
};

PeerLineBudget& PeerLines()
{
    // Built on first use, which the language makes thread-safe, so the budget is ready even for a
    // line logged during static initialisation.
    static PeerLineBudget budget;
    return budget;
}

void WriteLine(const char* format, va_list args)
{
    // An empty path, a disabled log or a negative indent each silence the log, and also the
    // deletion below.
    if (!LogPath[0] || !LogEnabled || LogIndent < 0)
        return;
    std::lock_guard<std::mutex> lock(g_logMutex);
    // A null format deletes the log file; the next line creates it afresh, as append mode does.
    if (!format) {
        std::remove(LogPath);
        return;
    }
    char line[LogLineSize];
    std::vsnprintf(line, sizeof line, format, args);  // cut at the buffer, never past it
    FILE* file = std::fopen(LogPath, "a");
    if (!file)
        return;
    const int32_t levels = LogIndent < MaxIndentLevels ? LogIndent : MaxIndentLevels;
    for (int32_t i = 0; i < levels; ++i)
        std::fputs("    ", file);
    std::fputs(line, file);
    std::fputc('\n', file);
    std::fclose(file);
}

void WriteOmitted(uint64_t omitted)
{
    if (omitted == 0)
        return;
    // Goes past the budget on purpose: through LogPrint the note would be charged as a peer's line
    // itself and could be left out.
    LogPrintPassed("(%llu lines caused by peers were left out)", static_cast<unsigned long long>(omitted));
}

}  // namespace

LogPeerScope::LogPeerScope() { ++PeerScopeDepth; }
LogPeerScope::~LogPeerScope() { --PeerScopeDepth; }

bool LogPeerLinePasses(uint64_t& omitted)
{
    omitted = 0;
    if (PeerScopeDepth <= 0)
        return true;
    PeerLineBudget& b = PeerLines();
    std::lock_guard<std::mutex> hold(b.Lock);
    const auto now = std::chrono::steady_clock::now();
    // Adds the time passed times the rate, capped at the burst. At a rate of 10 a second, for
    // example, half a second would add 5 lines.
    b.Left = std::min(LogPeerBurst, b.Left + std::chrono::duration<double>(now - b.Stamp).count() * LogPeerPerSecond);
    b.Stamp = now;
    // A line costs one whole unit. A refusal keeps the fraction in Left, so frequent attempts do
    // not delay the refill.
    if (b.Left < 1.0) {
        ++b.Pending;
        ++b.Total;
        return false;
    }
    b.Left -= 1.0;
    // The count goes out with the line that passes and starts again from zero, so each omitted
    // line is announced once; Total keeps growing.
    omitted = b.Pending;
    b.Pending = 0;
    return true;
}

uint64_t LogPeerLinesOmitted()
{
    PeerLineBudget& b = PeerLines();
    std::lock_guard<std::mutex> hold(b.Lock);
    return b.Total;
}

void LogPeerBudgetRefill()
{
    PeerLineBudget& b = PeerLines();
    std::lock_guard<std::mutex> hold(b.Lock);
    b.Left = LogPeerBurst;
    b.Pending = 0;
}

void LogPrintPassed(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLine(format, args);
    va_end(args);
}

void LogPrint(const char* format, ...)
{
    // A null format skips the budget, so a request to delete the log is never refused as a peer's
    // line.
    if (format && PeerScopeDepth > 0) {
        uint64_t omitted = 0;
        if (!LogPeerLinePasses(omitted))
            return;
        // Written before the line itself, so the note stands where the gap is.
        WriteOmitted(omitted);
    }
    va_list args;
    va_start(args, format);
    WriteLine(format, args);
    va_end(args);
}
