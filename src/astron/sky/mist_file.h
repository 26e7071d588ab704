#pragma once
// Mist streams in titled, scrambled files: the star systems' backgrounds (".bg", title "SYSTEMBG").
class AMist;

enum class MistFileResult {
    Missing,  // the file does not open (or does not begin with the title): no clouds, no failure
    Read,  // the mist holds the stream's clouds
    Bad,  // the stream after the title does not read: the mist is left empty
};

// Opens the file through the data packs (scrambled, uncompressed, beginning with the title) and reads
// the mist stream that fills the rest of it into the mist.
MistFileResult ReadMistFile(const char* name, const char* title, AMist& mist);
