#pragma once
// Failure reports: a failure the program cannot continue from is reported once, in the log file and in
// a message box (stderr when headless), and the program ends with exit code 3. Entry points:
// FatalErrorF (a formatted text), AssertFailed (ULVAX_ASSERT), DXCheck (DXCHECK, a failed result code),
// and ReportFailure, the shared log-and-box step that InFile::InputError also ends in.
// None of them returns when it reports; any thread may call them.
#include <cstdint>

#include "platform/system/message_box.h"
#include "platform/system/result_codes.h"

inline constexpr int FatalTextSize = 10004;  // the fatal text, including the quit hint
inline constexpr int InputDescriptionSize = 1004;
inline constexpr char QuitHint[] = "\n\n(Press OK to quit)";
inline constexpr int FailureExitCode = 3;

// Start-up registers the program name (for the captions "%s error" and "%s input error", upper case)
// and the main window that owns the boxes. Before that the name is "ulvax" and no window owns them.
void SetReportApp(const char* appName);
void SetReportWindow(platform::WindowHandle mainWindow);
const char* ReportAppName();

// Formats the text (cut to FatalTextSize with the quit hint) and reports it with FatalError.
[[noreturn]] void FatalErrorF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The common report: logs "\n***** ERROR", the text, "*****\n" at level 0 and shows the text with the
// quit hint in a task-modal stop box captioned "<APPNAME> ERROR", then exits with code 3.
[[noreturn]] void FatalError(const char* text);
// "Assertion failed.\n\nFile: <name.ext>\nLine: <line>\n\nExpression: <expression>".
[[noreturn]] void AssertFailed(const char* expression, const char* sourcePath, unsigned line);
// Returns 0 when the code is not negative; otherwise reports "DirectX operation failed. ..." with the
// code's name and description (result_codes.h) and does not return.
int DXCheck(result::Code code, const char* expression, const char* sourcePath, unsigned line);

// The shared log-and-box step. logTitle is the first log line ("\n***** ERROR" or "\n***** INPUT ERROR");
// caption is the full caption (already upper case); text is the report without the quit hint. Logs the
// three lines at level 0 (LogEnabled forced on for them), appends the quit hint, shows a stop box set to
// the foreground (task-modal when asked) and ends the process with exit code 3, whatever the box did.
[[noreturn]] void ReportFailure(const char* logTitle, const char* caption, const char* text, bool taskModal);

// "<APPNAME> ERROR" / "<APPNAME> INPUT ERROR" style captions: format "%s <suffix>" with the registered
// name and convert to upper case, cut to the buffer.
void FormatReportCaption(char* out, int size, const char* suffix);

// With the flag set, a report ends the process with abort() instead of exit code 3, after logging and
// showing it as always: a fuzzing run sees the abort as a crash and keeps the input that led to it
// (it does not see a plain exit). The fuzz programs set it at start-up.
void SetFailureAborts(bool on);

// The file name with its extension, without folders ('/' or '\\' separated).
const char* SourceFileName(const char* sourcePath);

#define DXCHECK(call) DXCheck((call), #call, __FILE__, __LINE__)
#define ULVAX_ASSERT(expression) ((expression) ? static_cast<void>(0) : AssertFailed(#expression, __FILE__, __LINE__))
