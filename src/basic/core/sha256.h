#pragma once
// SHA-256 of a byte string: a one-way digest, for values that may be shown while what they were
// made from stays secret.
#include <array>
#include <cstdint>
#include <string_view>

std::array<uint8_t, 32> Sha256(std::string_view bytes);
