// The text tokenizer: InFile::ScanToken and the include and constant directives.
#include "basic/files/in_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "basic/files/constants.h"
#include "basic/files/input_whole.h"
#include "basic/files/pack_file.h"

namespace {

// An include names a file of the data: a path inside the data's folders and packs. An absolute name
// or a ".." part would reach any file of the machine, and an input error in it would show its lines.
bool IsDataPath(const char* name)
{
    if (name[0] == '/' || name[0] == '\\')
        return false;
    for (const char* part = name; *part;) {
        const char* end = part;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part = *end ? end + 1 : end;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsSymbol(char c)
{
    switch (c) {
    case '(':
    case ')':
    case '*':
    case ',':
    case '/':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}': return true;
    default: return false;
    }
}
bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c) || c == '$' || c == '.' || c == '_'; }

// Collects a token's text into the caller's buffer, cut to its capacity and always terminated.
class TokenText {
public:
    TokenText(char* buffer, size_t capacity) : Buffer(capacity ? buffer : nullptr), Capacity(capacity)
    {
        if (Buffer)
            Buffer[0] = 0;
    }
    void Put(char c)
    {
        if (Buffer && Length + 1 < Capacity) {
            Buffer[Length++] = c;
            Buffer[Length] = 0;
        }
    }
    // count bytes at once, cut like Put.
    void Append(const char* text, size_t count)
    {
        if (!Buffer || Length + 1 >= Capacity)
            return;
        const size_t n = std::min(count, Capacity - 1 - Length);
        std::memcpy(Buffer + Length, text, n);
        Length += n;
        Buffer[Length] = 0;
    }
    void Set(const char* text)
    {
        Length = 0;
        if (Buffer)
            Buffer[0] = 0;
        for (; *text; ++text)
            Put(*text);
    }

private:
    char* Buffer;
    size_t Capacity;
    size_t Length = 0;
};

// A constant's value as token text: a whole number within int32 as "%d" (kind 2), anything else with
// as few digits as give back the same float (kind 3), so that the readers see its exact value.
int32_t FormatConstant(float value, char* text, size_t size)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 2147483648.0f) {
        std::snprintf(text, size, "%d", int32_t(value));
        return TokenInt;
    }
    std::snprintf(text, size, "%G", double(value));
    if (std::strtof(text, nullptr) != value)
        std::snprintf(text, size, "%.9G", double(value));
    return TokenFloat;
}

}  // namespace

// A line ends at CR LF (counted at the LF), LF, or a CR not followed by LF.
void InFile::CountLineEnd(uint32_t at)
{
    const char c = Data[at];
    if (c == '\n' || (c == '\r' && (at + 1 >= Size || Data[at + 1] != '\n')))
        ++Line;
}

void InFile::SkipSpaceAndComments()
{
    const char* d = Data.get();
    while (Pos < Size) {
        const char c = d[Pos];
        if (IsSpace(c)) {
            CountLineEnd(Pos);
            ++Pos;
        } else if (c == '/' && Pos + 1 < Size && d[Pos + 1] == '/') {
            Pos += 2;
            while (Pos < Size && d[Pos] != '\r' && d[Pos] != '\n')
                ++Pos;
        } else if (c == '/' && Pos + 1 < Size && d[Pos + 1] == '*') {
            Pos += 2;
            while (Pos < Size && !(d[Pos] == '*' && Pos + 1 < Size && d[Pos + 1] == '/')) {
                CountLineEnd(Pos);
                ++Pos;
            }
            Pos = Pos < Size ? Pos + 2 : Size;  // an unclosed comment runs to the end
        } else {
            break;
        }
    }
}

int32_t InFile::ScanToken(char* buffer, size_t capacity, bool raw)
{
    for (;;) {
        while (Include) {
            const int32_t kind = Include->ScanToken(buffer, capacity, raw);
            if (kind != TokenEnd)
                return kind;
            delete Include;  // its end: continue in this file
            Include = nullptr;
        }
        const int32_t kind = ScanHere(buffer, capacity, raw);
        if (kind >= 0)
            return kind;
        // An include was opened: scan on in it.
    }
}

void InFile::OpenInclude(const char* name)
{
    if (!IsDataPath(name))
        InputError("Include name outside the data");
    if (Depth + 1 > MaxIncludeDepth)
        InputError("Include nesting too deep");
    InFile* top = this;
    while (top->Parent)
        top = top->Parent;
    if (top->IncludesOpened >= MaxIncludesOpened)
        InputError("More than %d includes in one file", MaxIncludesOpened);
    InputWhole* whole = InputWhole::Current();
    if (whole)
        whole->ChargeOpen(*this, int64_t(top->IncludesOpened) + 1);
    // At most one byte more than is left is read: a larger file is refused without reading it whole.
    const uint32_t bytesLeft = MaxIncludedBytes - top->IncludedBytes;
    const int64_t wholeLeft = whole ? whole->Bytes.Left() : int64_t(bytesLeft);
    const uint32_t readLimit = uint32_t(std::min<int64_t>(bytesLeft, wholeLeft)) + 1;
    std::unique_ptr<InFile> file(
        PackChain ? PackChain->OpenFile(name, SearchPath.c_str(),
                                        {.ReadWhole = true, .DiskOnly = OnDisk, .LengthLimit = readLimit})
                  : nullptr);
    if (!file)
        InputError("Cannot find include file");
    ++top->IncludesOpened;
    if (file->Size > bytesLeft)
        InputError("More than %u MB of included files in one file", unsigned(MaxIncludedBytes >> 20));
    if (whole)
        whole->ChargeBytes(*this, file->Size, int64_t(top->IncludedBytes) + top->CountedBytes + file->StoredSize);
    top->IncludedBytes += file->Size;
    file->Parent = this;
    file->Depth = Depth + 1;
    Include = file.release();
}

// A string that the end of the data cuts short is no string to take (the file was cut in it, and what
// stood after it is gone): an input error naming the line the string began on.
void InFile::UnclosedString()
{
    InputError("Unexpected end of file: the string begun at line %d is not closed", int(TokenLine));
}

void InFile::PutBack()
{
    InFile* f = Innermost();
    f->Pos = f->TokenStart;
    f->Line = f->TokenLine;
}

void InFile::MoveTo(uint32_t position, int32_t line)
{
    Pos = TokenStart = std::min(position, Size);
    Line = TokenLine = line;
}

bool InFile::ScanPlainHex(int32_t& value)
{
    if (Include || !Data)
        return false;
    SkipSpaceAndComments();
    const char* d = Data.get();
    // The hexadecimal branch of ScanHere, for "0x" followed by anything: the digits up to the first
    // other character, saturated like strtoul, as the int32 its "%d" text reads back as.
    if (Pos + 2 >= Size || d[Pos] != '0' || d[Pos + 1] != 'x')
        return false;
    TokenStart = Pos;
    TokenLine = Line;
    uint32_t at = Pos + 2;
    uint64_t number = 0;
    while (at < Size && IsHexDigit(d[at])) {
        const char h = d[at++];
        const uint32_t digit = IsDigit(h) ? uint32_t(h - '0') : uint32_t((h | 0x20) - 'a' + 10);
        number = std::min<uint64_t>(number * 16 + digit, 0xFFFFFFFFu);
    }
    Pos = at;
    value = int32_t(uint32_t(number));
    return true;
}

// Scans one token of this file. Returns -1 after opening an include (the caller scans on in it).
int32_t InFile::ScanHere(char* buffer, size_t capacity, bool raw)
{
    TokenText text(buffer, capacity);
    if (!Data) {
        TokenStart = Pos;
        return TokenEnd;
    }
    SkipSpaceAndComments();
    TokenStart = Pos;
    TokenLine = Line;
    if (Pos >= Size)
        return TokenEnd;
    const char* d = Data.get();
    const char c = d[Pos];

    if (c == '#') {
        ++Pos;
        if (Pos >= Size)
            return TokenOther;
        std::string name;
        bool digitsOnly = true;
        while (Pos < Size && (IsLetter(d[Pos]) || IsDigit(d[Pos]) || d[Pos] == '$' || d[Pos] == '_')) {
            digitsOnly = digitsOnly && IsDigit(d[Pos]);
            name += d[Pos++];
        }
        if (name == "include") {
            // The file name must be a string; anything else (another directive too) is refused
            // before it is scanned, so directives never nest on the stack.
            SkipSpaceAndComments();
            TokenStart = Pos;
            TokenLine = Line;
            if (Pos >= Size)
                InputError("Unexpected end of file");
            if (d[Pos] != '"' && d[Pos] != '\'')
                InputError("Not a string");
            char file[TokenBufferSize];
            if (ScanHere(file, sizeof file, false) != TokenString)
                InputError("Not a string");
            OpenInclude(file);
            return -1;
        }
        if (digitsOnly) {
            text.Set(name.c_str());
            return raw ? TokenRaw : TokenColorIndex;
        }
        float value = 0;
        if (!Constants::Find(name.c_str(), value))
            InputError("Constant not defined");
        char number[64];
        const int32_t kind = FormatConstant(value, number, sizeof number);
        text.Set(number);
        return raw ? TokenRaw : kind;
    }

    if (c == '"') {
        ++Pos;
        const void* quote = std::memchr(d + Pos, '"', Size - Pos);
        const uint32_t end = quote ? uint32_t(static_cast<const char*>(quote) - d) : Size;
        for (uint32_t i = Pos; i < end; ++i)
            if (d[i] == '\r' || d[i] == '\n')
                CountLineEnd(i);
        text.Append(d + Pos, end - Pos);
        Pos = end;
        if (Pos >= Size)
            UnclosedString();
        ++Pos;
        return TokenString;
    }

    if (c == '\'') {
        ++Pos;
        while (Pos < Size && d[Pos] != '\'') {
            if (d[Pos] == '\r' || d[Pos] == '\n')
                return TokenOther;  // must close on its line
            text.Put(d[Pos++]);
        }
        if (Pos >= Size)
            UnclosedString();
        ++Pos;
        return TokenString;
    }

    if (raw) {
        while (Pos < Size && !IsSpace(d[Pos]))
            text.Put(d[Pos++]);
        return TokenRaw;
    }

    if (IsLetter(c) || c == '_' || c == '$') {
        const uint32_t start = Pos;
        while (Pos < Size && IsIdentChar(d[Pos]))
            ++Pos;
        text.Append(d + start, Pos - start);
        return TokenIdent;
    }

    if (c == '0' && Pos + 1 < Size && d[Pos + 1] == 'x') {
        Pos += 2;
        if (Pos >= Size)
            return TokenOther;
        uint64_t value = 0;
        while (Pos < Size && IsHexDigit(d[Pos])) {
            const char h = d[Pos++];
            const uint32_t digit = IsDigit(h) ? uint32_t(h - '0') : uint32_t((h | 0x20) - 'a' + 10);
            value = std::min<uint64_t>(value * 16 + digit, 0xFFFFFFFFu);  // saturates like strtoul
        }
        char number[16];
        std::snprintf(number, sizeof number, "%d", int32_t(uint32_t(value)));
        text.Set(number);
        return TokenInt;
    }

    if (IsSymbol(c)) {
        text.Put(c);
        ++Pos;
        return TokenSymbol;
    }

    if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
        bool dot = false, exponent = false, malformed = false;
        const uint32_t start = Pos;
        while (Pos < Size) {
            const char n = d[Pos];
            if (n == '.') {
                if (dot) {
                    malformed = true;  // a second "." ends a malformed number
                    break;
                }
                dot = true;
            } else if (n == 'e' || n == 'E') {
                if (exponent) {
                    malformed = true;
                    break;
                }
                exponent = true;
            } else if (!IsDigit(n) && n != '+' && n != '-') {
                break;
            }
            ++Pos;
        }
        text.Append(d + start, Pos - start);
        if (malformed)
            return TokenOther;
        if (!dot && !exponent)
            return TokenInt;
        // "1.#INF" is how an infinite value was once printed: read as 0.
        if (Pos + 4 <= Size && std::memcmp(d + Pos, "#INF", 4) == 0) {
            Pos += 4;
            text.Set("0.0");
        }
        return TokenFloat;
    }

    text.Put(c);
    return TokenOther;  // not consumed
}
