#pragma once
// The game's command line: "dedicated" anywhere selects the dedicated server; otherwise any number
// of leading "/c " (run the rest as a console command) and "/s " (start a frame capture) prefixes,
// compared without regard to case, then one start word up to the first double quote. For the
// dedicated server the start word is the word after "dedicated": the game it launches (up to 64
// characters).
#include <string>

enum class StartKind {
    Dedicated,  // the dedicated server
    Normal,  // no start word
    Console,  // a console command (the "/c " prefix)
    Intro,  // "intro"
    Starmap,  // "starmap"
    GuiTest,  // "guitest": start-up fails
    Movie,  // a word ending in ".bbx": the in-engine movie named by the word without it
    Other,  // any other word (or a command line too long to read): the normal start follows
};

// Command lines longer than this are refused as a whole.
inline constexpr size_t MaxCommandLine = 1024;

struct StartCommand {
    StartKind Kind = StartKind::Normal;
    bool Console = false;
    int Captures = 0;  // the number of "/s " prefixes
    std::string Word;  // the start word (the movie's name for Movie, without its extension)
    bool TooLong = false;  // the command line was longer than MaxCommandLine
};

StartCommand ParseStartCommand(const char* commandLine, bool dedicated);
