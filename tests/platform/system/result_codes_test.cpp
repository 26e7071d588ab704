// Result codes keep the numeric values of the DirectX/COM world and have names and descriptions.
#include "platform/system/result_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResultCodes, NumericValues)
{
    // The cast compares bit patterns as unsigned numbers, so a code with its top bit set matches
    // its 0x8... literal even if the code's own type is signed.
    EXPECT_EQ(static_cast<uint32_t>(result::DeviceLost), 0x88760868u);
    EXPECT_EQ(static_cast<uint32_t>(result::DeviceNotReset), 0x88760869u);
    EXPECT_EQ(static_cast<uint32_t>(result::OutOfVideoMemory), 0x8876017Cu);
    EXPECT_EQ(static_cast<uint32_t>(result::InvalidCall), 0x8876086Cu);
    EXPECT_EQ(static_cast<uint32_t>(result::Fail), 0x80004005u);
    EXPECT_EQ(static_cast<uint32_t>(result::OutOfMemory), 0x8007000Eu);
    EXPECT_EQ(static_cast<uint32_t>(result::InvalidArg), 0x80070057u);
    EXPECT_EQ(static_cast<uint32_t>(result::SoundBufferLost), 0x88780096u);
    EXPECT_EQ(static_cast<uint32_t>(result::PlayInvalidPassword), 0x80158370u);
    EXPECT_EQ(static_cast<uint32_t>(result::PlaySessionFull), 0x801584B0u);
    EXPECT_EQ(static_cast<uint32_t>(result::PlayInvalidPlayer), 0x80158380u);
    EXPECT_EQ(static_cast<uint32_t>(result::PlayAborted), 0x80158100u);
    EXPECT_EQ(static_cast<uint32_t>(result::PlayBufferTooSmall), 0x80158170u);
    EXPECT_EQ(static_cast<uint32_t>(result::PlayPendingSuccess), 0x0015800Eu);
    // Success hangs on the top bit, not on the value being zero: 0x0015800E has it clear and
    // succeeds, while 0x88760868 has it set and fails.
    EXPECT_TRUE(result::Succeeded(result::PlayPendingSuccess));
    EXPECT_TRUE(result::Failed(result::DeviceLost));
    // False counts as a success despite its name, so a caller that must tell it from Ok has to
    // compare the code itself.
    EXPECT_TRUE(result::Succeeded(result::False));
}

TEST(ResultCodes, NamesAndDescriptions)
{
    EXPECT_STREQ(result::Name(result::DeviceLost), "D3DERR_DEVICELOST");
    EXPECT_STREQ(result::Description(result::DeviceLost), "Device lost.");
    EXPECT_STREQ(result::Name(result::OutOfVideoMemory), "D3DERR_OUTOFVIDEOMEMORY");
    EXPECT_STREQ(result::Name(result::Fail), "E_FAIL");
    EXPECT_STREQ(result::Name(result::PlaySessionFull), "DPNERR_SESSIONFULL");
    EXPECT_STREQ(result::Name(result::SoundBufferLost), "DSERR_BUFFERLOST");
    EXPECT_STREQ(result::Name(result::VoiceTimeout), "DVERR_TIMEOUT");
    EXPECT_STREQ(result::Name(result::Ok), "S_OK");
    // A code without an entry still yields printable text: its name is its value as 0x and eight
    // hex digits, its description a fixed "n/a". Callers can put both into a message without a
    // null check.
    EXPECT_STREQ(result::Name(static_cast<result::Code>(0x81234567u)), "0x81234567");
    EXPECT_STREQ(result::Description(static_cast<result::Code>(0x81234567u)), "n/a");
}

}  // namespace
