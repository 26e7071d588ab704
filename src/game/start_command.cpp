#include "game/start_command.h"

#include <strings.h>

#include <cstring>

StartCommand ParseStartCommand(const char* commandLine, bool dedicated)
{
    StartCommand cmd;
    if (dedicated) {
        // "dedicated <game>": the server launches that game of its list once it is up.
        cmd.Kind = StartKind::Dedicated;
        if (const char* at = commandLine ? std::strstr(commandLine, "dedicated") : nullptr) {
            at += std::strlen("dedicated");
            while (*at == ' ')
                ++at;
            const char* end = at;
            while (*end && *end != ' ' && *end != '"' && end - at < 64)
                ++end;
            cmd.Word.assign(at, size_t(end - at));
        }
        return cmd;
    }
    const char* p = commandLine ? commandLine : "";
    if (std::strlen(p) > MaxCommandLine) {
        cmd.Kind = StartKind::Other;
        cmd.TooLong = true;
        return cmd;
    }
    for (;;) {
        if (strncasecmp(p, "/c ", 3) == 0) {
            cmd.Console = true;
            p += 3;
        } else if (strncasecmp(p, "/s ", 3) == 0) {
            ++cmd.Captures;
            p += 3;
        } else {
            break;
        }
    }
    // The start word ends at the first double quote; a line that begins with one has its word
    // after it, up to the next.
    if (*p == '"')
        ++p;
    const char* end = std::strchr(p, '"');
    cmd.Word.assign(p, end ? size_t(end - p) : std::strlen(p));

    if (cmd.Word.empty()) {
        cmd.Kind = StartKind::Normal;
    } else if (cmd.Console) {
        cmd.Kind = StartKind::Console;
    } else if (strcasecmp(cmd.Word.c_str(), "intro") == 0) {
        cmd.Kind = StartKind::Intro;
    } else if (cmd.Word == "starmap") {
        cmd.Kind = StartKind::Starmap;
    } else if (cmd.Word == "guitest") {
        cmd.Kind = StartKind::GuiTest;
    } else if (cmd.Word.size() >= 4 && strcasecmp(cmd.Word.c_str() + cmd.Word.size() - 4, ".bbx") == 0) {
        cmd.Kind = StartKind::Movie;
        cmd.Word.resize(cmd.Word.size() - 4);
    } else {
        cmd.Kind = StartKind::Other;
    }
    return cmd;
}
