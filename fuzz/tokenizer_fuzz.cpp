// Fuzzes the tokenizer and the typed readers. Input errors end the program by design; here a handler
// turns them into exceptions so that parsing goes on with the next reader. The input is the data file
// "f.ini" held in memory, as the pack chain holds a file read whole: nothing is written or opened per
// input. An include in the input reaches the disk only for "a.ini", written once, which includes
// itself (a cycle that the depth limit must stop), and "fan.ini", which includes itself four times
// (4^16 opens that the bound on one file's includes must stop). The seed corpus has tokens longer
// than the readers' buffers, so that the fuzzer's inputs grow long enough to cut them; the generated
// seeds (fuzz/seeds/tokenizer.cmake) a megabyte of tokens and an include of "fan.ini".
#include <cstdint>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"

namespace {

struct Setup : FuzzLooseFolder {
    Setup() : FuzzLooseFolder("tokenizer")
    {
        const std::string includer = "a1 #include \"a.ini\" a2";
        Temp.Write("a.ini", includer.data(), includer.size());
        const std::string fanOut = FanOutInclude("fan.ini");
        Temp.Write("fan.ini", fanOut.data(), fanOut.size());
        SetInputErrorHandler(ThrowFuzzInputError);
        Constants::Define("FuzzWhole", 7);
        Constants::Define("FuzzHalf", 0.5f);
        Constants::Define("FuzzBig", 3e9f);
    }
};

constexpr int Readers = 18;  // the cases of Read

void Read(InFile& f, int reader)
{
    char buffer[TokenBufferSize];
    char small[8];
    float v[16];
    uint8_t flags[64];
    int32_t values[8];
    int32_t count = 0;
    switch (reader) {
    case 0: f.ScanToken(buffer, sizeof buffer, false); break;
    case 1: f.ScanToken(small, sizeof small, true); break;
    case 2: f.ReadIdent(buffer, sizeof buffer, nullptr, true); break;
    case 3: f.ReadInt(true); break;
    case 4: f.ReadFloat(true); break;
    case 5:
        f.ReadToken(";", true, true);
        f.ReadString(small, sizeof small, true);
        break;
    case 6: f.ReadVector(v, true, true); break;
    case 7:
        f.ReadAngles(v, false);
        f.ReadVec2(v, true);
        break;
    case 8:
        f.ReadColor(v);
        f.ReadColorRGB(v, true);
        break;
    case 9: f.ReadFloatList(v, true); break;
    case 10: f.ReadHex(flags, 4); break;
    case 11: f.ReadId(flags, 0, 64); break;
    case 12: f.ReadValues(values, count, 8, -100, 100); break;
    case 13: f.ReadLocalized(small, sizeof small, true); break;
    case 14: f.ReadUntil(small, sizeof small, "END"); break;
    case 15:
        f.ReadKey();
        f.ReadLine(small, sizeof small);
        break;
    case 16:
        f.ReadIdentInPlace(true);
        f.ReadDouble();
        break;
    case 17:
        f.ReadFloats(v, 3);
        f.SkipLine();
        f.SeekCountingLines(f.Innermost()->Pos / 2);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    // Each reader runs over the data until the end or an input error; the first byte also picks a
    // mixed sequence of readers.
    for (int reader = 0; reader <= Readers; ++reader) {
        InFile f;
        if (!OpenInMemory(f, "f.ini", data, size))
            return 0;
        try {
            for (int step = 0; step < 400 && !(f.Innermost()->AtEnd() && !f.Include); ++step)
                Read(f, reader < Readers ? reader : (size ? (data[step % size] + step) % Readers : 0));
        } catch (const FuzzInputError&) { }
    }
    return 0;
}
