// Fuzzes the reader of the battle's save section (TScene::Read with the ships' blocks) on a scene that
// holds no ships, and the save frame's header line: a bad section must be refused as an input error,
// never crash, hang or write outside a table. What was read is written again.
#include <cstdint>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "fuzz_memory.h"
#include "script/core/script_object.h"
#include "tactical/scene/tscene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    InFile f;
    OpenInMemory(f, "battle.sav", data, size);
    SetInputErrorHandler(ThrowFuzzInputError);
    auto* scene = new TScene();
    try {
        char word[TokenBufferSize];
        f.ReadIdent(word, sizeof word, nullptr, true);
        scene->Read(f);
    } catch (const FuzzInputError&) { }
    SetInputErrorHandler(nullptr);
    WrittenText([&](OutFile& out) { scene->Write(out, ""); });
    delete scene;
    return 0;
}
