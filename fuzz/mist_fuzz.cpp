// Fuzzes the mist stream reader (system backgrounds and the galaxy model). A read either fails with
// an empty mist or yields clouds whose triangles index only their own vertices; a mist that was read is
// written back, and that stream reads again into a mist that writes the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "astron/sky/mist.h"
#include "basic/core/byte_reader.h"
#include "basic/core/byte_writer.h"

namespace {

void CheckIndices(const AMist& mist)
{
    for (const auto& c : mist.Clouds)
        for (int32_t i = 0; i < c->TriangleCount * 3; ++i)
            if (mist.SharedIndices.at(size_t(c->IndexBase + i)) >= c->VertexCount)
                std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    AMist mist;
    if (!mist.Read(in)) {
        if (!mist.Clouds.empty() || !mist.SharedVertices.empty())
            std::abort();
        return 0;
    }
    CheckIndices(mist);
    std::vector<uint8_t> once;
    ByteWriter out(once);
    mist.Write(out);
    ByteReader back(once.data(), once.size());
    AMist again;
    if (!again.Read(back))
        std::abort();  // a written mist must read
    CheckIndices(again);
    std::vector<uint8_t> twice;
    ByteWriter out2(twice);
    again.Write(out2);
    if (twice != once)
        std::abort();
    return 0;
}
