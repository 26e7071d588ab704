// The message format: the network scrambling, batches built, scrambled and walked back, batches that
// do not hold together, and the HostInfo wire form with its bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/network/host_info.h"
#include "game/network/net_message.h"

namespace {

// The type goes into the first two bytes, low byte first, over the filler, so the size must be at
// least 2.
std::vector<uint8_t> Message(uint16_t type, size_t size, uint8_t fill)
{
    std::vector<uint8_t> m(size, fill);
    m[0] = uint8_t(type);
    m[1] = uint8_t(type >> 8);
    return m;
}

// Walks a copy of the batch and returns the messages the visitor was given, also when the batch is
// refused. Tests can thus tell a refusal before the first visit from one halfway through.
std::vector<std::vector<uint8_t>> Walk(std::vector<uint8_t> batch, bool* ok = nullptr)
{
    std::vector<std::vector<uint8_t>> seen;
    const bool good =
        WalkBatch(batch.data(), batch.size(), [&](const uint8_t* m, size_t n) { seen.emplace_back(m, m + n); });
    if (ok)
        *ok = good;
    return seen;
}

}  // namespace

TEST(NetMessage, ScramblingXorsWithAKeyRisingByAA)
{
    std::vector<uint8_t> b = {0x10, 0, 0, 0, 0xFF};
    // The first byte is the key and stays in clear. The next byte is XORed with the key itself,
    // and from then on the key rises by 0xAA, wrapping at 256: 0x10, 0xBA, 0x64, 0x0E. The last
    // byte becomes 0xFF ^ 0x0E = 0xF1.
    NetScramble(b.data(), b.size());
    EXPECT_EQ(b, (std::vector<uint8_t>{0x10, 0x10, 0xBA, 0x64, 0xF1}));
    // The first byte still holds the key, so the same call undoes the scrambling.
    NetScramble(b.data(), b.size());
    EXPECT_EQ(b, (std::vector<uint8_t>{0x10, 0, 0, 0, 0xFF}));
}

TEST(NetMessage, BatchCarriesMessagesInOrderScrambled)
{
    MessageBatch batch;
    EXPECT_TRUE(batch.Empty());
    // An empty batch already counts its two type bytes and the key byte.
    EXPECT_EQ(batch.Length(), 3u);
    const auto a = Message(1000, 4, 0x00);
    const auto b = Message(3000, 255, 0x41);  // the largest entry
    const auto c = Message(1021, 9, 0x00);
    EXPECT_FALSE(batch.Append(Message(2000, 256, 0).data(), 256));  // too long for an entry
    // A length byte of 0 marks the end of a batch, so an empty message cannot be an entry.
    EXPECT_FALSE(batch.Append(a.data(), 0));
    for (const auto* m : {&a, &b, &c})
        ASSERT_TRUE(batch.Append(m->data(), m->size()));
    EXPECT_FALSE(batch.Empty());
    // Adds the terminator and scrambles with the given key. Before this call the batch cannot be
    // walked.
    batch.Finish(0x5A);
    std::vector<uint8_t> wire(batch.Data(), batch.Data() + batch.Length());
    // Header 3, then each message with its length byte (1 + 4, 1 + 255, 1 + 9) and the terminator:
    // 275 bytes. The two refused messages have left no trace.
    ASSERT_EQ(wire.size(), 3 + 5 + 256 + 10 + 1u);
    // The batch is itself a message of type 1, stored low byte first. These two bytes are not
    // scrambled, so a receiver can tell it from other messages.
    EXPECT_EQ(wire[0], 1);
    EXPECT_EQ(wire[1], 0);
    EXPECT_EQ(wire[2], 0x5A);
    EXPECT_EQ(wire[3], uint8_t(4 ^ 0x5A));  // the first length byte, scrambled with the key itself
    // Nothing of the messages stands in clear.
    EXPECT_EQ(std::search(wire.begin(), wire.end(), b.begin() + 2, b.begin() + 40), wire.end());

    bool ok = false;
    const auto seen = Walk(wire, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], a);
    EXPECT_EQ(seen[1], b);
    EXPECT_EQ(seen[2], c);

    batch.Reset();
    EXPECT_TRUE(batch.Empty());
}

TEST(NetMessage, BatchGrowsInSteps)
{
    MessageBatch batch;
    EXPECT_EQ(batch.Capacity(), MessageBatch::Step);
    const auto m = Message(1021, 250, 7);
    for (int i = 0; i < 300; ++i)  // 75,300 bytes
        ASSERT_TRUE(batch.Append(m.data(), m.size()));
    // Each message takes 251 bytes with its length byte. Together they pass one step but not two,
    // so the buffer has grown once.
    EXPECT_EQ(batch.Capacity(), 2 * MessageBatch::Step);
    batch.Finish();
    // Finding all 300 shows that the entries written before the growth were carried over.
    EXPECT_EQ(Walk(std::vector<uint8_t>(batch.Data(), batch.Data() + batch.Length())).size(), 300u);
}

TEST(NetMessage, MalformedBatchesAreRefusedWhole)
{
    // Plain batch bodies (after the key), scrambled here with key 0 so that they stand as written.
    auto make = [](std::vector<uint8_t> body) {
        std::vector<uint8_t> b = {1, 0, 0};
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    struct Case {
        const char* Name;
        std::vector<uint8_t> Batch;
    };
    const Case cases[] = {
        {"only the type", {1, 0}},
        {"no terminator", make({2, 0xE8, 0x03})},
        {"entry past the end", make({9, 0xE8, 0x03, 1, 0})},
        {"nested batch", make({4, 1, 0, 0, 0, 0})},
        {"one-byte entry then nothing", make({1})},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a result that was never set would fail
        // the check.
        bool ok = true;
        // The visitor must not have seen a single message. The batch without a terminator begins
        // with an entry that fits, so visiting while still checking would show up here.
        EXPECT_TRUE(Walk(c.Batch, &ok).empty()) << c.Name;
        EXPECT_FALSE(ok) << c.Name;
    }
    // An empty batch (just the terminator) is sound and holds nothing.
    bool ok = false;
    EXPECT_TRUE(Walk(make({0}), &ok).empty());
    EXPECT_TRUE(ok);
    // The terminator ends the batch: what follows it, even what looks like an entry, is not visited.
    ok = false;
    // After the header come an entry of type 1000, the terminator, something shaped like an entry
    // of type 1001 and a stray byte.
    std::vector<uint8_t> tail = make({2, 0xE8, 0x03, 0, 2, 0xE9, 0x03, 0x77});
    // Scrambling starts at the key byte, index 2, because the two type bytes before it stay in
    // clear.
    NetScramble(tail.data() + 2, tail.size() - 2);
    const auto entries = Walk(tail, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (std::vector<uint8_t>{0xE8, 0x03}));
}

TEST(NetMessage, TextsEndInsideTheirBounds)
{
    // Max counts the characters without the terminator, so a maximum of 0 still admits the empty
    // text.
    struct Case {
        std::vector<uint8_t> Bytes;
        size_t Max;
        bool Ok;
        std::string Text;
    };
    const Case cases[] = {
        {{'a', 'b', 0}, 5, true, "ab"},
        {{'a', 'b', 'c', 0}, 2, false, ""},  // longer than its maximum
        {{'a', 'b'}, 5, false, ""},  // no terminator in the message
        {{0}, 0, true, ""},
    };
    for (const Case& c : cases) {
        ByteReader r(c.Bytes.data(), c.Bytes.size());
        std::string text;
        EXPECT_EQ(ReadText(r, c.Max, text), c.Ok);
        // After a refusal the content of text is not part of the contract tested here.
        if (c.Ok) {
            EXPECT_EQ(text, c.Text);
        }
    }
    MessageWriter w(msg::Chat);
    // Text cuts to three characters and then adds its terminator, four bytes in all. Field fills
    // exactly three bytes with the terminator among them, so only "xy" of "xyz" remains.
    w.Text("abcdef", 3).Field("xyz", 3);
    // The message starts with the type 3000, which is 0x0BB8, low byte first.
    EXPECT_EQ(w.Vector(), (std::vector<uint8_t>{0xB8, 0x0B, 'a', 'b', 'c', 0, 'x', 'y', 0}));
}

namespace {
HostInfo SampleInfo()
{
    HostInfo h;
    // Gives 0x00, 0x11 and so on up to 0xFF: sixteen different bytes, so a shifted or swapped one
    // is noticed.
    for (uint8_t i = 0; i < 16; ++i)
        h.Instance[i] = uint8_t(i * 17);
    std::strcpy(h.Identifier, "ULVX-0123456789ABCDEF");
    std::strcpy(h.HostText, "127.0.0.1");
    h.Port = 2302;
    std::strcpy(h.HostName, "Harbour of Vell");
    // Writes no terminator. The text ends after 200 characters only because the byte behind them
    // is still zero.
    std::memset(h.HostDescr, 'd', 200);
    h.Version = 4123;
    std::strcpy(h.ModName, "");
    h.PasswordRequired = 1;
    h.Dedicated = 1;
    h.GameState = 2;
    std::strcpy(h.GameType, "Skirmish");
    std::strcpy(h.GameName, "Two Moons");
    h.MaxPlayers = 8;
    h.CurrentPlayers = 3;
    return h;
}
}  // namespace

TEST(NetMessage, HostInfoWireFormRoundTrips)
{
    const HostInfo h = SampleInfo();
    std::vector<uint8_t> wire;
    WriteHostInfo(h, wire, 0x33);
    EXPECT_EQ(wire[0], 0x33);
    // The key byte, then the fields in turn. A text takes its length plus a terminator, for
    // instance 21 + 1 for the identifier and 200 + 1 for the description, whatever the size of its
    // array. The sum is 297.
    EXPECT_EQ(wire.size(), 1 + 16 + 22 + 10 + 4 + 16 + 201 + 2 + 1 + 3 + 9 + 10 + 2u);
    HostInfo back;
    ASSERT_TRUE(ReadHostInfo(wire.data(), wire.size(), back));
    EXPECT_EQ(back.Instance, h.Instance);
    EXPECT_STREQ(back.Identifier, h.Identifier);
    EXPECT_STREQ(back.HostText, h.HostText);
    EXPECT_EQ(back.Port, 2302u);
    EXPECT_STREQ(back.HostName, h.HostName);
    EXPECT_EQ(std::string(back.HostDescr), std::string(200, 'd'));
    EXPECT_EQ(back.Version, 4123);
    EXPECT_EQ(back.PasswordRequired, 1);
    EXPECT_EQ(back.Dedicated, 1);
    EXPECT_EQ(back.GameState, 2);
    EXPECT_STREQ(back.GameName, "Two Moons");
    EXPECT_EQ(back.MaxPlayers, 8);
    EXPECT_EQ(back.CurrentPlayers, 3);
}

TEST(NetMessage, HostInfoThatDoesNotFitIsRefused)
{
    std::vector<uint8_t> wire;
    WriteHostInfo(SampleInfo(), wire, 0x33);
    HostInfo out;
    // A marker: a refused message must leave the caller's record as it was, which is checked after
    // all the wrong lengths have been tried.
    std::strcpy(out.HostName, "unchanged");
    // Every truncation, and one byte too many.
    for (size_t n = 0; n < wire.size(); ++n)
        EXPECT_FALSE(ReadHostInfo(wire.data(), n, out)) << n;
    // The message has to end exactly with its last field, so one surplus byte is refused as well.
    std::vector<uint8_t> longer = wire;
    longer.push_back(0x33);
    EXPECT_FALSE(ReadHostInfo(longer.data(), longer.size(), out));
    EXPECT_STREQ(out.HostName, "unchanged");

    // A text longer than its field: the host name of 40 characters in place of "Harbour of Vell".
    std::vector<uint8_t> plain = wire;
    // The name can only be found and lengthened in clear bytes.
    NetScramble(plain.data(), plain.size());
    const auto at = std::search(plain.begin(), plain.end(), std::begin("Harbour"), std::begin("Harbour") + 7);
    ASSERT_NE(at, plain.end());
    // 15 characters and 25 more make 40. The terminator moves along, so the text is still properly
    // ended and merely too long.
    plain.insert(at, 25, 'x');
    // The key byte at the front has not moved, so this scrambles the longer message with the same
    // key again.
    NetScramble(plain.data(), plain.size());
    EXPECT_FALSE(ReadHostInfo(plain.data(), plain.size(), out));
    // Over the largest sound size.
    std::vector<uint8_t> huge(MaxHostInfoWire + 1, 'a');
    EXPECT_FALSE(ReadHostInfo(huge.data(), huge.size(), out));
}
