// Fuzzes the reader of the battle's save section (TScene::Read with the ships' blocks) on a scene that
// holds no ships, and the save frame's header line: a bad section must be refused as an input error,
// never crash, hang or write outside a table. What was read is written again.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "fuzz_memory.h"
#include "script/core/script_object.h"
#include "tactical/scene/tscene.h"

namespace {

struct InputErrorThrown : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void ThrowInputError(const InFile&, const std::string& text) { throw InputErrorThrown(text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    InFile f;
    f.Name = "battle.sav";
    f.Data.reset(new char[size + 1]);
    if (size)
        std::memcpy(f.Data.get(), data, size);
    f.Data[size] = 0;
    f.Size = uint32_t(size);
    SetInputErrorHandler(ThrowInputError);
    auto* scene = new TScene();
    try {
        char word[TokenBufferSize];
        f.ReadIdent(word, sizeof word, nullptr, true);
        scene->Read(f);
    } catch (const InputErrorThrown&) { }
    SetInputErrorHandler(nullptr);
    WrittenText([&](OutFile& out) { scene->Write(out, ""); });
    delete scene;
    return 0;
}
