#pragma once
// The network message format. A message is a 16-bit type (little-endian) and a packed payload; it
// carries no length of its own, so every reader checks the received size against its type's layout
// before it reads a field. Messages under 256 bytes travel in batches (type 1): a key byte, then
// entries of one length byte and that many message bytes, then a 0 entry; everything from the key
// byte to the end is scrambled with the network's own scrambling (the key XORed into each following
// byte, the key raised by 0xAA after each).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/core/byte_reader.h"
#include "basic/core/visible_text.h"

namespace msg {
inline constexpr uint16_t Batch = 1;
// Queued by the server's own network handlers, never accepted from the wire.
inline constexpr uint16_t PlayerCreated = 100;
inline constexpr uint16_t PlayerDestroyed = 110;
inline constexpr uint16_t VoicePlayer = 120;
// Server to client.
inline constexpr uint16_t Result = 1000;
inline constexpr uint16_t Welcome = 1005;
inline constexpr uint16_t Disconnected = 1006;
inline constexpr uint16_t JoinedLeft = 1007;
inline constexpr uint16_t GameCancelled = 1008;
inline constexpr uint16_t ConsoleText = 1010;
inline constexpr uint16_t SessionReset = 1020;
inline constexpr uint16_t SessionDelta = 1021;
inline constexpr uint16_t RaceName = 1025;
inline constexpr uint16_t VoiceRelay = 1030;  // a talker's voice frame passed on to a listener
// Client to server.
inline constexpr uint16_t PlayerInfo = 2000;
inline constexpr uint16_t VoiceMute = 2002;
inline constexpr uint16_t PushToTalk = 2004;
inline constexpr uint16_t VoiceConnect = 2005;  // the player's voice capability, when it changes
inline constexpr uint16_t VoiceData = 2006;  // one voice frame of the talking player
inline constexpr uint16_t Team = 2010;
inline constexpr uint16_t ConsoleLine = 2020;
inline constexpr uint16_t Option = 2030;
inline constexpr uint16_t JoinBattle = 2050;
// Both ways.
inline constexpr uint16_t Chat = 3000;

inline constexpr size_t MaxBatched = 255;  // the largest message a batch entry holds
inline constexpr size_t MaxDeltaRun = 245;  // bytes of one session-block run
inline constexpr int ReplyDone = 0;
inline constexpr int ReplyInvalid = 99;

// True for the types a client may send to the server, and for those the server sends to clients (as
// the table of message kinds says).
bool IsClientToServer(uint16_t type);
bool IsServerToClient(uint16_t type);
}  // namespace msg

inline constexpr uint16_t GameVersion = 4123;

// The network's scrambling over count bytes: the key is bytes[0]; bytes 1.. are XORed with it, the key
// rising by 0xAA after each. Applying it twice gives the bytes back.
void NetScramble(uint8_t* bytes, size_t count);
// A key byte drawn from the program's random sequence.
uint8_t DrawNetKey();

// The 16-bit type of a message, 0 when it is shorter than two bytes.
inline uint16_t MessageType(const uint8_t* m, size_t size) { return size >= 2 ? uint16_t(m[0] | m[1] << 8) : 0; }

// A growing send buffer of batched messages.
class MessageBatch {
public:
    static constexpr size_t Step = 65536;
    MessageBatch();
    // Appends one message of 1..255 bytes (false and nothing appended otherwise).
    bool Append(const uint8_t* message, size_t size);
    // Appends the terminator and scrambles from offset 2 with a drawn key (or the given one).
    void Finish();
    void Finish(uint8_t key);
    bool Empty() const { return Size <= 3; }
    // Back to the empty batch (type and placeholder key) after sending.
    void Reset();
    const uint8_t* Data() const { return Bytes.data(); }
    size_t Length() const { return Size; }
    size_t Capacity() const { return Bytes.size(); }

private:
    void Reserve(size_t total);
    std::vector<uint8_t> Bytes;
    size_t Size = 3;
};

// Unscrambles a received batch in place and hands each entry to the visitor, in order. The whole
// batch is checked first: it must hold a key, entries that fit the received bytes, a 0 terminator and
// no nested batch; bytes after the terminator are ignored. A malformed batch is refused as a whole
// (false) and nothing is visited.
bool WalkBatch(uint8_t* batch, size_t size, const std::function<void(const uint8_t*, size_t)>& visit);

// Builds messages field by field.
class MessageWriter {
public:
    explicit MessageWriter(uint16_t type);
    MessageWriter& U8(uint8_t v);
    MessageWriter& U16(uint16_t v);
    MessageWriter& U32(uint32_t v);
    MessageWriter& F32(float v);
    MessageWriter& Bytes(const void* data, size_t n);
    // The text cut to max characters, then its NUL.
    MessageWriter& Text(const char* text, size_t max);
    // A fixed field of width bytes: the text cut to width - 1 characters, zero-padded.
    MessageWriter& Field(const char* text, size_t width);
    const uint8_t* Data() const { return Out.data(); }
    size_t Size() const { return Out.size(); }
    const std::vector<uint8_t>& Vector() const { return Out; }

private:
    std::vector<uint8_t> Out;
};

// Reads a text that must end with a NUL within max + 1 bytes and within the message.
bool ReadText(ByteReader& r, size_t max, std::string& out);
// Reads a fixed field of width bytes that must hold a NUL.
bool ReadField(ByteReader& r, size_t width, std::string& out);
