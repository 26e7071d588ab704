/*
 * Appends a message's fields to one byte buffer in call order, then hands the bytes to the session
 * TacticalNet points to. Sending leaves the buffer unchanged, and without a session it does
 * nothing.
 */
#include "tactical/net/tactical_session.h"

#include <cmath>
#include <cstring>

#include "basic/core/byte_writer.h"
#include "script/core/script_object.h"

TacticalSession* TacticalNet = nullptr;

// IDs that differ only in their high half share a number: 0x10005 and 0x20005 both give 5.
uint16_t NetNumber(const cScriptObject* object) { return object ? uint16_t(object->Id() & 0xFFFFu) : 0; }

TacticalMessage::TacticalMessage(uint16_t type) { U16(type); }

TacticalMessage::TacticalMessage(uint16_t type, const cScriptObject* object)
{
    U16(type);
    Object(object);
}

TacticalMessage& TacticalMessage::U8(uint8_t v)
{
    ByteWriter(Data).U8(v);
    return *this;
}

TacticalMessage& TacticalMessage::U16(uint16_t v)
{
    ByteWriter(Data).U16(v);
    return *this;
}

TacticalMessage& TacticalMessage::U32(uint32_t v)
{
    ByteWriter(Data).U32(v);
    return *this;
}

TacticalMessage& TacticalMessage::F32(float v)
{
    ByteWriter(Data).F32(v);
    return *this;
}

TacticalMessage& TacticalMessage::Text(const std::string& text, size_t field)
{
    if (field == 0)
        return *this;
    // One byte stays free for the zero: with field 8, an eight-character text keeps seven.
    const std::string cut = text.size() >= field ? text.substr(0, field - 1) : text;
    ByteWriter(Data).Name(cut, field);
    return *this;
}

void TacticalMessage::Replicate(bool request, bool reliable) const
{
    if (!TacticalNet)
        return;
    if (TacticalNet->IsServer())
        TacticalNet->SendToPlayer(0, Data.data(), Data.size(), reliable);
    else if (request && TacticalNet->IsClient())
        TacticalNet->SendToServer(Data.data(), Data.size(), reliable);
}

void TacticalMessage::ServerSend(uint32_t player, bool reliable) const
{
    if (NetIsServer())
        TacticalNet->SendToPlayer(player, Data.data(), Data.size(), reliable);
}

bool WireFloat(const uint8_t* m, size_t at, float& out)
{
    // Packed fields may be unaligned, hence the copy; out is overwritten even when the result is
    // false.
    std::memcpy(&out, m + at, 4);
    return std::isfinite(out);
}
