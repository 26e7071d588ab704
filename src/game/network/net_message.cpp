/*
 * Builds and reads the byte form of session messages. MessageWriter appends values low byte first,
 * while ReadText and ReadField take text back and fail the reader on bad input. Small messages are
 * packed into a MessageBatch: a two-byte type, a key byte, entries that each start with a length
 * byte, and a 0 that ends them. A batch is filled with Append, closed once with Finish, which
 * scrambles it, and needs Reset before it is filled again. WalkBatch undoes the scrambling and
 * hands out the entries.
 */
#include "game/network/net_message.h"

#include <cstring>

#include "basic/math/random.h"
#include "tactical/net/message_kinds.h"

namespace msg {
bool IsClientToServer(uint16_t type) { return TravelsToServer(type); }
bool IsServerToClient(uint16_t type) { return TravelsToClient(type); }
}  // namespace msg

// The first byte is the key and stays readable; each later byte is XORed with a key that grows by
// 0xAA modulo 256, so 0x10 is followed by 0xBA and 0x64. Running it twice restores the bytes.
void NetScramble(uint8_t* bytes, size_t count)
{
    if (!bytes || count == 0)
        return;
    uint8_t key = bytes[0];
    for (size_t i = 1; i < count; ++i) {
        bytes[i] ^= key;
        key = uint8_t(key + 0xAA);
    }
}

uint8_t DrawNetKey() { return uint8_t(Rand() * 256 / 32768); }

MessageBatch::MessageBatch() { Reset(); }

void MessageBatch::Reserve(size_t total)
{
    size_t capacity = Bytes.size();
    while (capacity < total)
        capacity += Step;
    if (capacity != Bytes.size())
        Bytes.resize(capacity);
}

void MessageBatch::Reset()
{
    if (Bytes.empty())
        Bytes.resize(Step);
    Bytes[0] = uint8_t(msg::Batch);
    Bytes[1] = uint8_t(msg::Batch >> 8);
    Bytes[2] = 0;
    Size = 3;
}

bool MessageBatch::Append(const uint8_t* message, size_t size)
{
    if (!message || size == 0 || size > msg::MaxBatched)
        return false;
    // Room is made for the length byte as well as the message. Bytes.size() is the capacity, and
    // Size counts what is in use.
    Reserve(Size + size + 1);
    Bytes[Size++] = uint8_t(size);
    std::memcpy(Bytes.data() + Size, message, size);
    Size += size;
    return true;
}

void MessageBatch::Finish() { Finish(DrawNetKey()); }

void MessageBatch::Finish(uint8_t key)
{
    Reserve(Size + 1);
    Bytes[Size++] = 0;
    Bytes[2] = key;
    NetScramble(Bytes.data() + 2, Size - 2);
}

bool WalkBatch(uint8_t* batch, size_t size, const std::function<void(const uint8_t*, size_t)>& visit)
{
    // Type, key and at least the terminator.
    if (!batch || size < 4 || MessageType(batch, size) != msg::Batch)
        return false;
    // This works in place, so the caller's buffer is changed, and walking the same buffer twice
    // would scramble it again.
    NetScramble(batch + 2, size - 2);
    size_t at = 3;
    bool terminated = false;
    while (at < size) {
        const size_t length = batch[at++];
        // The 0 entry ends the batch; bytes after it are not the batch's.
        if (length == 0) {
            terminated = true;
            break;
        }
        // An entry may not run past the end, nor be a batch itself, which rules out nesting.
        if (length > size - at || MessageType(batch + at, length) == msg::Batch)
            return false;
        at += length;
    }
    if (!terminated)
        return false;
    // Entries are visited only after the whole batch has passed, so a malformed one delivers
    // nothing. With lengths 2 and 3, the length bytes sit at 3 and 6 and the terminator at 10.
    for (at = 3; batch[at] != 0; at += 1 + batch[at])
        visit(batch + at + 1, batch[at]);
    return true;
}

MessageWriter::MessageWriter(uint16_t type) { U16(type); }

MessageWriter& MessageWriter::U8(uint8_t v)
{
    Out.push_back(v);
    return *this;
}
MessageWriter& MessageWriter::U16(uint16_t v)
{
    Out.push_back(uint8_t(v));
    Out.push_back(uint8_t(v >> 8));
    return *this;
}
MessageWriter& MessageWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        Out.push_back(uint8_t(v >> (8 * i)));
    return *this;
}
MessageWriter& MessageWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}
MessageWriter& MessageWriter::Bytes(const void* data, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(data);
    Out.insert(Out.end(), b, b + n);
    return *this;
}
MessageWriter& MessageWriter::Text(const char* text, size_t max)
{
    const size_t n = text ? strnlen(text, max) : 0;
    Bytes(text, n);
    return U8(0);
}
MessageWriter& MessageWriter::Field(const char* text, size_t width)
{
    // Width must be at least 1. One byte is held back so that a 0 always follows the text: "abc"
    // in a width of 8 gets five zeros.
    const size_t n = text ? strnlen(text, width - 1) : 0;
    Bytes(text, n);
    Out.insert(Out.end(), width - n, 0);
    return *this;
}

bool ReadText(ByteReader& r, size_t max, std::string& out)
{
    out.clear();
    while (r.Ok()) {
        const uint8_t c = r.U8();
        if (!r.Ok())
            return false;
        if (c == 0)
            return true;
        // The terminator is tested first, so a text of exactly max characters passes and one more
        // character fails the reader.
        if (out.size() == max) {
            r.Fail();
            return false;
        }
        out.push_back(char(c));
    }
    return false;
}

bool ReadField(ByteReader& r, size_t width, std::string& out)
{
    bool terminated = false;
    out = r.Name(width, &terminated);
    if (!terminated)
        r.Fail();
    return r.Ok();
}
