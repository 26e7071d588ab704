// Fuzzes what the video player reads from files. The first byte chooses the reader:
// - even: the rest is a movie pack ("f.dat"), opened through the pack chain with its scrambled head
//   restored, decoded to its end (every picture copied out) and its soundtrack read to its end;
// - odd: the rest is a subtitle script ("f.ini"), read at a frame rate taken from the second byte.
// Nothing may fault, and playing must always end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "fuzz_files.h"
#include "platform/video/movie.h"
#include "video/movie_pack.h"
#include "video/subtitle_script.h"

namespace {

// A sound system that reads the whole soundtrack at once (bounded), as the output would over time.
struct DrainSound : video::SoundSystem {
    struct Silent : video::SoundOutput {
        void SetVolume(int32_t) override { }
        void Pause(bool) override { }
    };
    std::unique_ptr<video::SoundOutput> Play(std::unique_ptr<video::SoundTrack> track) override
    {
        int16_t buffer[2 * 4096];
        size_t total = 0, n;
        while ((n = track->Read(buffer, 4096)) > 0)
            if ((total += n) > size_t(600) * video::SoundRate)
                __builtin_trap();  // a soundtrack that never ends
        track->Rewind();
        track->Read(buffer, 16);
        return std::make_unique<Silent>();
    }
};

void PlayMoviePack()
{
    DrainSound sound;
    auto movie = video::Movie::Open([] { return MoviePackReader::Open("f.dat"); }, &sound);
    if (!movie)
        return;
    std::vector<uint8_t> picture(size_t(movie->Width) * movie->Height * 4);
    for (uint32_t steps = 0;; ++steps) {
        if (movie->FrameNum >= movie->Frames)
            break;
        if (steps > 100000)
            __builtin_trap();  // a movie that never ends
        movie->DoFrame();
        movie->NextFrame();
        movie->CopyToBuffer(picture.data(), movie->Width * 4, movie->Height, 0, 0, video::Surface32);
    }
}

void ReadScript(uint8_t rateByte)
{
    std::unique_ptr<InFile> file(PackChain->OpenFile("f.ini", nullptr, {.ReadWhole = true}));
    if (!file)
        return;
    std::vector<SubtitleEntry> entries;
    std::string error;
    const double fps = rateByte == 0 ? 30000.0 / 1001.0 : double(rateByte);
    if (ReadSubtitles(*file, fps, entries, &error)) {
        if (entries.empty() || entries.back().Time != SubtitleNever)
            __builtin_trap();
        for (const SubtitleEntry& e : entries) {
            if (e.Text.size() > SubtitleTextMax)
                __builtin_trap();
            if (SubtitleLines(e.Text).size() > size_t(SubtitleLinesMax))
                __builtin_trap();
        }
    } else if (!entries.empty() || error.empty()) {
        __builtin_trap();  // a failure must drop the entries and say why
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzLooseFolder setup{"video"};
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0) {
        setup.Temp.Write("f.dat", data + 1, size - 1);
        PlayMoviePack();
    } else if (size >= 2) {
        setup.Temp.Write("f.ini", data + 2, size - 2);
        ReadScript(data[1]);
    }
    return 0;
}
