// Fuzzes the tokenizer and the typed readers. Input errors end the program by design; here a handler
// turns them into exceptions so that parsing goes on with the next reader. The input is a data file
// "f.ini" beside "a.ini", which includes it back (a cycle that the depth limit must stop).
#include <cstdint>
#include <stdexcept>
#include <string>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "fuzz_files.h"

namespace {

struct InputErrorThrown : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void ThrowInputError(const InFile&, const std::string& text) { throw InputErrorThrown(text); }

struct Setup {
    FuzzTempFolder Temp{"tokenizer"};
    PackFile Pack;
    Setup()
    {
        const std::string includer = "a1 #include \"f.ini\" a2";
        Temp.Write("a.ini", includer.data(), includer.size());
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = Temp.Dir.string();
        PackChain = &Pack;
        SetInputErrorHandler(ThrowInputError);
        Constants::Define("FuzzWhole", 7);
        Constants::Define("FuzzHalf", 0.5f);
        Constants::Define("FuzzBig", 3e9f);
    }
    ~Setup() { PackChain = nullptr; }
};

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
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.Temp.Write("f.ini", data, size);
    // Each reader runs over the data until the end or an input error; the first byte also picks a
    // mixed sequence of readers.
    for (int reader = 0; reader <= 16; ++reader) {
        for (const char* name : {"f.ini", "a.ini"}) {
            InFile* f = setup.Pack.OpenFile(name, nullptr, {.ReadWhole = true});
            if (!f)
                continue;
            try {
                for (int step = 0; step < 400 && !(f->Innermost()->AtEnd() && !f->Include); ++step)
                    Read(*f, reader < 16 ? reader : (size ? (data[step % size] + step) % 16 : 0));
            } catch (const InputErrorThrown&) { }
            delete f;
        }
    }
    return 0;
}
