// The log file: LogPrint appends one line per call and closes the file again.
#include "basic/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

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

void LogPrint(const char* format, ...)
{
    if (!LogPath[0] || !LogEnabled || LogIndent < 0)
        return;
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!format) {
        std::remove(LogPath);
        return;
    }
    char line[LogLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);  // cut at the buffer, never past it
    va_end(args);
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
