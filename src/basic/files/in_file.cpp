// InFile: opening, raw reading, lines, chunks, closing and the input-error report.
#include "basic/files/in_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "basic/core/failure.h"
#include "basic/core/little_endian.h"
#include "basic/files/pack_file.h"

float DefaultColors[DefaultColorCount][4];

namespace {

InputErrorHandler g_inputErrorHandler = nullptr;

// The folder part of a game path, with its trailing separator ("" when there is none).
std::string FolderOf(const std::string& name)
{
    size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// The bytes of the last large titled file closed on this thread that was not read whole into its
// reader's buffer (a scrambled file that is not compressed), kept for the next one: faulting in the
// fresh pages of a buffer of some megabytes costs more than reading into it. The buffers handed out
// here, and those a compressed file's reader handed over (which lie behind its title), are recorded by
// their address until the file gives them back; smaller buffers and those beyond the limit are freed.
constexpr size_t SpareDataMinimum = size_t(256) << 10;
constexpr size_t SpareDataLimit = size_t(64) << 20;
thread_local std::unique_ptr<char[]> SpareData;
thread_local size_t SpareDataCapacity = 0;

struct DataRecord {
    size_t Capacity = 0;
    uint8_t* ReaderBuffer = nullptr;  // the start of a reader's buffer handed over, else none
};
std::mutex DataRecordLock;
std::unordered_map<const char*, DataRecord>& DataRecords()
{
    // Never destroyed: a file closed while the program ends still finds it.
    static auto* records = new std::unordered_map<const char*, DataRecord>;
    return *records;
}

void RecordData(const char* data, const DataRecord& record)
{
    std::lock_guard<std::mutex> hold(DataRecordLock);
    DataRecords()[data] = record;
}

// The record of a buffer (which goes), else an empty one.
DataRecord ForgetData(const char* data)
{
    std::lock_guard<std::mutex> hold(DataRecordLock);
    auto it = DataRecords().find(data);
    if (it == DataRecords().end())
        return {};
    const DataRecord record = it->second;
    DataRecords().erase(it);
    return record;
}

// A buffer of at least size bytes.
std::unique_ptr<char[], InFileBytesDeleter> TakeDataBuffer(size_t size)
{
    std::unique_ptr<char[], InFileBytesDeleter> data;
    size_t capacity = size;
    if (SpareData && SpareDataCapacity >= size) {
        capacity = SpareDataCapacity;
        SpareDataCapacity = 0;
        data.reset(SpareData.release());
    } else {
        data.reset(new char[size]);
    }
    if (capacity >= SpareDataMinimum && capacity <= SpareDataLimit)
        RecordData(data.get(), {capacity, nullptr});
    return data;
}

}  // namespace

void InFileBytesDeleter::operator()(char* bytes) const
{
    if (!bytes)
        return;
    const DataRecord record = ForgetData(bytes);
    if (record.ReaderBuffer) {
        ReturnFileBuffer(record.ReaderBuffer, record.Capacity);
    } else if (record.Capacity > SpareDataCapacity) {
        SpareData.reset(bytes);
        SpareDataCapacity = record.Capacity;
    } else {
        delete[] bytes;
    }
}

namespace {
thread_local bool CapturingInputErrors = false;
}

InputErrorCapture::InputErrorCapture() : Previous(CapturingInputErrors) { CapturingInputErrors = true; }
InputErrorCapture::~InputErrorCapture() { CapturingInputErrors = Previous; }

InputErrorHandler SetInputErrorHandler(InputErrorHandler handler)
{
    InputErrorHandler previous = g_inputErrorHandler;
    g_inputErrorHandler = handler;
    return previous;
}

InFile::InFile() = default;

InFile::~InFile() { Close(); }

bool InFile::Open(const char* name, const char* searchPath, bool onDisk, const FileOpenOptions& options)
{
    const char* title = options.Title;
    const uint32_t limit = options.LengthLimit;
    Name = name ? name : "";
    IncludesOpened = 0;
    IncludedBytes = 0;
    CountedBytes = 0;
    OnDisk = onDisk || !Pack || Pack->Empty || title;
    std::string diskPath;
    if (OnDisk) {
        diskPath = Pack ? Pack->LoosePath(Name) : platform::ResolveGamePath(Name);
        std::error_code ec;
        if (diskPath.empty() || !std::filesystem::is_regular_file(diskPath, ec))
            return false;
        uintmax_t length = std::filesystem::file_size(diskPath, ec);
        if (ec || length > 0xFFFFFFFFu)
            return false;
        Handle = std::fopen(diskPath.c_str(), "rb");
        if (!Handle)
            return false;
        Size = uint32_t(length);
        StoredSize = Size;
    } else {
        PackDirNode* node = PackDirNode::Find(Pack, Name.c_str());
        if (!node || !Pack->OpenEntry(*node, PackReader))
            return false;
        EntryStart = Pack->DataStart + node->Offset;
        Size = node->Size;
        StoredSize = Size;
    }
    if (title) {
        // A scrambled titled file: read through its own reader and held without the title.
        std::fclose(Handle);
        Handle = nullptr;
        OutFile reader;
        if (!reader.OpenRead(diskPath.c_str(), title,
                             {.Scrambled = true,
                              .Compressed = options.Compressed,
                              .BlockLimit = (options.Compressed && limit) ? 1u : 0u}))
            return false;
        const uint32_t titleLength = uint32_t(std::strlen(title));
        Size = reader.Size - titleLength;
        StoredSize = Size;
        if (limit)
            Size = std::min(Size, limit);
        Data.reset();
        size_t capacity = 0;
        if (uint8_t* whole = reader.TakeBuffer(capacity)) {
            // A compressed file lies whole in its reader's buffer, with room for the terminating zero:
            // the buffer becomes this file's, the title before its data.
            char* const bytes = reinterpret_cast<char*>(whole) + titleLength;
            RecordData(bytes, {capacity, whole});
            Data.reset(bytes);
        } else {
            Data = TakeDataBuffer(size_t(Size) + 1);
            Size = reader.ReadBytes(Data.get(), Size);
        }
        Data[Size] = 0;
        OnDisk = true;
        Pos = 0;
        Line = 1;
        return true;
    }
    if (options.ReadWhole) {
        if (limit)
            Size = std::min(Size, limit);
        std::unique_ptr<char[], InFileBytesDeleter> bytes(new char[size_t(Size) + 1]);
        uint32_t got = Read(bytes.get(), Size);
        Size = got;
        bytes[Size] = 0;
        Data = std::move(bytes);
        Pos = 0;
        Line = 1;
        // Everything is in memory now: give the file handles back at once (many parsed files and
        // their includes may be open together).
        PackReader.Close();
        if (Handle) {
            std::fclose(Handle);
            Handle = nullptr;
        }
        SearchPath = FolderOf(Name);
        if (searchPath && *searchPath) {
            SearchPath += ";";
            SearchPath += searchPath;
        }
    }
    return true;
}

void InFile::Close()
{
    delete Include;
    Include = nullptr;
    if (Parent) {
        if (Parent->Include == this)
            Parent->Include = nullptr;
        Parent = nullptr;
    }
    Data.reset();
    if (Handle) {
        std::fclose(Handle);
        Handle = nullptr;
    }
    if (Pack) {
        Pack->Unregister(this);
        Pack = nullptr;
    }
    PackReader.Close();
}

uint32_t InFile::Read(void* destination, uint32_t count)
{
    if (Data) {
        uint32_t n = Pos < Size ? std::min(count, Size - Pos) : 0;
        if (n)
            std::memcpy(destination, Data.get() + Pos, n);
        Pos += n;
        return n;
    }
    if (PackReader.IsOpen())
        return PackReader.ReadBytes(destination, count);
    if (Handle)
        return uint32_t(std::fread(destination, 1, count, Handle));
    return 0;
}

uint32_t InFile::Tell() const
{
    if (Data)
        return Pos;
    if (PackReader.IsOpen())
        return PackReader.Position - EntryStart;
    if (Handle) {
        long at = std::ftell(Handle);
        return at > 0 ? uint32_t(at) : 0;
    }
    return 0;
}

void InFile::Seek(uint32_t position)
{
    position = std::min(position, Size);
    if (Data)
        Pos = position;
    else if (PackReader.IsOpen())
        PackReader.Seek(EntryStart + position);
    else if (Handle)
        std::fseek(Handle, long(position), SEEK_SET);
}

void InFile::SeekCountingLines(uint32_t position)
{
    Seek(position);
    if (!Data)
        return;
    Line = 1;
    for (uint32_t at = 0; at < Pos; ++at)
        CountLineEnd(at);
    TokenLine = Line;
}

InFile* InFile::Innermost()
{
    InFile* f = this;
    while (f->Include)
        f = f->Include;
    return f;
}

const InFile* InFile::Innermost() const
{
    const InFile* f = this;
    while (f->Include)
        f = f->Include;
    return f;
}

InFile* InFile::Outermost()
{
    InFile* f = this;
    while (f->Parent)
        f = f->Parent;
    return f;
}

const InFile* InFile::Outermost() const
{
    const InFile* f = this;
    while (f->Parent)
        f = f->Parent;
    return f;
}

// ---- the end of the file inside a block --------------------------------------------------------------

InBlock::InBlock(InFile& file, const char* closing)
    : Top(*file.Outermost()), Outer(Top.Block), Closing(closing), Line(file.Innermost()->TokenLine)
{
    if (const InFile* at = file.Innermost(); at != &Top)
        Include = at->Name;
    Top.Block = this;
}

InBlock::~InBlock() { Top.Block = Outer; }

bool InFile::InsideBlock() const { return Outermost()->Block != nullptr; }

void InFile::AcceptEnd()
{
    if (InsideBlock())
        UnexpectedEnd();
}

void InFile::UnexpectedEnd() { InputError("%s", EndDescription().c_str()); }

std::string InFile::EndDescription() const
{
    const InBlock* block = Outermost()->Block;
    if (!block)
        return "Unexpected end of file";
    char text[InputDescriptionSize];
    if (block->Include.empty())
        std::snprintf(text, sizeof text, "Unexpected end of file: the block begun at line %d has no %s",
                      int(block->Line), block->Closing);
    else
        std::snprintf(text, sizeof text, "Unexpected end of file: the block begun at line %d of %.300s has no %s",
                      int(block->Line), block->Include.c_str(), block->Closing);
    return text;
}

bool InFile::ReadLine(char* destination, size_t capacity)
{
    InFile* f = Innermost();
    if (!f->Data || f->Pos >= f->Size)
        return false;
    size_t n = 0;
    const char* data = f->Data.get();
    while (f->Pos < f->Size && data[f->Pos] != '\r' && data[f->Pos] != '\n') {
        if (destination && n + 1 < capacity)
            destination[n++] = data[f->Pos];
        ++f->Pos;
    }
    if (destination && capacity)
        destination[n] = 0;
    // A line ends at CR LF, LF or a lone CR.
    if (f->Pos < f->Size) {
        if (data[f->Pos] == '\r' && f->Pos + 1 < f->Size && data[f->Pos + 1] == '\n')
            ++f->Pos;
        ++f->Pos;
    }
    ++f->Line;
    return true;
}

bool InFile::SkipLine() { return ReadLine(nullptr, 0); }

bool InFile::ReadChunkHeader(char identifier[5], uint32_t& length, uint32_t* remaining)
{
    uint8_t header[8];
    if (remaining && *remaining < 8)
        return false;
    if (Read(header, 8) != 8)
        return false;
    std::memcpy(identifier, header, 4);
    identifier[4] = 0;
    length = LoadLe32(header + 4);
    if (remaining) {
        *remaining -= 8;
        if (length > *remaining)
            return false;
        *remaining -= length;
    }
    return true;
}

bool InFile::ReadExact(void* destination, uint32_t count, uint32_t& remaining)
{
    if (count > remaining)
        return false;
    if (Read(destination, count) != count)
        return false;
    remaining -= count;
    return true;
}

bool InFile::FindChunk(const char* identifier, uint32_t& length, uint32_t& remaining)
{
    char id[5];
    while (ReadChunkHeader(id, length, &remaining)) {
        if (std::strcmp(id, identifier) == 0)
            return true;
        // Skip the body (already subtracted from remaining).
        uint32_t at = Tell();
        if (uint64_t(at) + length > Size)
            return false;
        Seek(at + length);
    }
    return false;
}

namespace {

// A reported line as the player reads it: a control character other than the tab (a NUL byte would
// end the shown text there, and the description after it) is written as "\xNN", four characters wide.
bool ShownEscaped(unsigned char c) { return c < 0x20 && c != '\t'; }
uint32_t ShownWidth(char c) { return ShownEscaped(static_cast<unsigned char>(c)) ? 4 : 1; }

void AppendShown(std::string& text, const char* bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (ShownEscaped(c)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
            text += escaped;
        } else {
            text += char(c);
        }
    }
}

// Why the bytes are no text the tokenizer reads, whatever the reader expected: a file in UTF-16 (its
// byte-order mark, or a zero beside each of its first two characters), a UTF-8 byte-order mark where
// the reader stopped at the file's start, or a NUL byte where it stopped. Null when none of these.
const char* TextFormProblem(const char* data, uint32_t size, uint32_t tokenStart)
{
    const auto byte = [&](uint32_t i) { return i < size ? static_cast<unsigned char>(data[i]) : 0x100u; };
    if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))
        return "A UTF-16 file is not read: save it as UTF-8 or ASCII";
    const bool littleEndian = byte(0) && !byte(1) && byte(2) && byte(2) < 0x100 && !byte(3);
    const bool bigEndian = !byte(0) && byte(1) && byte(1) < 0x100 && !byte(2) && byte(3) && byte(3) < 0x100;
    if (littleEndian || bigEndian)
        return "A UTF-16 file is not read: save it as UTF-8 or ASCII";
    if (tokenStart == 0 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return "A byte-order mark begins the file: save it as UTF-8 without one, or as ASCII";
    if (tokenStart < size && data[tokenStart] == 0)
        return "Not a text file: NUL byte";
    return nullptr;
}

// What a reader that gave no description stopped at: the kind of the last token, or the end.
std::string UnexpectedToken(const char* data, uint32_t size, uint32_t tokenStart)
{
    if (tokenStart >= size)
        return "Unexpected end of file";
    const auto c = static_cast<unsigned char>(data[tokenStart]);
    if (std::isalpha(c) || c == '_' || c == '$')
        return "Unexpected word";
    if (std::isdigit(c) || c == '+' || c == '-' || c == '.')
        return "Unexpected number";
    if (c == '"' || c == '\'')
        return "Unexpected string";
    if (c == '#')
        return "Unexpected value";
    if (c != 0 && std::strchr("()*,/;<=>[]{}", c))
        return "Unexpected symbol";
    if (c > 0x20 && c < 0x7F)
        return "Unexpected character";
    char text[48];
    std::snprintf(text, sizeof text, "Unexpected character (byte 0x%02X)", unsigned(c));
    return text;
}

}  // namespace

std::string InFile::FormatInputError(const char* description) const
{
    const InFile* f = Innermost();
    // A folder is reported by its name alone (line 0: a folder has no lines).
    char head[600];
    if (f->Line > 0)
        std::snprintf(head, sizeof head, "File: %.500s\nLine: %u\n\n", f->Name.c_str(), unsigned(f->Line));
    else
        std::snprintf(head, sizeof head, "File: %.500s", f->Name.c_str());
    std::string text = head;
    std::string what = description ? description : "";
    if (f->Data) {
        // The line of the last token, with the token marked; each piece cut to at most Piece characters
        // as shown, to keep the report short.
        constexpr uint32_t Piece = 300;
        const char* data = f->Data.get();
        const uint32_t start = std::min(f->TokenStart, f->Size);
        const uint32_t end = std::max(start, std::min(f->Pos, f->Size));
        uint32_t lineStart = start, width = 0;
        while (lineStart > 0 && data[lineStart - 1] != '\r' && data[lineStart - 1] != '\n' &&
               (width += ShownWidth(data[lineStart - 1])) <= Piece)
            --lineStart;
        uint32_t tokenEnd = start;
        for (width = 0; tokenEnd < end && (width += ShownWidth(data[tokenEnd])) <= Piece;)
            ++tokenEnd;
        uint32_t lineEnd = end;
        for (width = 0; lineEnd < f->Size && data[lineEnd] != '\r' && data[lineEnd] != '\n' &&
                        (width += ShownWidth(data[lineEnd])) <= Piece;)
            ++lineEnd;
        AppendShown(text, data + lineStart, start - lineStart);
        text += ">>>";
        AppendShown(text, data + start, tokenEnd - start);
        text += "<<<";
        AppendShown(text, data + end, lineEnd - end);
        // Every report says what is wrong: bytes that are no text say so before what the reader
        // expected, and a reader that said nothing is told by what it stopped at.
        if (const char* problem = TextFormProblem(data, f->Size, start))
            what = problem;
        else if (what.empty())
            what = start >= f->Size ? EndDescription() : UnexpectedToken(data, f->Size, start);
    }
    if (!what.empty()) {
        text += "\n\nDescription: ";
        text += what;
    }
    return text;
}

namespace {

[[noreturn]] void ReportInputError(const InFile& file, const char* description)
{
    if (CapturingInputErrors)
        throw CapturedInputError{};
    const std::string text = file.FormatInputError(description);
    if (g_inputErrorHandler)
        g_inputErrorHandler(*file.Innermost(), text);
    char caption[300];
    FormatReportCaption(caption, sizeof caption, "input error");
    ReportFailure("\n***** INPUT ERROR", caption, text.c_str(), false);
}

}  // namespace

void InFile::InputError(const char* format, ...)
{
    char description[InputDescriptionSize] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(description, sizeof description, format, args);
        va_end(args);
    }
    ReportInputError(*this, description);
}

void InFile::InputErrorV(const char* format, va_list args)
{
    char description[InputDescriptionSize] = "";
    if (format)
        std::vsnprintf(description, sizeof description, format, args);
    ReportInputError(*this, description);
}

std::unique_ptr<InFile> MemoryInFile(const std::string& name, const std::string& bytes)
{
    auto file = std::make_unique<InFile>();
    file->Name = name;
    file->Size = uint32_t(bytes.size());
    file->Data.reset(new char[bytes.size() + 1]);
    bytes.copy(file->Data.get(), bytes.size());
    file->Data[bytes.size()] = 0;
    return file;
}
