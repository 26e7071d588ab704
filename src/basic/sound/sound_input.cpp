/*
 * Serves sound bytes either from a pack file or from a shared byte vector. Both report what is
 * left after their own position, so a parser can check a claimed size before reading.
 */
#include "basic/sound/sound_input.h"

#include <algorithm>
#include <cstring>

#include "basic/files/in_file.h"

PackSoundInput::~PackSoundInput()
{
    delete file_;  // InFile's destructor closes it and leaves its pack's list
}

uint32_t PackSoundInput::Read(void* destination, uint32_t count) { return file_->Read(destination, count); }

uint32_t PackSoundInput::Left() const
{
    uint32_t at = file_->Tell();
    return at < file_->Size ? file_->Size - at : 0;
}

uint32_t MemorySoundInput::Read(void* destination, uint32_t count)
{
    // pos_ never passes the vector's size, so the subtraction cannot wrap; at the end n is 0.
    size_t n = std::min<size_t>(count, bytes_->size() - pos_);
    if (n)
        std::memcpy(destination, bytes_->data() + pos_, n);
    pos_ += n;
    return static_cast<uint32_t>(n);
}

uint32_t MemorySoundInput::Left() const
{
    size_t left = bytes_->size() - pos_;
    return left > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(left);
}
