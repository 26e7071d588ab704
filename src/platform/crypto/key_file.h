#pragma once
// A server's key file: the secret of its signing key, kept beside its settings and readable by its
// user alone. Its form: the 8 bytes "ULVXKEY1", the 32-byte seed, then the 32-byte public key made from
// it (72 bytes in all). It is read only when it holds exactly that and its public key is its seed's, so
// a file damaged anywhere is seen as such. It is written once, when there is none: a file that is
// there is never written over (bans and players' identifiers hang on the key), also when two
// programs make one at the same moment.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/signing_key.h"

namespace platform::crypto {

inline constexpr size_t KeyFileSize = 8 + SeedSize + PublicKeySize;

// The file's bytes for a key.
std::vector<uint8_t> KeyFileBytes(const SigningKey& key);
// The key of a file's bytes; none, with why (a sentence's end: "is empty", "holds 40 bytes ..."),
// when they are not a sound key file.
std::optional<SigningKey> ReadKeyFileBytes(const uint8_t* data, size_t size, std::string& why);

// What became of a key file: read, made, or refused because what is at its place is no sound key file
// (Damaged: of another size or content, or no regular file at all: a folder, a pipe, a device), cannot
// be read by this user (Unreadable), or is not there and cannot be made (NotWritable).
enum class KeyFileOutcome { Loaded, Created, Damaged, Unreadable, NotWritable };

inline bool KeyFileRefused(KeyFileOutcome outcome)
{
    return outcome != KeyFileOutcome::Loaded && outcome != KeyFileOutcome::Created;
}

// Loads the key file at path, or makes a new key and its file (and the folder) when there is no file.
// A refusal comes with error naming the file and what is wrong with it. Only a regular file is opened
// (never a pipe, which would hold the start until someone writes to it), and a file of another size
// is refused by its size without being read.
KeyFileOutcome LoadOrCreateKeyFile(const std::string& path, std::optional<SigningKey>& key, std::string& error);

}  // namespace platform::crypto
