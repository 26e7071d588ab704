#pragma once
// The subtitle script of a video: a text file of entries, each a time code "hh:mm:ss:ff" (hours,
// minutes, seconds and frames at the video's frame rate) followed by either the keyword "text" and a
// localized text, or the keyword "clear" (keywords without regard to case). Entries keep the file's
// order and are followed by a closing entry that never comes (time FLT_MAX, no text).
#include <cfloat>
#include <string>
#include <vector>

class InFile;

struct SubtitleEntry {
    float Time = 0;  // seconds from the start of the video
    bool HasText = false;  // false for "clear" and the closing entry
    std::string Text;
};

// The longest subtitle text kept (longer texts are cut) and the most lines one text shows.
inline constexpr size_t SubtitleTextMax = 999;
inline constexpr int SubtitleLinesMax = 9;
inline constexpr float SubtitleNever = FLT_MAX;

// Reads the script from an open file at the given frame rate (above 0). On an input error (a bad
// keyword, a missing text) the entries are dropped, *error (when given) holds the report that names the
// file and line, and the result is false; the program goes on.
bool ReadSubtitles(InFile& file, double framesPerSecond, std::vector<SubtitleEntry>& entries,
                   std::string* error = nullptr);

// The seconds of a time code at a frame rate: seconds + frames / rate.
float TimecodeSeconds(const char* timecode, double framesPerSecond);

// The lines of a text: split at every run of carriage returns and line feeds (empty lines vanish),
// at most SubtitleLinesMax of them.
std::vector<std::string> SubtitleLines(const std::string& text);
