// Failure reports: fatal errors, assertions, failed result codes, and the shared log-and-box step.
#include "basic/core/failure.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "basic/core/log.h"

namespace {

char g_appName[256] = "ulvax";
std::atomic<platform::WindowHandle> g_window{nullptr};
std::mutex g_appNameMutex;
std::atomic<bool> g_aborts{false};

// The file name and the extension, as the reports show them ("%s%s").
void SplitName(const char* path, std::string& name, std::string& ext)
{
    std::string file = SourceFileName(path);
    // Splits at the last dot, which stays with the extension so that the two parts join back
    // unchanged: "a.b.cpp" gives "a.b" and ".cpp".
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        name = file;
        ext.clear();
    } else {
        name = file.substr(0, dot);
        ext = file.substr(dot);
    }
}

[[noreturn]] void EndProgram()
{
    // _Exit need not flush open streams, so they are flushed here. It also skips exit handlers and
    // static destructors, which could otherwise run while other threads still use what they
    // destroy.
    std::fflush(nullptr);
    if (g_aborts.load())
        std::abort();
    std::_Exit(FailureExitCode);
}

}  // namespace

void SetFailureAborts(bool on) { g_aborts = on; }

void SetReportApp(const char* appName)
{
    std::lock_guard<std::mutex> lock(g_appNameMutex);
    std::snprintf(g_appName, sizeof g_appName, "%s", appName ? appName : "");
}

void SetReportWindow(platform::WindowHandle mainWindow) { g_window = mainWindow; }

const char* ReportAppName() { return g_appName; }

const char* SourceFileName(const char* sourcePath)
{
    if (!sourcePath)
        return "";
    const char* name = sourcePath;
    for (const char* p = sourcePath; *p; ++p) {
        // Each separator moves the start along, so the last one wins; a path that ends in a
        // separator gives an empty name.
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

void FormatReportCaption(char* out, int size, const char* suffix)
{
    if (!out || size <= 0)
        return;
    std::snprintf(out, static_cast<size_t>(size), "%s %s", g_appName, suffix ? suffix : "");
    // toupper is undefined for negative values, which a plain char beyond ASCII can hold, hence
    // the cast through unsigned char.
    for (char* p = out; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

void ReportFailure(const char* logTitle, const char* caption, const char* text, bool taskModal)
{
    // One report per process: a second thread reporting at the same time waits here until the
    // process ends; a report raised while this thread reports (out of memory in the box) only
    // reaches stderr.
    static std::recursive_mutex reportMutex;
    static thread_local bool reporting = false;
    if (reporting) {
        std::fprintf(stderr, "%s\n%s\n", caption ? caption : "", text ? text : "");
        EndProgram();
    }
    // The lock is never released: EndProgram does not return, so no second thread gets to show a
    // box.
    reportMutex.lock();
    reporting = true;

    // WriteLine drops a line when the log is disabled or the indent is negative, so both are set
    // for these three lines and then put back.
    const bool savedEnabled = LogEnabled;
    const int32_t savedIndent = LogIndent;
    LogEnabled = true;
    LogIndent = 0;
    LogPrint("%s", logTitle ? logTitle : "");
    LogPrint("%s", text ? text : "");
    LogPrint("*****\n");
    LogEnabled = savedEnabled;
    LogIndent = savedIndent;

    static char boxText[FatalTextSize];
    // Leaves room for the hint's 20 characters: the text is cut to 9983, and with the hint and the
    // closing zero fills exactly 10004 bytes. Without this a long text would push the hint out.
    std::snprintf(boxText, sizeof boxText - (sizeof QuitHint - 1), "%s", text ? text : "");
    std::strncat(boxText, QuitHint, sizeof boxText - std::strlen(boxText) - 1);

    platform::BoxStyle style;
    style.buttons = platform::BoxButtons::Ok;
    style.icon = platform::BoxIcon::Stop;
    style.defaultAnswer = platform::BoxOk;
    style.taskModal = taskModal;
    style.foreground = true;
    style.programEnds = true;
    try {
        platform::ShowMessageBox(g_window.load(), caption ? caption : "", boxText, style);
    } catch (...) {
        // An exception must not leave this function, since callers rely on its not returning; the
        // report goes to stderr instead.
        std::fprintf(stderr, "%s\n%s\n", caption ? caption : "", boxText);
    }
    // Whatever the box did (shown, failed, closed), the program cannot go on.
    EndProgram();
}

void FatalError(const char* text)
{
    char caption[300];
    FormatReportCaption(caption, sizeof caption, "error");
    ReportFailure("\n***** ERROR", caption, text, true);
}

void FatalErrorF(const char* format, ...)
{
    // One buffer per thread, because formatting happens before ReportFailure takes its lock. Its
    // size is the room that ReportFailure leaves for the text, so nothing more is cut there.
    static thread_local char text[FatalTextSize - (sizeof QuitHint - 1)];
    va_list args;
    va_start(args, format);
    // (No format formats to nothing.)
    if (format)
        std::vsnprintf(text, sizeof text, format, args);
    else
        text[0] = 0;
    va_end(args);
    FatalError(text);
}

void AssertFailed(const char* expression, const char* sourcePath, unsigned line)
{
    std::string name, ext;
    SplitName(sourcePath, name, ext);
    FatalErrorF("Assertion failed.\n\nFile: %s%s\nLine: %u\n\nExpression: %s", name.c_str(), ext.c_str(), line,
                expression ? expression : "");
}

int DXCheck(result::Code code, const char* expression, const char* sourcePath, unsigned line)
{
    // Positive codes count as success too and also give 0, so the caller cannot tell them from a
    // zero code.
    if (code >= 0)
        return 0;
    std::string name, ext;
    SplitName(sourcePath, name, ext);
    FatalErrorF("DirectX operation failed.\n\nFile: %s%s\nLine: %u\n\nExpression: %s\n\nCode: %s\nDescription: %s",
                name.c_str(), ext.c_str(), line, expression ? expression : "", result::Name(code),
                result::Description(code));
}
