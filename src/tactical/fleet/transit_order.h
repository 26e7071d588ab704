#pragma once
// The transit order of a formation: where its ships come out at the far end of a pipe, and the
// direction that arriving ships face. 2200 bytes in 22 records of 100: record 0 is the header, records
// 1..21 the slots. The layout is the one the save holds byte for byte (as hexadecimal) and that
// message 1222 fills the header's place of.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "basic/math/vector.h"

inline constexpr int TransitSlotCount = 21;
inline constexpr size_t TransitRecordSize = 100;
inline constexpr size_t TransitOrderBytes = TransitRecordSize * (TransitSlotCount + 1);
inline constexpr size_t TransitNameSize = 64;

struct TransitOrder {
    uint8_t Bytes[TransitOrderBytes] = {};

    void Clear() { std::memset(Bytes, 0, sizeof Bytes); }
    // The header: valid (byte 0), the placement mode (bytes 4..7), a place and angles (bytes 76..99).
    bool Valid() const { return Bytes[0] != 0; }
    void SetValid(bool on) { Bytes[0] = on ? 1 : 0; }
    int32_t Mode() const { return I32(4); }
    void SetMode(int32_t mode) { SetI32(4, mode); }
    Vec3 Position() const { return V3(76); }
    Vec3 Angles() const { return V3(88); }
    void SetPlace(const Vec3& position, const Vec3& angles)
    {
        SetV3(76, position);
        SetV3(88, angles);
    }

    // Slot i of 0..20: used (byte 0), a ship name (bytes 1..64), the leader flag (byte 65), the ship
    // type (68..71) and class (72..75), a place (76..87) and angles (88..99).
    struct Slot {
        bool Used = false;
        char Name[TransitNameSize + 1] = {};
        bool Leader = false;
        int32_t ShipType = 0;
        int32_t ShipClass = 0;
        Vec3 Position{};
        Vec3 Angles{};
    };
    // Reads slot i; the name is cut at its NUL or at 64 characters, whichever comes first.
    Slot GetSlot(int32_t i) const;
    void SetSlot(int32_t i, const Slot& slot);

private:
    static size_t Base(int32_t i) { return TransitRecordSize * size_t(i + 1); }
    int32_t I32(size_t at) const
    {
        int32_t v;
        std::memcpy(&v, Bytes + at, 4);
        return v;
    }
    void SetI32(size_t at, int32_t v) { std::memcpy(Bytes + at, &v, 4); }
    Vec3 V3(size_t at) const
    {
        float f[3];
        std::memcpy(f, Bytes + at, sizeof f);
        return Vec3{f[0], f[1], f[2]};
    }
    void SetV3(size_t at, const Vec3& v)
    {
        const float f[3] = {v.x, v.y, v.z};
        std::memcpy(Bytes + at, f, sizeof f);
    }
};
