#pragma once
// Shared by the sound table and music tests: a content folder of loose files behind the pack chain, the
// sound output started on OpenAL Soft's wave-file writer (so the tests need no sound card), tones
// written as WAV files, and an engine sound configuration read from text.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/soundgen/ogg_writer.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/core/wave_format.h"
#include "basic/files/files_fixture.h"
#include "basic/sound/wave_io.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"
#include "platform/audio/wave_capture.h"

class EngineSoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        wavecap::Enable();
        Settings.Sound_Enabled = 1;
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        chain_ = std::make_unique<files_test::LooseChain>(std::string("engine_sound_") + info->name());
        WaveFormat f{};
        MakeWaveFormat(f, 2, 44100, 16);
        ASSERT_TRUE(wave_.Init(nullptr, nullptr, f, true));
        std::snprintf(wave_.SoundPath, sizeof wave_.SoundPath, "sound\\");
        for (const char* radio :
             {"communication\\static_noise_04.wav", "communication\\comm out.wav", "communication\\radioswitch.wav"})
            Tone(std::string("sound\\") + radio, 0.5);
    }
    void TearDown() override
    {
        fx_.reset();
        wave_.Shutdown();
        Settings.Sound_Enabled = 1;
    }

    // A mono 16-bit tone of the given length as a WAV file (a game path).
    void Tone(const std::string& gamePath, double seconds, double hz = 440)
    {
        std::vector<int16_t> s(size_t(seconds * 22050));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = int16_t(8000 * std::sin(2 * M_PI * hz * double(i) / 22050));
        const auto bytes = soundgen::MakeWav(1, 22050, 16, soundgen::Pcm16Bytes(s));
        chain_->Write(gamePath, std::string(bytes.begin(), bytes.end()));
    }

    // An engine with the given sound.ini, its sound table ready.
    EngineFx& Engine(const std::string& soundIni)
    {
        chain_->Write("universe\\engine\\sound.ini", soundIni);
        fx_ = std::make_unique<EngineFx>();
        for (EfxDef& d : fx_->Defs)
            d.SetDefaults();
        fx_->LoadConfig(nullptr, nullptr, &wave_);
        StrCopy(fx_->Music->Folder, "music\\");
        EXPECT_TRUE(fx_->Sounds->Init());
        EXPECT_TRUE(fx_->Sounds->LoadSamples());
        return *fx_;
    }

    std::unique_ptr<files_test::LooseChain> chain_;
    WaveIO wave_;
    std::unique_ptr<EngineFx> fx_;
};
