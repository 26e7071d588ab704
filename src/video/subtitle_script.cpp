/*
 * Turns a subtitle script into timed entries and splits a subtitle's text into display lines.
 * ReadSubtitles loops over time code and keyword pairs while a temporary handler turns input
 * errors into exceptions, which it catches itself, so callers see only a false result and a
 * message.
 */
#include "video/subtitle_script.h"

#include <stdexcept>

#include "basic/core/dates.h"
#include "basic/core/read_failure.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"

namespace {

// Input errors in a subtitle script end the reading, not the program: while the script is read the
// input-error report is turned into this exception.
struct SubtitleInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowSubtitleError(const InFile&, const std::string& text) { throw SubtitleInputError(text); }

// Restores the previous handler on a normal exit and also when an exception unwinds the scope.
class ScopedInputErrorHandler {
public:
    explicit ScopedInputErrorHandler(InputErrorHandler handler) : Previous(SetInputErrorHandler(handler)) { }
    ~ScopedInputErrorHandler() { SetInputErrorHandler(Previous); }

private:
    InputErrorHandler Previous;
};

}  // namespace

float TimecodeSeconds(const char* timecode, double framesPerSecond)
{
    // Rate 0 leaves only the frame field, and rate 1 adds it to the whole seconds. For
    // "00:01:02:12" at 24 frames per second: 12, then 74 - 12 = 62, giving 62.5.
    const int64_t frames = ParseTimecode(timecode, 0);
    const int64_t seconds = ParseTimecode(timecode, 1) - frames;
    return float(double(seconds) + double(frames) / framesPerSecond);
}

bool ReadSubtitles(InFile& file, double framesPerSecond, std::vector<SubtitleEntry>& entries, std::string* error)
{
    entries.clear();
    if (error)
        error->clear();
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(framesPerSecond > 0))
        return ReadFailure(error, "The video has no frame rate");
    try {
        ScopedInputErrorHandler handler(ThrowSubtitleError);
        for (;;) {
            char timecode[64];
            // The end of the file finishes the script normally only here, between entries.
            if (file.ScanToken(timecode, sizeof timecode, true) == TokenEnd)
                break;
            SubtitleEntry entry;
            entry.Time = TimecodeSeconds(timecode, framesPerSecond);
            char keyword[TokenBufferSize];
            file.ReadIdent(keyword, sizeof keyword);
            if (StrICmp(keyword, "text") == 0) {
                char text[SubtitleTextMax + 1];
                file.ReadLocalized(text, sizeof text);
                entry.HasText = true;
                entry.Text = text;
            } else if (StrICmp(keyword, "clear") != 0) {
                file.InputError("Invalid keyword");
            }
            entries.push_back(std::move(entry));
        }
    } catch (const SubtitleInputError& e) {
        // Entries read before the error go too, and no closing entry is added.
        entries.clear();
        return ReadFailure(error, "%s", e.what());
    }
    // Even an empty script therefore yields one entry.
    SubtitleEntry closing;
    closing.Time = SubtitleNever;
    entries.push_back(closing);
    return true;
}

std::vector<std::string> SubtitleLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i <= text.size(); ++i) {
        // A line feed is assumed past the end, so the last line is stored without needing a break
        // of its own. "a\r\n\r\nb" gives "a" and "b".
        const char c = i < text.size() ? text[i] : '\n';
        if (c == '\r' || c == '\n') {
            if (!line.empty()) {
                // Tested only when another non-empty line is complete, so trailing breaks after
                // the ninth line do no harm.
                if (int(lines.size()) == SubtitleLinesMax)
                    break;
                lines.push_back(line);
            }
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}
