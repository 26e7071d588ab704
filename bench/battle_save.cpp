// Saving and loading the battle of bench_battle (200 ships of the data set's classes closing on each
// other, run for five seconds): the battle's save section written through the save file (scrambled and
// compressed) and read back into a battle built again for the same place, each beside the floor of a
// text format: the section's text written plainly (the same temporary file and rename), and that text
// read back plainly and split into its tokens. Prints both ratios (the goal of each is at most 4) and,
// for comparison, the saved file's own bytes written and read plainly and the text written and synced
// to the disk before the rename, as the save syncs its file, and the time of the save's and the load's
// parts: the text made (the ships' and the race AIs' parts compressed as they are made), the file closed
// (the rest compressed, everything written, synced and renamed), and the file opened and the text
// read from memory. Arguments: ships (default 200,
// none and one ship too), rounds (default 5), and "stacked" or "far" (the layouts of bench_ai_battle).
#define ULVAX_BENCH_OWN_MAIN

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "basic/core/parallel.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/files/background_removal.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/lzrw3a.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "basic/formats/mesh_file.h"
#include "basic/math/random.h"
#include "battle_setup.h"
#include "models.h"
#include "script/core/script_object.h"
#include "script/text/dialog_manager.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

int main(int argc, char** argv)
{
    const int ships = argc > 1 ? std::max(0, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    SeedRandom(1);

    // The data set's definitions, read from its source folder; the fleet's meshes; the null drawing device.
    PackFile pack;
    auto universe = benchbattle::LoadDefinitions(pack);
    const std::filesystem::path meshes = benchbattle::WriteFleetMeshes(pack, "ulvax_bench_battle");
    DSpace* device = benchbattle::MakeNullDevice();
    if (!device)
        return 1;

    const benchbattle::Layout layout = benchbattle::LayoutNamed(argc > 3 ? argv[3] : nullptr);
    ULocation* place = benchbattle::PlaceFleets(*universe, ships, layout);

    auto scene = std::make_unique<TScene>();
    PtrList places;
    places.Add(place);
    scene->Build(nullptr, 0, places);

    benchbattle::OrderFleetsToClose(*scene);

    // Five seconds of battle, so that ships move, turn and fire.
    for (int frame = 0; frame < 300; ++frame)
        scene->Update(1.0f / 60.0f);

    // The files go to a folder of this process: two benchmarks running at once must not read each
    // other's saves.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ulvax_bench_battle_save_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string savePath = (folder / "battle.sav").string(), plainPath = (folder / "plain.sav").string();
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };

    // The plain side writes the saved file's own bytes as the save writes them: into a new temporary
    // file beside the target, closed and renamed over it.
    std::string fileBytes, text;
    // With synced, the bytes are also synced to the disk before the rename, as the save does with its
    // temporary file (a sync of some milliseconds whatever the size, which dominates a small save).
    auto writePlainly = [&](const std::string& bytes, bool synced = false) {
        const std::string temp = plainPath + ".tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (std::FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            if (synced && std::fflush(f) == 0)
                ::fsync(fd);
            std::fclose(f);
            std::rename(temp.c_str(), plainPath.c_str());
        }
    };
    // ... and reads them back as a saved file is read: opened, its size asked, read whole.
    auto readPlainly = [&](std::string& back) {
        if (std::FILE* f = std::fopen(plainPath.c_str(), "rb")) {
            back.resize(size_t(std::filesystem::file_size(plainPath)));
            back.resize(std::fread(back.data(), 1, back.size(), f));
            std::fclose(f);
        }
    };
    // The least a reader of the text does: every token found, a quoted string as one token, each token's
    // bytes copied out once. Returns the number of tokens.
    auto tokenize = [](const std::string& back) {
        size_t count = 0, i = 0;
        const size_t n = back.size();
        char token[TokenBufferSize];
        while (i < n) {
            while (i < n && static_cast<unsigned char>(back[i]) <= ' ')
                ++i;
            if (i >= n)
                break;
            size_t from = i;
            if (back[i] == '"') {
                from = ++i;
                while (i < n && back[i] != '"')
                    ++i;
            } else {
                while (i<n&& static_cast<unsigned char>(back[i])> ' ')
                    ++i;
            }
            const size_t length = std::min(i - from, sizeof token - 1);
            std::memcpy(token, back.data() + from, length);
            token[length] = 0;
            benchmark::DoNotOptimize(token);
            ++count;
            if (i < n && back[i] == '"')
                ++i;
        }
        return count;
    };

    // Each side's best of the rounds; the two sides alternate within every round.
    double save = 1e9, plainWrite = 1e9, textWrite = 1e9, textSynced = 1e9, load = 1e9, plainRead = 1e9, textRead = 1e9,
           textParsed = 1e9, textMade = 1e9, textClosed = 1e9, textOpened = 1e9;
    size_t tokens = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        {
            OutFile out;
            out.OpenWrite(savePath.c_str(), "Ulvax Saved Game", {.Scrambled = true, .Compressed = true});
            scene->Write(out, "");
            // The text is held in memory until the file closes (its parts made on the worker pool compressed
            // already), or goes out as blocks of those parts.
            textMade = std::min(textMade, seconds(start));
            const auto closeStart = Clock::now();
            out.Close();
            textClosed = std::min(textClosed, seconds(closeStart));
        }
        save = std::min(save, seconds(start));
        // The previous save, swapped out by the close, is removed on a thread of its own: not while the
        // plain writes are timed.
        WaitForBackgroundRemovals();
        if (fileBytes.empty()) {
            std::ifstream file(savePath, std::ios::binary);
            fileBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            OutFile in;
            in.OpenRead(savePath.c_str(), "Ulvax Saved Game", {.Scrambled = true, .Compressed = true});
            text.resize(in.Size);
            text.resize(in.ReadBytes(text.data(), in.Size));
        }
        start = Clock::now();
        writePlainly(fileBytes);
        plainWrite = std::min(plainWrite, seconds(start));
        // For comparison: the section's text, uncompressed, written the same way.
        start = Clock::now();
        writePlainly(text);
        textWrite = std::min(textWrite, seconds(start));
        start = Clock::now();
        writePlainly(text, true);
        textSynced = std::min(textSynced, seconds(start));
    }
    writePlainly(fileBytes);

    // For comparison: the section's text compressed whole on one thread, best of the rounds (the save
    // compresses it in blocks on the worker pool).
    double textPacked = 1e9;
    {
        std::vector<uint8_t> packed(text.size() + Lzrw3aCompressSlack);
        for (int round = 0; round < rounds; ++round) {
            uint32_t packedSize = 0;
            const auto start = Clock::now();
            Lzrw3a(Lzrw3aCompress, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), packed.data(),
                   packedSize);
            textPacked = std::min(textPacked, seconds(start));
        }
    }

    // Loading: the battle is built again for the place (not timed: a load builds it whatever it
    // reads), then the section is read into it.
    scene.reset();
    for (int round = 0; round < rounds; ++round) {
        auto fresh = std::make_unique<TScene>();
        fresh->Build(nullptr, 0, places);
        const auto start = Clock::now();
        {
            InFile in;
            in.Open(savePath.c_str(), nullptr, true, {.Title = "Ulvax Saved Game", .Compressed = true});
            textOpened = std::min(textOpened, seconds(start));
            char word[TokenBufferSize];
            in.ReadIdent(word, sizeof word, nullptr, true);
            cScriptObject::SetLoading(true);
            fresh->Read(in);
            cScriptObject::SetLoading(false);
        }
        load = std::min(load, seconds(start));
        fresh.reset();
        cScriptObject::RenumberVarsIds();
        // The load's own part: the section read from its text in memory (no file, no decompression).
        fresh = std::make_unique<TScene>();
        fresh->Build(nullptr, 0, places);
        {
            auto memory = MemoryInFile("battle", text);
            char word[TokenBufferSize];
            memory->ReadIdent(word, sizeof word, nullptr, true);
            const auto readStart = Clock::now();
            cScriptObject::SetLoading(true);
            fresh->Read(*memory);
            cScriptObject::SetLoading(false);
            textParsed = std::min(textParsed, seconds(readStart));
        }
        fresh.reset();
        cScriptObject::RenumberVarsIds();
        const auto plainStart = Clock::now();
        std::string back;
        readPlainly(back);
        plainRead = std::min(plainRead, seconds(plainStart));
    }
    // The load's floor: the section's text, written plainly once, read back whole and tokenized.
    writePlainly(text);
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        std::string back;
        readPlainly(back);
        tokens = tokenize(back);
        textRead = std::min(textRead, seconds(start));
    }

    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("battle of %d ships%s: a save section of %zu bytes (%zu tokens; %zu bytes in the file), best of %d "
                "rounds\n",
                ships, benchbattle::LayoutWords(layout), text.size(), tokens, fileBytes.size(), rounds);
    std::printf("save %.2f ms, the section's text written plainly %.3f ms: ratio %.1f (target at most 4)\n", save * 1e3,
                textWrite * 1e3, ratio(save, textWrite));
    std::printf("the section's text written plainly and synced to the disk as the save syncs its file %.3f ms: save "
                "ratio %.1f\n",
                textSynced * 1e3, ratio(save, textSynced));
    std::printf("load %.2f ms, the section's text read plainly and tokenized %.3f ms: ratio %.1f (target at most 4)\n",
                load * 1e3, textRead * 1e3, ratio(load, textRead));
    std::printf("for comparison, the file's bytes written plainly %.3f ms (save ratio %.1f), read plainly %.3f ms "
                "(load ratio %.1f)\n",
                plainWrite * 1e3, ratio(save, plainWrite), plainRead * 1e3, ratio(load, plainRead));

    std::printf(
        "of the save: the section's text made (its ships' and AIs' parts compressed too, on up to %u threads) %.2f "
        "ms, the file closed (the rest compressed, written, synced and renamed) %.2f ms; that text compressed "
        "whole on one thread %.2f ms; of the load: the file opened (read, unscrambled, decompressed) %.2f ms, the "
        "section read from its text in memory %.2f ms\n",
        parallel::Runners(), textMade * 1e3, textClosed * 1e3, textPacked * 1e3, textOpened * 1e3, textParsed * 1e3);

    std::filesystem::remove_all(folder);
    delete place;
    DS = nullptr;
    device->Destroy();
    delete device;
    TheUniverse = nullptr;
    universe.reset();
    Constants::Clear();
    PackChain = nullptr;
    std::filesystem::remove_all(meshes);
    return 0;
}
