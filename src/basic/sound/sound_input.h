#pragma once
// Where a sound source reads its bytes: a file opened through the data packs, or bytes in memory
// (tests and the fuzz harness). Reads are bounded by what the input holds.
#include <cstdint>
#include <memory>
#include <vector>

class InFile;

class SoundInput {
public:
    virtual ~SoundInput() = default;
    // Copies up to count bytes; fewer at the end, 0 after it.
    virtual uint32_t Read(void* destination, uint32_t count) = 0;
    // Bytes not read yet.
    virtual uint32_t Left() const = 0;
};

// Reads an input file of the pack chain (owned: deleted with the input).
class PackSoundInput final : public SoundInput {
public:
    explicit PackSoundInput(InFile* file) : file_(file) { }
    ~PackSoundInput() override;
    uint32_t Read(void* destination, uint32_t count) override;
    uint32_t Left() const override;

private:
    InFile* file_;
};

// Reads shared bytes in memory.
class MemorySoundInput final : public SoundInput {
public:
    explicit MemorySoundInput(std::shared_ptr<const std::vector<uint8_t>> bytes) : bytes_(std::move(bytes)) { }
    uint32_t Read(void* destination, uint32_t count) override;
    uint32_t Left() const override;

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    size_t pos_ = 0;
};
