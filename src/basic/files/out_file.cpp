// OutFile: buffered reading and writing with scrambling, titles and LZRW3-A blocks (see out_file.h).
#include "basic/files/out_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "basic/core/little_endian.h"
#include "basic/core/parallel.h"
#include "basic/files/background_removal.h"
#include "basic/files/in_file.h"
#include "basic/files/lzrw3a.h"
#include "basic/files/number_text.h"
#include "basic/files/pack_file.h"
#include "platform/system/path_resolver.h"
#include "platform/system/start_stop.h"

namespace {

constexpr float RadToDeg = 57.295776f;

// The files' large buffers (a compressed file is held whole in memory) are allocated in whole 2 MiB
// pages where the system offers them: a fresh buffer of some megabytes otherwise takes a page fault
// for every 4 KiB the decompression or the writer first touches, which costs several times the
// decompression itself. Smaller buffers come from malloc. Every buffer is given back with FreeBytes.
constexpr size_t LargePage = size_t(2) << 20;

uint8_t* AllocateBytes(size_t size)
{
    size = std::max<size_t>(size, 1);
    if (size < LargePage) {
        void* p = std::malloc(size);
        if (!p)
            throw std::bad_alloc();
        return static_cast<uint8_t*>(p);
    }
    const size_t rounded = (size + LargePage - 1) & ~(LargePage - 1);
    void* p = std::aligned_alloc(LargePage, rounded);
    if (!p)
        throw std::bad_alloc();
    ::madvise(p, rounded, MADV_HUGEPAGE);  // only advice: without large pages the buffer works the same
    return static_cast<uint8_t*>(p);
}

void FreeBytes(uint8_t* bytes) { std::free(bytes); }

// Compressed bytes written to a new file between two head starts of its write-back (StartWriteBack).
constexpr uint32_t WriteBackStep = 64u << 10;

// Asks the system to start writing a file's dirty pages to the disk without waiting for them (only a
// head start for a later sync: no effect where the system has no such call).
void StartWriteBack(int descriptor)
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)descriptor;
#endif
}

struct BytesDeleter {
    void operator()(uint8_t* bytes) const { FreeBytes(bytes); }
};
using Bytes = std::unique_ptr<uint8_t, BytesDeleter>;

// Scratch kept for the next file of this thread, so that saving or loading again neither grows a
// buffer step by step nor faults in fresh pages: the buffer of the last compressed file written or
// read (it held the whole file; a reader takes it when the file fits) and the room its compressed
// bytes took. Buffers beyond SpareLimit are not kept.
constexpr int64_t SpareLimit = 64 << 20;
thread_local Bytes SpareBuffer;
thread_local int32_t SpareCapacity = 0;
thread_local Bytes PackedScratch;
thread_local uint32_t PackedCapacity = 0;

}  // namespace

OutFile::OutFile() = default;

OutFile::~OutFile() { CloseInline(); }

void OutFile::Reset()
{
    // A temporary file written is now in place or gone.
    if (!TempPath.empty())
        platform::EndFileWrite();
    Name.clear();
    Limit = 0;
    Unscrambled = false;
    Open = false;
    Writing = false;
    Size = 0;
    Position = 0;
    Handle = nullptr;
    Source = nullptr;
    Buffer = nullptr;
    Cursor = Capacity = Valid = 0;
    Compressed = Scrambled = false;
    Key = 0;
    BlockKeyPosition = WriteBackMark = 0;
    Failed = false;
    Growing = false;
    DiskPath.clear();
    TempPath.clear();
    MemoryTarget = nullptr;
    MemoryBytes = nullptr;
    MemorySize = 0;
}

bool OutFile::OpenRead(const char* name, const char* title, const FileReadOptions& options)
{
    const bool throughPacks = options.ThroughPacks;
    const bool scrambled = options.Scrambled;
    const bool compressed = options.Compressed;
    const uint32_t blockLimit = options.BlockLimit;
    Close();
    if (!name)
        return false;
    Name = name;
    if (throughPacks) {
        if (!PackChain)
            return false;
        Source = PackChain->OpenFile(name, nullptr);
        if (!Source) {
            Reset();
            return false;
        }
        Size = Source->Size;
    } else {
        std::string path = platform::ResolveGamePath(name);
        std::error_code ec;
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
            Reset();
            return false;
        }
        Handle = std::fopen(path.c_str(), "rb");
        if (!Handle) {
            Reset();
            return false;
        }
        uintmax_t length = std::filesystem::file_size(path, ec);
        if (ec || length > 0xFFFFFFFFu) {
            std::fclose(Handle);
            Reset();
            return false;
        }
        Size = uint32_t(length);
    }
    Open = true;
    Writing = false;
    Scrambled = scrambled;
    Compressed = compressed;
    Key = ScrambleKeyAt(0);
    Position = 0;
    if (compressed) {
        if (!ReadCompressedBlocks(blockLimit)) {
            Close();
            return false;
        }
    } else {
        Capacity = FileBufferSize;
        Buffer = AllocateBytes(size_t(Capacity));
    }
    if (scrambled) {
        const size_t titleLength = title ? std::strlen(title) : 0;
        std::vector<uint8_t> read(titleLength);
        if (ReadBytes(read.data(), uint32_t(titleLength)) != titleLength ||
            (titleLength && std::memcmp(read.data(), title, titleLength) != 0)) {
            Close();
            return false;
        }
    }
    return true;
}

uint32_t OutFile::ReadRaw(void* destination, uint32_t count)
{
    if (count == 0)
        return 0;
    if (Source)
        return Source->Read(destination, count);
    if (Handle)
        return uint32_t(std::fread(destination, 1, count, Handle));
    return 0;
}

bool OutFile::ReadCompressedBlocks(uint32_t blockLimit)
{
    // Every block's header and compressed bytes are read and checked first; then the blocks are
    // unscrambled and decompressed at once, each straight into its place in the file's buffer, which
    // is not zero-filled first (the decompression writes every byte of it). The compressed bytes go
    // through a scratch buffer kept for the next file of this thread, so large files do not fault in
    // fresh pages twice.
    struct Block {
        uint32_t Packed;  // where its compressed bytes start in the scratch buffer (and in the key stream)
        uint32_t PackedSize;
        uint32_t Start;  // where its content starts in the file
        uint32_t Size;
    };
    thread_local Bytes packed;
    thread_local uint32_t packedCapacity = 0;
    std::vector<Block> blocks;
    // The stored size of the file: a block can claim no more compressed bytes than remain in it.
    const uint64_t fileSize = Size;
    uint64_t consumed = 0;
    uint32_t total = 0;
    uint32_t packedTotal = 0;  // the key stream runs over the compressed bytes of all blocks
    bool ok = true;
    for (;;) {
        if (blockLimit && blocks.size() >= blockLimit)
            break;
        uint8_t header[12];
        uint32_t got = ReadRaw(header, sizeof header);
        if (got == 0 && !blocks.empty())
            break;  // the end of the file after a whole block
        if (got != sizeof header || LoadLe32(header) != CompressedBlockMagic) {
            ok = false;
            break;
        }
        consumed += sizeof header;
        const uint32_t usize = LoadLe32(header + 4);
        const uint32_t csize = LoadLe32(header + 8);
        // LZRW3-A expands at most 288 bytes out of a 34-byte group, so a block claiming more than nine
        // times its data is false: refused before anything is allocated for it.
        if (usize > MaxCompressedBlockSize || csize < Lzrw3aFlagBytes || csize > MaxCompressedBlockSize ||
            consumed + csize > fileSize || uint64_t(usize) > uint64_t(csize - Lzrw3aFlagBytes) * 9 ||
            uint64_t(total) + usize > MaxCompressedFileSize) {
            ok = false;
            break;
        }
        // The compressed bytes of all blocks lie one after another (within the file's size, checked
        // above), in room for the whole file unless only some blocks are read: growing it step by step
        // would fault in fresh pages at every step.
        if (uint64_t(packedTotal) + csize > packedCapacity) {
            const uint32_t grownSize =
                uint32_t(blockLimit ? std::min<uint64_t>(std::max<uint64_t>(uint64_t(packedTotal) + csize,
                                                                            uint64_t(packedCapacity) * 2),
                                                         fileSize)
                                    : fileSize);
            Bytes grown(AllocateBytes(grownSize));
            if (packedTotal)
                std::memcpy(grown.get(), packed.get(), packedTotal);
            packed = std::move(grown);
            packedCapacity = grownSize;
        }
        if (ReadRaw(packed.get() + packedTotal, csize) != csize) {
            ok = false;
            break;
        }
        consumed += csize;
        blocks.push_back({packedTotal, csize, total, usize});
        packedTotal += csize;
        total += usize;
    }
    if (ok) {
        // The buffer holds the content and one byte more (a taker's terminating zero).
        const uint64_t wanted = uint64_t(total) + 1;
        if (SpareBuffer && wanted <= uint64_t(SpareCapacity)) {
            // The buffer of the last compressed file closed on this thread, whose pages are present
            // already: faulting in fresh pages for a file of some megabytes costs more than its
            // decompression.
            Capacity = SpareCapacity;
            Buffer = SpareBuffer.release();
            SpareCapacity = 0;
        } else {
            Buffer = AllocateBytes(size_t(wanted));
            Capacity = int32_t(wanted);
        }
        Buffer[total] = 0;
        std::atomic<bool> allDecompressed{true};
        // (The scratch buffer is this thread's: the jobs are given its address, not its name.)
        uint8_t* const packedBytes = packed.get();
        const auto decompress = [&](uint32_t i) {
            const Block& block = blocks[i];
            uint8_t* bytes = packedBytes + block.Packed;
            if (Scrambled)
                for (uint32_t k = 0; k < block.PackedSize; ++k)
                    bytes[k] ^= ScrambleKeyAt(block.Packed + k);
            uint32_t produced = block.Size;
            if (!Lzrw3a(Lzrw3aDecompress, bytes, block.PackedSize, Buffer + block.Start, produced) ||
                produced != block.Size)
                allDecompressed = false;
        };
        // Small files are decompressed on this thread: handing them out would cost more than it saves.
        if (blocks.size() > 1 && total >= 2 * CompressedPartSize)
            parallel::Run(uint32_t(blocks.size()), decompress);
        else
            for (uint32_t i = 0; i < blocks.size(); ++i)
                decompress(i);
        ok = allDecompressed;
    }
    // A very large scratch buffer is not kept beyond this file.
    if (packedCapacity > (64u << 20)) {
        packed.reset();
        packedCapacity = 0;
    }
    if (!ok)
        return false;
    Size = total;
    Valid = int32_t(total);
    Cursor = 0;
    return true;
}

uint8_t* OutFile::TakeBuffer(size_t& capacity)
{
    capacity = 0;
    if (!Open || Writing || !Compressed || !Buffer)
        return nullptr;
    uint8_t* bytes = Buffer;
    capacity = size_t(Capacity);
    Buffer = nullptr;
    Capacity = Valid = Cursor = 0;
    Size = Position = 0;
    return bytes;
}

void ReturnFileBuffer(uint8_t* bytes, size_t capacity)
{
    if (bytes && capacity <= size_t(SpareLimit) && capacity > size_t(SpareCapacity)) {
        SpareBuffer.reset(bytes);
        SpareCapacity = int32_t(capacity);
    } else {
        FreeBytes(bytes);
    }
}

namespace {
// Creates a temporary file beside path that no other writer uses, for writing: "<path>.<process>-<n>.tmp"
// with n counting up, created only when it does not exist yet (so two writers of one target, in this
// process or another, never share it). Its name goes to tempPath; none when it cannot be created.
std::FILE* OpenUniqueTemp(const std::string& path, std::string& tempPath)
{
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::FILE* f = fdopen(fd, "wb");
            if (!f) {
                ::close(fd);
                std::remove(tempPath.c_str());
            }
            return f;
        }
        if (errno != EEXIST)
            break;
    }
    tempPath.clear();
    return nullptr;
}

// The size from which a replaced file is removed on the background thread.
constexpr off_t BackgroundRemovalSize = 256 << 10;

// Puts a new file (temp, synced) in the target's place, as a rename over the target would. Where the
// system can swap two names at once, the two files swap (as atomically as a rename replaces) and the
// previous file, left under the temporary name, is removed on the background thread: freeing its
// blocks takes the file system about as long as writing a small file, and the new file is in place
// without it. A target that is a folder is swapped back and refused, as a rename refuses it. Without
// a previous file, or on a file system that cannot swap, the new file is renamed.
bool PutInPlace(const std::string& temp, const std::string& target)
{
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        struct stat previous { };
        if (::lstat(temp.c_str(), &previous) == 0 && S_ISDIR(previous.st_mode)) {
            ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
            return false;
        }
        // (A small file is freed at once as fast as it is handed over.)
        if (previous.st_size >= BackgroundRemovalSize)
            RemoveInBackground(temp);
        else
            ::unlink(temp.c_str());
        return true;
    }
#endif
    return std::rename(temp.c_str(), target.c_str()) == 0;
}
}  // namespace

bool OutFile::OpenWrite(const char* name, const char* title, const FileWriteOptions& options)
{
    const bool scrambled = options.Scrambled;
    const bool compressed = options.Compressed;
    const bool append = options.Append;
    Close();
    if (!name || (scrambled && !title) || (compressed && append))
        return false;
    Name = name;
    DiskPath = platform::MapGamePath(name);
    if (append) {
        Handle = std::fopen(DiskPath.c_str(), "r+b");
        if (!Handle)
            Handle = std::fopen(DiskPath.c_str(), "w+b");
    } else {
        platform::BeginFileWrite();
        Handle = OpenUniqueTemp(DiskPath, TempPath);
        if (TempPath.empty())
            platform::EndFileWrite();
    }
    if (!Handle) {
        Reset();
        return false;
    }
    Open = true;
    Writing = true;
    Scrambled = scrambled;
    Compressed = compressed;
    if (compressed && SpareBuffer) {
        // The whole file is held in memory: the buffer of the last one written is the likely size.
        Capacity = SpareCapacity;
        Buffer = SpareBuffer.release();
        SpareCapacity = 0;
    } else {
        Capacity = FileBufferSize;
        Buffer = AllocateBytes(size_t(Capacity));
    }
    Key = ScrambleKeyAt(0);
    if (append) {
        if (std::fseek(Handle, 0, SEEK_END) != 0) {
            Close();
            return false;
        }
        long end = std::ftell(Handle);
        Size = Position = end > 0 ? uint32_t(end) : 0;
        Key = ScrambleKeyAt(Position);
    } else if (scrambled) {
        Write(title, uint32_t(std::strlen(title)));
    }
    return true;
}

bool OutFile::OpenMemory(std::string* target)
{
    Close();
    if (!target)
        return false;
    Handle = open_memstream(&MemoryBytes, &MemorySize);
    if (!Handle) {
        Reset();
        return false;
    }
    MemoryTarget = target;
    StartWritingInMemory("(memory)");
    return true;
}

void OutFile::StartWritingInMemory(const char* name)
{
    Name = name;
    Open = true;
    Writing = true;
    Capacity = FileBufferSize;
    Buffer = AllocateBytes(size_t(Capacity));
    Key = ScrambleKeyAt(0);
}

bool OutFile::OpenBuffer()
{
    if (Open && Growing) {
        Cursor = 0;
        Size = Position = 0;
        Failed = false;
        return true;
    }
    Close();
    Growing = true;
    StartWritingInMemory("(buffer)");
    return true;
}

bool OutFile::Flush()
{
    if (!Writing || Compressed || Growing || Cursor == 0)
        return true;
    bool ok = Handle && std::fwrite(Buffer, 1, size_t(Cursor), Handle) == size_t(Cursor);
    Cursor = 0;
    if (!ok)
        Failed = true;
    return ok;
}

bool OutFile::PutBlock(uint8_t* packed, uint32_t packedSize, uint32_t size)
{
    if (Scrambled)
        for (uint32_t i = 0; i < packedSize; ++i)
            packed[i] ^= ScrambleKeyAt(BlockKeyPosition + i);
    BlockKeyPosition += packedSize;
    uint8_t header[12];
    StoreLe32(header, CompressedBlockMagic);
    StoreLe32(header + 4, size);
    StoreLe32(header + 8, packedSize);
    if (!Handle || std::fwrite(header, 1, sizeof header, Handle) != sizeof header ||
        std::fwrite(packed, 1, packedSize, Handle) != packedSize)
        return false;
    // A new file is synced when it closes: the disk starts on the blocks written so far while the rest
    // are made, which leaves less for that sync to wait for.
    if (!TempPath.empty() && BlockKeyPosition - WriteBackMark >= WriteBackStep) {
        if (std::fflush(Handle) != 0)
            return false;
        StartWriteBack(fileno(Handle));
        WriteBackMark = BlockKeyPosition;
    }
    return true;
}

bool OutFile::WriteCompressed()
{
    if (!Open || !Writing || !Compressed)
        return false;
    // What the file holds goes out as one block, or, from two parts' size on, as blocks of about equal
    // size, compressed at once on the worker pool. Each block is what compressing its part alone gives,
    // whatever the number of threads.
    const uint32_t length = uint32_t(Cursor);
    const uint32_t parts = CompressedPartCount(length);
    const uint32_t partLength = parts > 1 ? (length - 1) / parts + 1 : length;
    // Every part is compressed into a room of its own: its length and the compressor's slack.
    const uint64_t room = uint64_t(length) + uint64_t(parts) * Lzrw3aCompressSlack;
    if (room > PackedCapacity) {
        PackedScratch.reset(AllocateBytes(size_t(room)));
        PackedCapacity = uint32_t(room);
    }
    uint8_t* const packed = PackedScratch.get();
    std::vector<uint32_t> packedSizes(parts);
    const auto packedAt = [&](uint32_t part) { return packed + size_t(part) * (partLength + Lzrw3aCompressSlack); };
    bool ok = Handle != nullptr;
    const auto writePart = [&](uint32_t part) {
        ok = ok && PutBlock(packedAt(part), packedSizes[part], std::min(partLength, length - part * partLength));
    };
    // Each part goes out as soon as it and every part before it are compressed (the key stream runs on
    // from the part before), so that the writing overlaps the compression of the later parts. One
    // thread at a time writes: a thread that finds another writing leaves its part to it.
    parallel::InOrder writing(parts, writePart);
    const auto compress = [&](uint32_t part) {
        const uint32_t from = part * partLength;
        Lzrw3a(Lzrw3aCompress, Buffer + from, std::min(partLength, length - from), packedAt(part), packedSizes[part]);
        writing.Ready(part);
    };
    if (parts > 1)
        parallel::Run(parts, compress);
    else
        compress(0);
    if (PackedCapacity > SpareLimit) {
        PackedScratch.reset();
        PackedCapacity = 0;
    }
    Cursor = 0;
    if (!ok)
        Failed = true;
    return ok;
}

void PackText(const void* text, uint32_t size, PackedText& packed)
{
    packed.Size = size;
    packed.PackedSize = 0;
    if (packed.Bytes.size() < size_t(size) + Lzrw3aCompressSlack)
        packed.Bytes.resize(size_t(size) + Lzrw3aCompressSlack);
    Lzrw3a(Lzrw3aCompress, static_cast<const uint8_t*>(text), size, packed.Bytes.data(), packed.PackedSize);
}

bool OutFile::WritePacked(PackedText& packed)
{
    if (!Open || !Writing || !Compressed)
        return false;
    if (packed.Size == 0)
        return true;
    if (Cursor > 0 && !WriteCompressed())
        return false;
    const bool ok = PutBlock(packed.Bytes.data(), packed.PackedSize, packed.Size);
    packed.PackedSize = 0;  // its bytes are scrambled: they go into no other file
    Position += packed.Size;
    Size = std::max(Size, Position);
    if (!ok)
        Failed = true;
    return ok;
}

bool OutFile::Close()
{
    if (!Open) {
        if (Source || Handle || Buffer) {
            // A half-opened file (an open that failed midway).
            delete Source;
            if (Handle)
                std::fclose(Handle);
            FreeBytes(Buffer);
            Reset();
        }
        return true;
    }
    bool ok = true;
    if (Writing) {
        // A compressed file whose last block was written by WriteCompressed ends without an empty one.
        ok = Compressed ? ((Cursor == 0 && BlockKeyPosition > 0) || WriteCompressed()) : Flush();
        if (Handle) {
            // (A stream whose earlier flush failed may have dropped what it held: its error stays.)
            if (std::fflush(Handle) != 0 || std::ferror(Handle))
                ok = false;
            // A new file's bytes are on the disk before its name replaces the previous file.
            if (ok && !TempPath.empty() && ::fsync(fileno(Handle)) != 0)
                ok = false;
            if (std::fclose(Handle) != 0)
                ok = false;
        }
        Handle = nullptr;
        ok = ok && !Failed;
        if (MemoryTarget) {
            if (ok)
                MemoryTarget->assign(MemoryBytes ? MemoryBytes : "", MemorySize);
            std::free(MemoryBytes);
        }
        if (!TempPath.empty()) {
            // (unlink: what stands under the temporary name now is never a folder, even after a failed swap.)
            ok = ok && PutInPlace(TempPath, DiskPath);
            if (!ok)
                ::unlink(TempPath.c_str());
        }
    } else {
        if (Handle)
            std::fclose(Handle);
        delete Source;
    }
    ReleaseBuffer();
    Reset();
    return ok;
}

void OutFile::Discard()
{
    if (MemoryTarget)
        Failed = true;  // nothing reaches the target
    if (!Open || !Writing || TempPath.empty()) {
        Close();
        return;
    }
    if (Handle)
        std::fclose(Handle);
    Handle = nullptr;
    std::error_code ec;
    std::filesystem::remove(TempPath, ec);
    ReleaseBuffer();
    Reset();
}

int RemoveAbandonedTemporaries(const char* folder)
{
    if (!folder)
        return 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(platform::MapGamePath(folder), ec);
    if (ec)
        return 0;
    int removed = 0;
    for (const std::filesystem::directory_entry& entry : it) {
        // "<name>.<process>-<n>.tmp": the process's number between the last two dots.
        const std::string file = entry.path().filename().string();
        if (file.size() < 5 || file.compare(file.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string stem = file.substr(0, file.size() - 4);
        const size_t dot = stem.rfind('.');
        const size_t dash = stem.rfind('-');
        if (dot == std::string::npos || dash == std::string::npos || dash < dot + 2 || dash + 1 >= stem.size())
            continue;
        long pid = 0;
        const char* first = stem.data() + dot + 1;
        if (std::from_chars(first, stem.data() + dash, pid).ptr != stem.data() + dash || pid <= 0)
            continue;
        long n = 0;
        if (std::from_chars(stem.data() + dash + 1, stem.data() + stem.size(), n).ptr != stem.data() + stem.size())
            continue;
        // A writer still running (this process or another) keeps its file.
        if (pid == long(getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (std::filesystem::remove(entry.path(), ec))
            ++removed;
    }
    return removed;
}

bool OutFile::Seek(uint32_t position)
{
    if (!Open || Compressed || Growing)
        return false;
    position = std::min(position, Size);
    if (Limit)
        position = std::min(position, Limit);
    if (Writing && !Flush())
        return false;
    bool ok = true;
    if (Source)
        Source->Seek(position);
    else if (Handle)
        ok = std::fseek(Handle, long(position), SEEK_SET) == 0;
    Position = position;
    Cursor = 0;
    Valid = 0;
    Key = ScrambleKeyAt(position);
    return ok;
}

void OutFile::ReleaseBuffer()
{
    if (Compressed && Buffer && Capacity <= SpareLimit && Capacity > SpareCapacity) {
        SpareBuffer.reset(Buffer);
        SpareCapacity = Capacity;
    } else {
        FreeBytes(Buffer);
    }
    Buffer = nullptr;
}

bool OutFile::MakeRoom()
{
    if (!Compressed && !Growing)
        return Flush();
    // A compressed file is held whole in memory until Close, and so is a buffer file. The buffer
    // doubles (at least by CompressedGrowth), so a large file is not copied once per growth step.
    const uint64_t grownSize = std::min<uint64_t>(
        std::max<uint64_t>(uint64_t(Capacity) * 2, uint64_t(Capacity) + CompressedGrowth), MaxCompressedFileSize);
    if (grownSize <= uint64_t(Capacity)) {
        Failed = true;
        return false;
    }
    uint8_t* grown = AllocateBytes(size_t(grownSize));
    std::memcpy(grown, Buffer, size_t(Cursor));
    FreeBytes(Buffer);
    Buffer = grown;
    Capacity = int32_t(grownSize);
    return true;
}

void OutFile::ScrambleRun(uint8_t* bytes, uint32_t count)
{
    const uint8_t key = Key;
    if (!Unscrambled)
        for (uint32_t i = 0; i < count; ++i)
            bytes[i] ^= uint8_t(key + 0x9Du * i);
    Key = uint8_t(key + 0x9Du * count);
}

bool OutFile::PutByte(uint8_t byte)
{
    if (Cursor >= Capacity && !MakeRoom())
        return false;
    if (Scrambled && !Compressed) {
        if (!Unscrambled)
            byte ^= Key;
        Key = uint8_t(Key + 0x9D);
    }
    Buffer[Cursor++] = byte;
    ++Position;
    Size = std::max(Size, Position);
    return true;
}

bool OutFile::GetByte(uint8_t& byte)
{
    if (Position >= Size || (Limit && Position >= Limit))
        return false;
    if (Compressed) {
        byte = Buffer[Position++];
        return true;
    }
    if (Cursor >= Valid) {
        uint32_t n = ReadRaw(Buffer, uint32_t(Capacity));
        if (n == 0)
            return false;
        Valid = int32_t(n);
        Cursor = 0;
    }
    byte = Buffer[Cursor++];
    if (Scrambled) {
        if (!Unscrambled)
            byte ^= Key;
        Key = uint8_t(Key + 0x9D);
    }
    ++Position;
    return true;
}

uint32_t OutFile::WriteRuns(const void* bytes, uint32_t count)
{
    if (!Open || !Writing)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t written = 0;
    while (written < count) {
        if (!Compressed && !Scrambled && !Growing && count - written >= uint32_t(Capacity)) {
            // A plain file takes a run of a buffer's size or more straight from the caller's bytes:
            // what is buffered goes first, then the run in one write.
            const uint32_t n = count - written;
            if (!Flush())
                break;
            if (!Handle || std::fwrite(p + written, 1, n, Handle) != n) {
                Failed = true;
                break;
            }
            Position += n;
            written += n;
            break;
        }
        if (Cursor >= Capacity && !MakeRoom())
            break;
        const uint32_t n = std::min(count - written, uint32_t(Capacity - Cursor));
        uint8_t* dst = Buffer + Cursor;
        std::memcpy(dst, p + written, n);
        if (Scrambled && !Compressed)
            ScrambleRun(dst, n);
        Cursor += int32_t(n);
        Position += n;
        written += n;
    }
    Size = std::max(Size, Position);
    return written;
}

uint32_t OutFile::NewLine() { return Write("\r\n", 2); }

int OutFile::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = VPrintf(format, args);
    va_end(args);
    return n;
}

int OutFile::VPrintf(const char* format, va_list args)
{
    if (!Open || !Writing)
        return 0;
    char text[1024];
    size_t length = 0;
    bool formatted = false;
    va_list copy;
    if (char* room = WriteRoom(2 * sizeof text)) {
        // Formatted in place with the line ends widened as it goes, when nothing is cut.
        va_copy(copy, args);
        const bool whole = FormatPrintfLines(room, sizeof text, format, copy, &length);
        va_end(copy);
        if (whole) {
            Wrote(uint32_t(length));
            return int(length);
        }
        // Else formatted in place; the line ends are widened there from the end when the converted
        // text fits the 1,024 bytes it is cut to (else converted from a copy, as below).
        va_copy(copy, args);
        formatted = FormatPrintf(room, sizeof text, format, copy, &length);
        va_end(copy);
        if (formatted) {
            size_t lineEnds = 0;
            for (const char* c = room; (c = static_cast<const char*>(std::memchr(c, '\n', size_t(room + length - c))));
                 ++c)
                ++lineEnds;
            if (length + lineEnds <= sizeof text) {
                char* from = room + length;
                for (char* to = from + lineEnds; to != from;) {
                    const char c = *--from;
                    *--to = c;
                    if (c == '\n')
                        *--to = '\r';
                }
                Wrote(uint32_t(length + lineEnds));
                return int(length + lineEnds);
            }
            std::memcpy(text, room, length);
            text[length] = 0;
        }
    } else {
        va_copy(copy, args);
        formatted = FormatPrintf(text, sizeof text, format, copy, &length);
        va_end(copy);
    }
    if (!formatted) {
        std::vsnprintf(text, sizeof text, format, args);
        length = std::strlen(text);
    }
    // Every LF becomes CR LF; the converted text is cut to its 1,024-byte buffer (text without an LF
    // is shorter than that already). The runs between line ends are copied whole.
    const char* end = text + length;
    const char* lineEnd = static_cast<const char*>(std::memchr(text, '\n', length));
    if (!lineEnd)
        return int(Write(text, uint32_t(length)));
    char converted[1024];
    size_t n = 0;
    for (const char* c = text;;) {
        const char* runEnd = lineEnd ? lineEnd : end;
        const size_t run = std::min(size_t(runEnd - c), sizeof converted - n);
        std::memcpy(converted + n, c, run);
        n += run;
        if (!lineEnd || c + run != lineEnd || n + 2 > sizeof converted)
            break;
        converted[n++] = '\r';
        converted[n++] = '\n';
        c = lineEnd + 1;
        lineEnd = static_cast<const char*>(std::memchr(c, '\n', size_t(end - c)));
    }
    return int(Write(converted, uint32_t(n)));
}

void OutFile::PrintInt(int value) { Printf(" %d", value); }
void OutFile::PrintHex32(uint32_t value) { Printf(" 0x%08X", value); }
void OutFile::PrintFloat(float value)
{
    char text[1 + GeneralTextSize] = {' '};
    Write(text, uint32_t(FormatGeneral(text + 1, FiniteNumber(double(value)), 6) - text));
}
void OutFile::PrintString(const char* text) { Printf(" \"%s\"", text ? text : ""); }

void OutFile::PrintVec3(const float* v, bool bracketed)
{
    if (bracketed)
        Printf(" <%G, %G, %G>", double(v[0]), double(v[1]), double(v[2]));
    else
        Printf(" %G %G %G", double(v[0]), double(v[1]), double(v[2]));
}

void OutFile::PrintVec4(const float* v, bool bracketed)
{
    if (bracketed)
        Printf(" <%G, %G, %G, %G>", double(v[0]), double(v[1]), double(v[2]), double(v[3]));
    else
        Printf(" %G %G %G %G", double(v[0]), double(v[1]), double(v[2]), double(v[3]));
}

void OutFile::PrintAngles(const float* radians, bool bracketed)
{
    const float degrees[3] = {-radians[1] * RadToDeg, radians[0] * RadToDeg, -radians[2] * RadToDeg};
    PrintVec3(degrees, bracketed);
}

void OutFile::PrintColor(const float* g, bool bracketed)
{
    if (bracketed) {
        Printf(" <");
        for (int i = 0; i < 4; ++i)
            Printf("%s<%G, %G, %G, %G>", i ? ", " : "", double(g[i * 4]), double(g[i * 4 + 1]), double(g[i * 4 + 2]),
                   double(g[i * 4 + 3]));
        Printf(">");
    } else {
        for (int i = 0; i < 4; ++i)
            Printf(" %G %G %G %G", double(g[i * 4]), double(g[i * 4 + 1]), double(g[i * 4 + 2]), double(g[i * 4 + 3]));
    }
}

// The lists below are written as printf would write them, item by item into a local buffer that goes
// out in one Write whenever it fills: a saved battle holds many thousands of such items.
namespace {

class ListText {
public:
    explicit ListText(OutFile& out) : Out(out) { }
    ~ListText() { Flush(); }
    void Put(const char* text, size_t n)
    {
        if (Used + n > sizeof Text)
            Flush();
        std::memcpy(Text + Used, text, n);
        Used += n;
    }
    // value, then a blank ("%d " / "%u ").
    void Decimal(int64_t value)
    {
        if (value >= 0 && value < 10 && Used + 2 <= sizeof Text) {
            // Most items are single digits (flags, races, zeros of empty tables).
            Text[Used++] = char('0' + value);
            Text[Used++] = ' ';
            return;
        }
        char digits[24];
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits - 1, value);
        *r.ptr = ' ';
        Put(digits, size_t(r.ptr - digits) + 1);
    }
    void Flush()
    {
        if (Used)
            Out.Write(Text, uint32_t(Used));
        Used = 0;
    }

private:
    OutFile& Out;
    char Text[1024];
    size_t Used = 0;
};

}  // namespace

void OutFile::PrintHex(const void* bytes, uint32_t count)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    ListText text(*this);
    text.Put(" {", 2);
    for (uint32_t i = 0; i < count; ++i) {
        const char item[3] = {' ', Digits[p[i] >> 4], Digits[p[i] & 15]};
        text.Put(item, 3);
    }
    text.Put(" }", 2);
}

void OutFile::PrintIndexList(const uint8_t* flags, uint32_t from, uint32_t to, bool lineEnd)
{
    ListText text(*this);
    for (uint32_t i = from; i < to; ++i)
        if (flags[i])
            text.Decimal(i);
    text.Put(lineEnd ? ";\r\n" : ";", lineEnd ? 3 : 1);
}

void OutFile::PrintIntList(const int32_t* values, uint32_t count, bool lineEnd)
{
    ListText text(*this);
    for (uint32_t i = 0; i < count; ++i)
        text.Decimal(values[i]);
    text.Put(lineEnd ? ";\r\n" : ";", lineEnd ? 3 : 1);
}

uint32_t OutFile::ReadBytes(void* destination, uint32_t count)
{
    if (!Open || Writing)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    while (done < count) {
        // Copy what the buffer holds in one go, within Size and Limit.
        uint32_t end = Size;
        if (Limit)
            end = std::min(end, Limit);
        if (Position >= end)
            break;
        if (Compressed) {
            uint32_t n = std::min(count - done, end - Position);
            std::memcpy(out + done, Buffer + Position, n);
            Position += n;
            done += n;
            break;
        }
        if (Cursor >= Valid) {
            // A request of at least a buffer's worth is read straight into the destination.
            const uint32_t want = std::min(count - done, end - Position);
            if (want >= uint32_t(Capacity)) {
                const uint32_t n = ReadRaw(out + done, want);
                if (n == 0)
                    break;
                if (Scrambled)
                    ScrambleRun(out + done, n);
                Position += n;
                done += n;
                continue;
            }
            uint8_t b;
            if (!GetByte(b))
                break;
            out[done++] = b;
            continue;
        }
        uint32_t n = std::min({count - done, end - Position, uint32_t(Valid - Cursor)});
        uint8_t* dst = out + done;
        std::memcpy(dst, Buffer + Cursor, n);
        if (Scrambled)
            ScrambleRun(dst, n);
        Cursor += int32_t(n);
        Position += n;
        done += n;
    }
    return done;
}

OutFile& OutFile::ReadByte(uint8_t* destination)
{
    uint8_t b = 0;
    if (ReadBytes(&b, 1) != 1)
        b = 0;
    *destination = b;
    return *this;
}

OutFile& OutFile::ReadDword(uint32_t* destination)
{
    uint8_t b[4] = {0, 0, 0, 0};
    ReadBytes(b, 4);
    *destination = LoadLe32(b);
    return *this;
}
