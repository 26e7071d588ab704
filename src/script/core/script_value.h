#pragma once
// Script values: every value a script computes is a 32-bit float. A value whose bit pattern, read as
// an unsigned 32-bit integer, is above 0xEFFFFFFF is an object reference: the bits are the script ID
// of an object (a VarsID 0xF0000000 | n, or an object ID 0xF8000000 | n). As floats such patterns are
// large negative numbers, so they are stored, passed and compared like any other value.
#include <bit>
#include <cstdint>

inline constexpr uint32_t kVarsIdBase = 0xF0000000u;  // every script object's ID
inline constexpr uint32_t kObjectIdBase = 0xF8000000u;  // IDs that a network session names alike
inline constexpr uint32_t kVarsIdMask = 0x0FFFFFFFu;
inline constexpr uint32_t kObjectIdMask = 0x07FFFFFFu;
inline constexpr uint32_t kLastPlainBits = 0xEFFFFFFFu;  // patterns above this are references
inline constexpr float kLargestFloat = 3.4028235e38f;  // bits 0x7F7FFFFF

inline uint32_t ValueBits(float value) { return std::bit_cast<uint32_t>(value); }
inline float ValueFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
// True when the value's bits name an object (whether or not that object exists).
inline bool IsObjectRef(float value) { return ValueBits(value) > kLastPlainBits; }
// A script truth value: anything that does not compare equal to 0.0 (references too).
inline bool IsTrue(float value) { return value != 0.0f; }
inline float BoolValue(bool b) { return b ? 1.0f : 0.0f; }
