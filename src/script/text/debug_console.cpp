/*
 * Runs a typed line either as a row of commands or as one script expression. Execute takes words
 * from a ConsoleLine and looks them up in the command table; each command reads its own arguments
 * from the same ConsoleLine, which moves the position on for the next lookup. If the first word is
 * no command, ExecuteExpression compiles the whole line instead. Replies go through the global
 * Console to the log, and commands must be registered before a line uses them.
 */
#include "script/text/debug_console.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "basic/core/log.h"
#include "script/core/expr_node.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/core/script_parser.h"

cConsole Console;

namespace {

std::string Lower(const std::string& text)
{
    std::string s = text;
    // The cast is needed because tolower is undefined for negative values, which a signed char
    // gives for bytes above 127.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::map<std::string, ConsoleCommand>& Commands()
{
    static std::map<std::string, ConsoleCommand> table;
    return table;
}

bool ExecuteExpression(const std::string& line, const std::string& first)
{
    cExprNode* tree = nullptr;
    // A refused text and an empty result both end here. The message shows just the first word,
    // although the whole line was compiled.
    if (!cScriptParser::Compile(line.c_str(), tree, nullptr, nullptr, 1) || !tree) {
        DestroyTree(tree);
        Console.Print(cConsole::ErrorColour, 0, "Bad command %s", first.c_str());
        return false;
    }
    cScriptObject* context = ScopeObject(ScopeU);
    if (!context)
        context = ScopeObject(0);
    const float value = cExprNode::Evaluate(tree, context);
    DestroyTree(tree);
    Console.Print(cConsole::ResultColour, 0, "==>  %s", ValueToText(value).c_str());
    return true;
}

}  // namespace

void cConsole::Print(uint32_t colour, int indent, const char* format, ...)
{
    if (PendingEmptyLine) {
        PendingEmptyLine = false;
        LogPrint("console:");
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A negative indent is raised to 0 first, as size_t would turn it into a huge count.
    LastLine.assign(size_t(indent > 0 ? indent : 0), '\t');
    LastLine += text;
    LogPrint("console%s: %s", colour == ErrorColour ? " error" : "", LastLine.c_str());
}

std::string ConsoleLine::NextWord()
{
    std::string word;
    while (Position < Text.size() && std::isspace(static_cast<unsigned char>(Text[Position])))
        ++Position;
    bool quoted = false;
    while (Position < Text.size()) {
        const char c = Text[Position];
        if (!quoted && std::isspace(static_cast<unsigned char>(c)))
            break;
        ++Position;
        // Quotes may sit inside a word: say "two words"x gives "say", then "two wordsx". Either
        // quote character ends what the other began, and an unclosed quote runs to the end of the
        // text.
        if (c == '"' || c == '\'') {
            quoted = !quoted;
            continue;
        }
        word += c;
    }
    return word;
}

void DebugConsole::Register(const char* name, ConsoleCommand command)
{
    if (name)
        Commands()[Lower(name)] = command;
}

bool DebugConsole::Execute(const char* text)
{
    const std::string whole = text ? text : "";
    Console.Print(cConsole::EchoColour, 0, "%s", "");
    // Passing the line through "%s" keeps percent signs in it from being read as formats.
    Console.Print(cConsole::EchoColour, 0, "%s", whole.c_str());
    ConsoleLine line(whole.c_str());
    std::string word = line.NextWord();
    if (word.empty())
        return true;
    const auto& table = Commands();
    bool first = true;
    // Commands take effect as they are reached, so a bad later word fails the line without undoing
    // the earlier ones.
    while (!word.empty()) {
        auto it = table.find(Lower(word));
        if (it == table.end()) {
            // A word that is no command: the first one makes the whole line an expression; a later
            // one is an error of the line.
            if (first)
                return ExecuteExpression(whole, word);
            Console.Print(cConsole::ErrorColour, 0, "Bad command %s", word.c_str());
            return false;
        }
        first = false;
        // Words that the command leaves unread are looked up next as commands of their own.
        switch (it->second(line)) {
        case ConsoleResult::EndOk: return true;
        case ConsoleResult::EndFailed: return false;
        case ConsoleResult::Next: break;
        }
        Console.Print(cConsole::ResultColour, 0, "OK");
        word = line.NextWord();
    }
    return true;
}
