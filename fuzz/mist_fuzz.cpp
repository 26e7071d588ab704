// Fuzzes the mist stream reader (system backgrounds and the galaxy model). A read either fails with
// an empty mist or yields clouds whose triangles index only their own vertices.
#include <cstdint>
#include <cstdlib>

#include "astron/sky/mist.h"
#include "basic/core/byte_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    AMist mist;
    if (!mist.Read(in)) {
        if (!mist.Clouds.empty() || !mist.SharedVertices.empty())
            std::abort();
        return 0;
    }
    for (const auto& c : mist.Clouds)
        for (int32_t i = 0; i < c->TriangleCount * 3; ++i)
            if (mist.SharedIndices.at(size_t(c->IndexBase + i)) >= c->VertexCount)
                std::abort();
    return 0;
}
