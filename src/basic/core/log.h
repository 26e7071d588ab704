#pragma once
// The log file beside the program: it receives the failure reports and the few lines loaders write.
// Every line is appended and the file closed again, so nothing is lost when the program ends abruptly.
#include <cstdint>

inline constexpr int LogPathSize = 260;

extern char LogPath[LogPathSize];  // AppFolder + AppName + ".log"; empty until start-up sets it
extern bool LogEnabled;  // false until start-up enables the log
extern int32_t LogIndent;  // four spaces per level before each line; negative: no logging

// Sets LogPath (cut to its buffer). Start-up calls it; tests may too.
void LogSetPath(const char* path);

// With a format: appends one formatted line (at most 10,000 bytes, cut beyond) to the log file.
// With none (nullptr): deletes the log file. Does nothing while LogPath is empty, LogEnabled is false
// or LogIndent is negative. A file that cannot be opened is skipped silently. Any thread may call it.
void LogPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Raises LogIndent for the lifetime of the object (loaders of nested content).
struct LogIndentScope {
    LogIndentScope() { ++LogIndent; }
    ~LogIndentScope() { --LogIndent; }
    LogIndentScope(const LogIndentScope&) = delete;
    LogIndentScope& operator=(const LogIndentScope&) = delete;
};
