#include "script/core/script_io.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"

int32_t TakeTokenIf(InFile& in, int32_t wantedKind, char* buffer, size_t capacity)
{
    const int32_t kind = in.ScanToken(buffer, capacity);
    if (kind != wantedKind && kind != TokenEnd) {
        // Leave the token unread: the tokenizer restarts at the token's first character, and the line
        // count already stands at the token's line.
        InFile* f = in.Innermost();
        f->Pos = f->TokenStart;
    }
    return kind;
}

int32_t PeekTokenKind(InFile& in)
{
    char buffer[TokenBufferSize];
    return TakeTokenIf(in, -1, buffer, sizeof buffer);
}

std::string ReadNameToken(InFile& in)
{
    char buffer[TokenBufferSize];
    const int32_t kind = in.ScanToken(buffer, sizeof buffer);
    if (kind == TokenEnd)
        in.UnexpectedEnd();
    if (kind != TokenIdent && kind != TokenString)
        in.InputError("Not an identifier");
    return buffer;
}

static bool IsIdentifier(const std::string& name)
{
    if (name.empty())
        return false;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (!(std::isalpha(first) || first == '_' || first == '$'))
        return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || u == '_' || u == '$' || u == '.'))
            return false;
    }
    return true;
}

void WriteNameToken(OutFile& out, const std::string& name)
{
    if (IsIdentifier(name))
        WriteText(out, name);
    else
        WriteQuoted(out, name.c_str());
}

void WriteQuoted(OutFile& out, const char* text)
{
    std::string t = text ? text : "";
    const bool hasDouble = t.find('"') != std::string::npos;
    const bool hasSingle = t.find('\'') != std::string::npos;
    const bool hasLineEnd = t.find_first_of("\r\n") != std::string::npos;
    char quote = '"';
    if (hasDouble && !hasSingle && !hasLineEnd) {
        quote = '\'';
    } else if (hasDouble) {
        for (char& c : t)
            if (c == '"')
                c = '\'';
    }
    std::string q;
    q.reserve(t.size() + 2);
    q += quote;
    q += t;
    q += quote;
    WriteText(out, q);
}

void WriteText(OutFile& out, const std::string& text) { out.Write(text.data(), uint32_t(text.size())); }

std::string FloatText(float value)
{
    // The readers take finite numbers only: an infinity is written as the largest float of its sign
    // (a timer that never fires still never fires), and a value that is no number as 0.
    if (std::isnan(value))
        value = 0.0f;
    else if (std::isinf(value))
        value = value > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.9G", double(value));
    return buffer;
}

std::string Deeper(const char* indent) { return std::string(indent ? indent : "") + "\t"; }
