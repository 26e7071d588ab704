#pragma once
// InFile: an input file that lies in memory, inside a data pack or on disk, opened through the pack
// chain (PackFile::OpenFile). It carries the file name and the current line for error reports, the
// position of the tokenizer's last token, the search path for includes and the include open now.
//
// The tokenizer and the typed readers (in_file_tokens.cpp, in_file_readers.cpp) read text held whole
// in memory; a mismatch is reported through InFile::InputError, which names the file and line and ends
// the program (exit code 3). Token texts are cut to the caller's buffer.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "basic/files/out_file.h"

class InBlock;
class PackFile;

// Frees an input file's bytes (InFile::Data): a buffer handed over by a compressed file's reader goes
// back to it (OutFile::TakeBuffer), one of the kept buffers is kept for the thread's next file, any
// other is freed with delete[].
struct InFileBytesDeleter {
    void operator()(char* bytes) const;
};

// Token kinds of InFile::ScanToken.
enum TokenKind : int32_t {
    TokenRaw = 0,  // a raw word (only in raw mode)
    TokenIdent = 1,
    TokenInt = 2,
    TokenFloat = 3,
    TokenString = 4,
    TokenSymbol = 5,
    TokenColorIndex = 6,  // "#" followed by digits only; the digits are the text
    TokenOther = 7,  // any other character, or a malformed token
    TokenEnd = 8,
};

inline constexpr size_t TokenBufferSize = 1004;  // the readers' token buffers
inline constexpr int MaxIncludeDepth = 16;  // nested includes beyond this are an input error
// What one file read by the tokenizer may pull in through its includes and theirs, in all: the depth
// alone lets a few small files that each include the next several times ask for billions of opens.
// Our data set has no includes at all; a modification that splits its files into one per item stays in
// the hundreds of includes and a few megabytes. 1024 opens cost a few hundredths of a second, and
// 32 MB of included text is read in well under a second. Past either bound the include is an input
// error naming the file and line of that include. Files read one after another (the game's start)
// share a whole bound as well (input_whole.h). An include name is a path inside the data's folders
// and packs: an absolute name or a ".." part is an input error.
inline constexpr int MaxIncludesOpened = 1024;
inline constexpr uint32_t MaxIncludedBytes = uint32_t(32) << 20;

class InFile {
public:
    InFile();
    ~InFile();  // closes (Close) the file
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    // Opens the file (used by the pack chain; see PackFile::OpenFile). name is a game path.
    // onDisk: the loose file rather than the pack's entry.
    bool Open(const char* name, const char* searchPath, bool onDisk, const FileOpenOptions& options);
    // Closes and deletes the open include first, frees Data, closes the disk file, leaves its pack's
    // list of open files and closes PackReader.
    void Close();

    // ---- raw reading --------------------------------------------------------------------------------
    uint32_t Read(void* destination, uint32_t count);  // fewer bytes at the end
    uint32_t Tell() const;  // relative to the file's start
    void Seek(uint32_t position);  // clamped to Size
    // Seek, and Line becomes the line that position lies on (a file read whole: the line ends before it
    // are counted), so that what is read on from there is reported at its own line.
    void SeekCountingLines(uint32_t position);
    bool AtEnd() const { return Tell() >= Size; }

    // On the innermost open include: false at the end of the data; otherwise copies the line (cut to
    // capacity - 1 characters and terminated) and moves past its line end (CR LF, LF or a lone CR).
    bool ReadLine(char* destination, size_t capacity);
    bool SkipLine();

    // Chunked data (RIFF): a four-character identifier (stored with a terminating zero) and a uint32
    // length. With remaining: fails when fewer than 4 bytes are left before either field or the length
    // exceeds what remains; subtracts the header and the length.
    bool ReadChunkHeader(char identifier[5], uint32_t& length, uint32_t* remaining);
    bool ReadExact(void* destination, uint32_t count, uint32_t& remaining);
    bool FindChunk(const char* identifier, uint32_t& length, uint32_t& remaining);

    // ---- tokenizer and typed readers ----------------------------------------------------------------
    // The next token's kind; its text (cut to capacity - 1) goes into buffer with a terminating zero.
    // A string that the end of the file cuts short is an input error naming the line it began on.
    int32_t ScanToken(char* buffer, size_t capacity, bool raw = false);
    // An identifier; with expected it must equal it. At the end: "" (reported unless endAllowed and no
    // name was expected).
    const char* ReadIdent(char* buffer, size_t capacity, const char* expected = nullptr, bool endAllowed = false);
    // The same without expected, its text where it lies in the innermost file's data (not terminated,
    // cut as ReadIdent's buffers cut it), valid until the next token is read: a reader that looks the
    // word up copies nothing.
    std::string_view ReadIdentInPlace(bool endAllowed = false);
    int32_t ReadInt(bool endAllowed = false);
    float ReadFloat(bool endAllowed = false);
    // A number token as a double (strtod's value). Anything else, the end of the file too, is reported
    // as "Not a float"; a value beyond the double range as "Number out of range".
    double ReadDouble();
    // count floats as ReadFloat reads them: plain, one after another; bracketed, "<" and the floats
    // separated by "," and ">".
    void ReadFloats(float* values, int count, bool bracketed = false);
    float ReadAngle(bool endAllowed = false);  // degrees in the file, radians returned
    bool ReadToken(const char* symbol, bool optional = false, bool endAllowed = false);
    const char* ReadString(char* buffer, size_t capacity, bool endAllowed = false);  // none at the end
    void ReadVector(float* xyz, bool scalarAllowed, bool bracketed);
    void ReadVec2(float* xy, bool bracketed);
    void ReadAngles(float* xyz, bool bracketed);  // the inverse of OutFile::PrintAngles
    void ReadColorRGB(float* rgba, bool bracketed);  // alpha 1.0
    void ReadColorRGBA(float* rgba, bool bracketed);
    void ReadFloatList(float* values16, bool bracketed);  // the inverse of OutFile::PrintColor
    void ReadColor(float* rgba);  // "#n" from DefaultColors, or four floats
    // The inverse of OutFile::PrintHex: returns how many bytes it stored, at most count (more are read and dropped).
    uint32_t ReadHex(uint8_t* bytes, uint32_t count);
    int32_t ReadKey();  // a key name (ParseKeyName)
    void ReadId(uint8_t* flags, int32_t low, int32_t high);  // the inverse of OutFile::PrintIndexList
    void ReadValues(int32_t* values, int32_t& count, int32_t maximum, int32_t low, int32_t high);
    const char* ReadLocalized(char* buffer, size_t capacity, bool endAllowed = false);
    // The text up to the terminator standing as a word of its own (between white space or the file's
    // ends), comments and CRs left out, cut to the buffer; the terminator is passed. None before the
    // end of the innermost file is an input error.
    const char* ReadUntil(char* buffer, size_t capacity, const char* terminator);
    // The same, the whole text however long (in time linear in it).
    std::string ReadUntil(const char* terminator);

    // ---- the end of the file inside a block -------------------------------------------------------------
    // A reader that meets the end of the file where its own level may end (a list of sections, a
    // file's body) calls this: with no block open (InBlock) the file may end there and it returns;
    // inside a block the file was cut short, and it is an input error (UnexpectedEnd).
    void AcceptEnd();
    // "Unexpected end of file", naming the innermost open block and the line it began on.
    [[noreturn]] void UnexpectedEnd();
    // True while a block of this file's text is open (InBlock).
    bool InsideBlock() const;

    // Reports an error in this file's content (on the innermost open include): "File: %s\nLine: %u\n\n",
    // the line of the last token with the token between ">>>" and "<<<", and "\n\nDescription: %s" when
    // a description is given; logged as "\n***** INPUT ERROR" and shown captioned "<APP> INPUT ERROR".
    // A stand-in of a folder (line 0, no text) is reported as "File: %s" and the description.
    // Ends the program with exit code 3 (or hands the report to the installed handler, which must not
    // return: it throws or exits).
    [[noreturn]] void InputError(const char* format = nullptr, ...) __attribute__((format(printf, 2, 3)));
    [[noreturn]] void InputErrorV(const char* format, va_list args);
    // The text InputError reports (without the quit hint), for the innermost open include.
    std::string FormatInputError(const char* description) const;

    // Puts the last scanned token back, so that the next scan reads it again.
    void PutBack();
    // Reads on from position of this file, which lies on line: the bytes before it were read another
    // way (copies of them on other threads).
    void MoveTo(uint32_t position, int32_t line);

    // The innermost open include (this file when none is open).
    InFile* Innermost();
    const InFile* Innermost() const;

    PackFile* Pack = nullptr;  // the pack that registered this file
    InFile* Prev = nullptr;  // links in that pack's list of open files
    InFile* Next = nullptr;
    bool OnDisk = false;
    std::string Name;
    uint32_t Size = 0;
    uint32_t StoredSize = 0;  // the size of the file where it lies (Size may be cut to a length limit)
    int32_t Line = 1;
    std::FILE* Handle = nullptr;
    OutFile PackReader;  // reads the pack file for an entry inside a pack
    uint32_t EntryStart = 0;
    std::unique_ptr<char[], InFileBytesDeleter> Data;  // the file's bytes (Size of them, then a zero), or none
    uint32_t Pos = 0;
    uint32_t TokenStart = 0;
    std::string SearchPath;  // the file's own folder, ";", the search path it was opened with
    InFile* Include = nullptr;  // owned: the file included from this one now

private:
    friend class PackFile;
    friend class InBlock;
    // The description of the end of the file met now: "Unexpected end of file", and inside a block the
    // line it began on.
    std::string EndDescription() const;
    // The file whose text the readers read: this one, or the file it is included from.
    InFile* Outermost();
    const InFile* Outermost() const;
    int32_t ScanHere(char* buffer, size_t capacity, bool raw);
    [[noreturn]] void UnclosedString();
    // The readers' short way through the commonest token: when no include is open and the next token
    // is a number that ScanToken would return whole as TokenInt or TokenFloat (not hexadecimal, not
    // malformed, not the old "#INF" form, shorter than a token buffer), marks it as the last token,
    // moves past it and gives its text (in Data, not terminated). Otherwise false, with only white
    // space and comments passed.
    bool ScanPlainNumber(const char*& text, uint32_t& length, bool& isFloat);
    // The same for a hexadecimal number ("0x" and at least one more character), which ScanToken
    // returns as TokenInt with the decimal text of its value: value is that integer.
    bool ScanPlainHex(int32_t& value);
    // The readers' ways past their short ones (a token after a comment or an include, a token of
    // another kind, the end), kept out of line so that the short ways stay small.
    const char* ReadIdentRest(char* buffer, size_t capacity, const char* expected, bool endAllowed);
    std::string_view ReadIdentInPlaceRest(bool endAllowed);
    int32_t ReadIntRest(bool endAllowed);
    float ReadFloatRest(bool endAllowed);
    // A float from a number's text (length characters), reported as out of range when it is not finite.
    float FloatOfText(const char* text, uint32_t length);
    double ReadDoubleRest();
    // A double from a number's text (length characters) as strtod reads it, reported as out of range
    // when it is not finite.
    double DoubleOfText(const char* text, uint32_t length);
    void SkipSpaceAndComments();
    void CountLineEnd(uint32_t at);
    void OpenInclude(const char* name);
    // ReadUntil's scan: every character of the text to put.
    template <class Put> void ScanUntil(const char* terminator, Put&& put);

    InFile* Parent = nullptr;  // the file this one is included from
    int32_t Depth = 0;  // include nesting of this file
    // Kept on the top-level file: the includes opened from it and the files it includes, and their
    // bytes, in all (bounded by MaxIncludesOpened and MaxIncludedBytes).
    int32_t IncludesOpened = 0;
    uint32_t IncludedBytes = 0;
    // The file's own bytes, when they were charged to a whole budget (OpenCountedFile, input_whole.h).
    uint32_t CountedBytes = 0;
    friend std::unique_ptr<InFile> OpenCountedFile(const char* name);
    int32_t TokenLine = 1;  // Line when the last token began (restored when it is put back)
    const InBlock* Block = nullptr;  // the innermost open block (kept on the outermost file)
};

// A block of a data file being read (a rule, a dialog, a ship, a component, a definition's section),
// made when the word that opens it has been read (the file's last token) and kept while the block's
// words are read. Meanwhile the end of the file is no end a reader may take: every reader refuses it,
// also where the end is allowed at the file's own level, with an input error that names the line the
// block began on ("Unexpected end of file: the block begun at line 12 has no END"). A file cut short
// (a copy broken off, an editor that saved half) is refused, not read as a shorter file. Blocks nest;
// a file's own level is no block.
class InBlock {
public:
    // closing: the word that closes the block, for the report.
    explicit InBlock(InFile& file, const char* closing = "END");
    ~InBlock();
    InBlock(const InBlock&) = delete;
    InBlock& operator=(const InBlock&) = delete;

private:
    friend class InFile;
    InFile& Top;
    const InBlock* Outer;
    const char* Closing;
    int32_t Line;
    std::string Include;  // the included file it began in (empty for the file itself)
};

// An input file over text held in memory (a copy of bytes); name is what its error reports show.
std::unique_ptr<InFile> MemoryInFile(const std::string& name, const std::string& bytes);

// An input-error handler: when installed it receives the file and the report text instead of the
// log-and-box step, and must not return (a test or fuzz harness throws). nullptr restores the default.
using InputErrorHandler = void (*)(const InFile& file, const std::string& text);
InputErrorHandler SetInputErrorHandler(InputErrorHandler handler);

// While an InputErrorCapture lives on a thread, an input error on that thread throws
// CapturedInputError instead of reaching the handler (or ending the program). A reader that reads bytes
// on a worker thread ahead of the usual read uses it: it reads the same bytes again the usual way to
// report the error, with its file's name and line. Scopes may nest.
struct CapturedInputError { };
class InputErrorCapture {
public:
    InputErrorCapture();
    ~InputErrorCapture();
    InputErrorCapture(const InputErrorCapture&) = delete;
    InputErrorCapture& operator=(const InputErrorCapture&) = delete;

private:
    bool Previous;
};

// The global palette of 100 RGBA colours that "#n" colours index; the old GUI's default colours fill it.
inline constexpr int DefaultColorCount = 100;
extern float DefaultColors[DefaultColorCount][4];
