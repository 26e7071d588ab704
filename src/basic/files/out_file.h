#pragma once
// OutFile: a buffered file opened either for reading or for writing, with an optional title, the
// position-keyed byte scrambling and LZRW3-A compressed blocks. Saved games, profiles, the multiplayer
// files and the data packs are read and written through it; data-file writers print text through it
// with "\r\n" line ends.
//
// Scrambling: the key at file position p is (0xB3 + 0x9D * p) mod 256; every byte is XORed with the key
// of its position. A scrambled file begins with its title (no terminating zero) in the same stream.
// Compressed layout: blocks of magic 0x42424242, uint32 uncompressed size, uint32 compressed size and
// the LZRW3-A bytes; when scrambled, only the compressed bytes are XORed, with a key stream that starts
// at 0xB3 at the first block's data and continues across blocks. The writer writes what it holds as
// one block, or, when that holds at least two CompressedPartSize, as up to MaxCompressedParts blocks of
// about equal size (each compressed alone, all at once on the worker pool: CompressedPartCount; each
// written as soon as it and those before it are compressed); a reader decompresses the blocks of a
// file at once too.
//
// Writing goes to a temporary file beside the target ("<name>.<process>-<n>.tmp", its own for every
// writer) that Close renames over the target only when every byte was written: a failed write never
// destroys the previous file. A writer that gives up (Discard) leaves the target as it was. The
// temporary file is synced to the disk before the rename, so that the name never stands for a file
// whose bytes a power loss could still take.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basic/files/open_options.h"

class InFile;

inline constexpr uint32_t CompressedBlockMagic = 0x42424242;
inline constexpr int32_t FileBufferSize = 10240;
inline constexpr int32_t CompressedGrowth = 524288;
// Caps on a compressed block's sizes as read from a file: larger claims are refused before any
// allocation (a crafted file must not ask for gigabytes).
inline constexpr uint32_t MaxCompressedBlockSize = 256u << 20;
inline constexpr uint32_t MaxCompressedFileSize = 512u << 20;
// The least a part of a cut block holds, and the most parts a block is cut into. Each part's
// compression starts afresh, so a file of more blocks is larger (a saved battle's 1.8 MB of text in eight
// parts by 7 %), but its parts are compressed, and read back, on as many threads (a large battle's
// save waits for a few parts' compression, not the whole text's). A limited read of the first
// block (a saved game's header, at most 150,000 bytes of text) still gets all it asks for: every part
// holds more than that.
inline constexpr uint32_t CompressedPartSize = 192u << 10;
inline constexpr uint32_t MaxCompressedParts = 8;
// The number of blocks a pending block of length bytes goes out as: one below two parts' size, then
// as many whole parts as it holds, at most MaxCompressedParts.
constexpr uint32_t CompressedPartCount(uint32_t length)
{
    const uint32_t parts = length / CompressedPartSize;
    return parts < 2 ? 1 : parts < MaxCompressedParts ? parts : MaxCompressedParts;
}

// A stretch of a compressed file's text compressed ahead of its place in the file, on any thread (the
// parts of a text made at once on the worker pool): it goes into the file as a block of its own with
// OutFile::WritePacked. Its buffer is kept for the next PackText into it.
struct PackedText {
    std::vector<uint8_t> Bytes;  // the LZRW3-A bytes, PackedSize of them (not scrambled)
    uint32_t Size = 0;  // the text's length
    uint32_t PackedSize = 0;
};
// Compresses size bytes of text into packed; touches nothing else, so any thread may call it.
void PackText(const void* text, uint32_t size, PackedText& packed);

// The scrambling key of file position p.
constexpr uint8_t ScrambleKeyAt(uint32_t position) { return static_cast<uint8_t>(0xB3u + 0x9Du * position); }

class OutFile {
public:
    OutFile();
    ~OutFile();  // closes the file (CloseInline)
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Opens name for reading (closing any open file first). ThroughPacks: the file is opened by name
    // through the pack chain (PackChain) and read through it; else from disk (a game path, resolved
    // without regard to case). Compressed: all blocks (at most BlockLimit when not 0) are read,
    // descrambled and decompressed; a missing magic, a short read, an impossible size or a bad block
    // fails. Scrambled: the title's bytes are read and must equal title, else the file is closed and
    // the result is false.
    bool OpenRead(const char* name, const char* title, const FileReadOptions& options = {});
    // Opens name for writing. False when scrambled without a title or compressed with append, or when
    // the file cannot be created. Append: the existing file (or a new one) is extended; otherwise, when
    // scrambled, the key starts at 0xB3 and the title is written first.
    bool OpenWrite(const char* name, const char* title, const FileWriteOptions& options = {});
    // Opens a plain (neither scrambled nor compressed) file that is kept in memory: Close puts what
    // was written into target when every byte was written (no disk or temporary folder is needed).
    bool OpenMemory(std::string* target);
    // Opens a plain file held whole in memory, in a buffer that grows as it is written (up to
    // MaxCompressedFileSize; a write beyond fails): what was written is Buffer[0 .. Size). Opening a file
    // that is open this way again empties it and keeps its buffer, so that a writer of many texts does
    // not allocate for each. Seek is refused; Close frees the buffer.
    bool OpenBuffer();
    // Writes what is buffered (a compressed file: its last block or blocks), closes the file and, for a new
    // file, renames it over the target. False when anything could not be written; the target then
    // keeps its previous content. Closing a closed file or a file open for reading returns true.
    bool Close();
    void CloseInline() { Close(); }
    // Gives up a file open for writing: the temporary file is removed and the target keeps its
    // previous content (an appended file keeps what was written to it). Any other file is closed.
    void Discard();
    // Not for compressed files (no effect, false). Clamps to Size and Limit, writes buffered output,
    // moves the file position and recomputes the key.
    bool Seek(uint32_t position);
    // A compressed file open for writing: what it holds so far goes out as one block, or as several
    // (CompressedPartCount; compressed and, when scrambled, scrambled on from
    // where the previous block's key stream ended), and the next block begins empty. False when a block
    // could not be written (Close then reports it too).
    bool WriteCompressed();
    // A compressed file open for writing: what it holds goes out first (WriteCompressed), then the text
    // packed ahead (PackText) as the next block, its bytes scrambled in place on the key stream. The
    // file's position moves on by the text's length. False when a block could not be written (Close
    // then reports it too), or for any other file. An empty text writes nothing.
    bool WritePacked(PackedText& packed);
    // A compressed file open for reading: gives its buffer, which holds the file's whole content
    // (Size bytes, then room for at least one more), to the caller, who gives it back with
    // ReturnFileBuffer; capacity receives the buffer's size. The file reads nothing more. None for
    // any other file.
    uint8_t* TakeBuffer(size_t& capacity);

    // Writing (all do nothing unless open for writing). Printf formats into 1,024 bytes and converts
    // each LF into CR LF within another 1,024 bytes (longer output is cut); it returns the bytes written.
    // Printf and the Print functions write a NaN or an infinity in a "%G" or "%f" form as 0: no reader
    // of these files takes them.
    uint32_t Write(const void* bytes, uint32_t count)
    {
        // A run that fits the buffer of a file not scrambled byte by byte is only copied: a saved
        // battle is written as hundreds of thousands of short runs. An empty run writes nothing and is
        // not copied: its bytes may be a null pointer (an empty vector's), which memcpy must never get.
        if (count && count < uint32_t(Capacity - Cursor) && Open && Writing && !(Scrambled && !Compressed)) {
            std::memcpy(Buffer + Cursor, bytes, count);
            Cursor += int32_t(count);
            Position += count;
            if (Size < Position)
                Size = Position;
            return count;
        }
        return WriteRuns(bytes, count);
    }
    // Room for up to count bytes made in place at the end of the buffer, then taken with Wrote: none
    // (write through Write instead) unless the buffer has that room in a file not scrambled byte by byte.
    char* WriteRoom(uint32_t count)
    {
        if (count < uint32_t(Capacity - Cursor) && Open && Writing && !(Scrambled && !Compressed))
            return reinterpret_cast<char*>(Buffer + Cursor);
        return nullptr;
    }
    // Takes count bytes made in the room WriteRoom gave (at most the count asked for there).
    void Wrote(uint32_t count)
    {
        Cursor += int32_t(count);
        Position += count;
        if (Size < Position)
            Size = Position;
    }
    uint32_t NewLine();
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int VPrintf(const char* format, va_list args);

    void PrintInt(int value);
    void PrintHex32(uint32_t value);
    void PrintFloat(float value);
    void PrintString(const char* text);
    void PrintVec3(const float* xyz, bool bracketed);
    void PrintVec4(const float* values, bool bracketed);
    void PrintAngles(const float* radians, bool bracketed);  // -y, x, -z in degrees
    void PrintColor(const float* groups16, bool bracketed);  // 4 groups of 4 floats
    void PrintHex(const void* bytes, uint32_t count);
    void PrintIndexList(const uint8_t* flags, uint32_t from, uint32_t to, bool lineEnd);
    void PrintIntList(const int32_t* values, uint32_t count, bool lineEnd);

    // Reading (nothing on a file open for writing). ReadByte and ReadDword (little-endian) give 0 for
    // bytes that could not be read and return the file for chaining.
    uint32_t ReadBytes(void* destination, uint32_t count);
    OutFile& ReadByte(uint8_t* destination);
    OutFile& ReadDword(uint32_t* destination);

    bool IsOpen() const { return Open; }
    bool WriteFailed() const { return Failed; }

    std::string Name;  // the name given to the open operation
    uint32_t Limit = 0;  // when not 0: reading stops and seeking is clamped at this position
    bool Unscrambled = false;  // the key advances but is not applied
    bool Open = false;
    bool Writing = false;
    uint32_t Size = 0;  // the file's length; for writing, the largest position written so far
    uint32_t Position = 0;  // position in the (uncompressed) byte stream
    std::FILE* Handle = nullptr;
    InFile* Source = nullptr;  // owned: the input file when opened through the pack chain
    uint8_t* Buffer = nullptr;  // owned
    int32_t Cursor = 0;  // next byte in Buffer
    int32_t Capacity = 0;  // Buffer's size
    int32_t Valid = 0;  // bytes read into Buffer (reading)
    bool Compressed = false;
    bool Scrambled = false;
    uint8_t Key = 0;
    uint32_t BlockKeyPosition = 0;  // writing compressed: where the next block's key stream starts
    uint32_t WriteBackMark = 0;  // writing compressed: BlockKeyPosition when the disk was last set writing

private:
    uint32_t WriteRuns(const void* bytes, uint32_t count);  // Write for any run
    bool PutByte(uint8_t byte);
    // Makes room in a full write buffer: a compressed file's buffer grows, another is written out.
    bool MakeRoom();
    // Frees Buffer; a compressed writer's buffer is kept for the thread's next one.
    void ReleaseBuffer();
    // Opens a writer held in memory under name (OpenMemory, OpenBuffer): its first buffer, the key at 0.
    void StartWritingInMemory(const char* name);
    // XORs count bytes with the key stream from Key (unless Unscrambled) and advances Key.
    void ScrambleRun(uint8_t* bytes, uint32_t count);
    // Writes a compressed block of size bytes of text: its header, then its packedSize bytes at
    // packed, scrambled there on the key stream first (when the file is). False when it could not be.
    bool PutBlock(uint8_t* packed, uint32_t packedSize, uint32_t size);
    bool GetByte(uint8_t& byte);
    bool Flush();
    bool ReadCompressedBlocks(uint32_t blockLimit);
    uint32_t ReadRaw(void* destination, uint32_t count);
    void Reset();

    bool Failed = false;  // a write failed: Close reports it and keeps the target
    bool Growing = false;  // held in a buffer that grows (OpenBuffer)
    std::string DiskPath;  // the target on disk (writing)
    std::string TempPath;  // the temporary file written before the rename ("" when appending)
    std::string* MemoryTarget = nullptr;  // a file kept in memory: where Close puts its bytes
    char* MemoryBytes = nullptr;  // the memory stream's bytes (owned by the stream until it closes)
    size_t MemorySize = 0;
};

// Gives back a buffer taken from a compressed file's reader (OutFile::TakeBuffer): it is kept for the
// thread's next compressed file, or freed.
void ReturnFileBuffer(uint8_t* bytes, size_t capacity);

// Removes the temporary files that writers of a process no longer running left in folder (a game
// path) when they were ended midway ("<name>.<process>-<n>.tmp"). The number of files removed.
int RemoveAbandonedTemporaries(const char* folder);
