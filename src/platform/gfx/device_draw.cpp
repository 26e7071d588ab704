// The draw calls' and shaders' checks of the drawing device, shared by its back ends: every vertex and
// index a draw reads must lie inside its buffer before the back end sees the call.
#include <cstring>
#include <string>

#include "platform/gfx/device_impl.h"

namespace gfx {

namespace {

// The number of vertices or indices the primitives read: 4 triangles take 12 as a list and 6 as a
// strip or fan. No primitives give 0 for strips and fans too. The products are 32-bit, so callers
// hold prims to MaxPrimitivesPerDraw first.
uint32_t VertexCount(uint32_t type, uint32_t prims)
{
    switch (type) {
    case PrimitiveType::PointList: return prims;
    case PrimitiveType::LineList: return prims * 2;
    case PrimitiveType::LineStrip: return prims ? prims + 1 : 0;
    case PrimitiveType::TriangleList: return prims * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return prims ? prims + 2 : 0;
    default: return 0;
    }
}

// Makes a caller's shader object with its id and has the back end build its text.
template <typename Impl, typename Interface>
Code MakeShader(DeviceImpl& dev, bool vertexStage, const ShaderCode* code, const char* defaultName, Interface** shader)
{
    if (!code || !code->Source || !shader)
        return result::InvalidCall;
    *shader = nullptr;
    // Asked before an id or an object is used up, but after *shader is null, so a refused caller
    // holds no stale pointer.
    if (Faults().RefuseShader && Faults().RefuseShader(code->Name ? code->Name : defaultName))
        return result::InvalidCall;
    auto* s = new Impl;
    s->Dev = &dev;
    // Taken before the build, so that a failed build can end in the destructor like any other
    // shader, giving this reference back.
    dev.AddRef();
    s->Name = code->Name ? code->Name : defaultName;
    s->Id = dev.NextShaderId++;
    if (dev.BuildShader(vertexStage, code->Source, s->Name, s->Shader) < 0) {
        s->Release();
        return result::InvalidCall;
    }
    *shader = s;
    return result::Ok;
}

}  // namespace

// ---- shaders -------------------------------------------------------------------------------------------

Code DeviceImpl::CreateVertexShader(const ShaderCode* code, VertexShader** shader)
{
    return MakeShader<VertexShaderImpl>(*this, true, code, "vertex shader", shader);
}

Code DeviceImpl::CreatePixelShader(const ShaderCode* code, PixelShader** shader)
{
    return MakeShader<PixelShaderImpl>(*this, false, code, "pixel shader", shader);
}

VertexShaderImpl::~VertexShaderImpl()
{
    // The back end's shader goes first: Release may drop the last reference to the device.
    Dev->DeleteShader(true, Id, Shader);
    Dev->Release();
}

PixelShaderImpl::~PixelShaderImpl()
{
    Dev->DeleteShader(false, Id, Shader);
    Dev->Release();
}

// ---- draw calls ----------------------------------------------------------------------------------------

Code DeviceImpl::DrawCommon(uint32_t type, uint32_t primitiveCount, bool indexed, int32_t baseVertex, uint32_t minIndex,
                            uint32_t numVertices, uint32_t start, const void* upVertices, uint32_t upStride,
                            const void* upIndices, uint32_t upIndexFormat)
{
    if (primitiveCount > MaxPrimitivesPerDraw)
        return result::InvalidCall;
    const uint32_t count = VertexCount(type, primitiveCount);
    // VertexCount gives 0 for an unknown type as well as for an empty draw, so the type is refused
    // here before a count of 0 is taken as success.
    if (type < PrimitiveType::PointList || type > PrimitiveType::TriangleFan)
        return result::InvalidCall;
    if (!InScene)
        return result::InvalidCall;
    // Comes after the scene check: an empty draw outside a scene is still refused.
    if (count == 0)
        return result::Ok;
    // The layout: the declaration's or the FVF's.
    const VertexLayout* layout;
    if (Decl) {
        layout = &Decl->Layout;
    } else {
        // FvfLayout keeps the layout of the last FVF drawn with, and FvfLayoutOf says which that
        // was. It is rebuilt only when the FVF differs, with a new id from the counter that
        // shaders and declarations also use.
        if (FvfLayoutOf != Fvf) {
            LayoutFromFvf(Fvf, FvfLayout);
            FvfLayout.Id = NextShaderId++;
            FvfLayoutOf = Fvf;
            FixedKeyDirty = true;
        }
        layout = &FvfLayout;
    }
    if (!layout->Attr[AttrPosition].Present)
        return result::InvalidCall;
    // Ranges: every vertex and index the draw reads must lie inside its buffer.
    if (!upVertices) {
        // Draws from the caller's own memory skip this block; DrawIndexedPrimitiveUP has checked
        // their indices before calling.
        const Stream& s0 = Streams[0];
        if (!s0.Buffer || s0.Stride == 0)
            return result::InvalidCall;
        // Whole vertices after the offset: a buffer of 1000 bytes with offset 40 and stride 32 has
        // 30.
        const uint64_t avail = (s0.Buffer->Desc.Size - s0.Offset) / s0.Stride;
        if (!indexed) {
            // Added in 64 bits: start 4294967295 with count 3 would wrap to 2 and pass.
            if (uint64_t(start) + count > avail)
                return result::InvalidCall;
        } else {
            if (!Indices)
                return result::InvalidCall;
            // The index range is checked in bytes: start 10 and count 6 with 16-bit indices need a
            // buffer of at least 32 bytes.
            const uint32_t isz = Indices->Desc.Format == Format::Index32 ? 4 : 2;
            if ((uint64_t(start) + count) * isz > Indices->Desc.Size)
                return result::InvalidCall;
            // First the range the caller declares, then the indices themselves. ScanMax runs only
            // when baseVertex + MaxIndex is not already below avail, so most of the cost is spared
            // when the buffer's own maximum fits.
            if (baseVertex < 0 || uint64_t(baseVertex) + minIndex + numVertices > avail)
                return result::InvalidCall;
            // Every index the draw reads must name a vertex inside the buffer: OpenGL does not
            // promise to survive one that does not.
            if (uint64_t(baseVertex) + Indices->MaxIndex >= avail &&
                uint64_t(baseVertex) + Indices->ScanMax(start, count) >= avail)
                return result::InvalidCall;
        }
    }
    ++Stats.DrawCalls;
    // A lost device accepts a valid draw, counts it and draws nothing; the loss is reported by
    // Present and TestCooperativeLevel.
    if (LostState)
        return result::Ok;
    return DrawChecked(DrawCall{type, count, indexed, baseVertex, minIndex, numVertices, start, layout, upVertices,
                                upStride, upIndices, upIndexFormat});
}

Code DeviceImpl::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    return DrawCommon(type, primitiveCount, false, 0, 0, 0, startVertex, nullptr, 0, nullptr, 0);
}

Code DeviceImpl::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t startIndex, uint32_t primitiveCount)
{
    return DrawCommon(type, primitiveCount, true, baseVertex, minIndex, numVertices, startIndex, nullptr, 0, nullptr,
                      0);
}

Code DeviceImpl::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    if (!vertices || stride == 0)
        return result::InvalidCall;
    Code hr = DrawCommon(type, primitiveCount, false, 0, 0, 0, 0, vertices, stride, nullptr, 0);
    // Stream 0 is unbound whatever DrawCommon returned, so the next DrawPrimitive needs a new
    // SetStreamSource.
    Streams[0] = Stream{};
    return hr;
}

Code DeviceImpl::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                        const void* indices, uint32_t indexFormat, const void* vertices,
                                        uint32_t stride)
{
    // MaxPrimitivesPerDraw is checked here as well as in DrawCommon, because the loop below reads
    // the caller's indices before DrawCommon is reached.
    if (!vertices || !indices || stride == 0 || (indexFormat != Format::Index16 && indexFormat != Format::Index32) ||
        primitiveCount > MaxPrimitivesPerDraw)
        return result::InvalidCall;
    // Only minIndex + numVertices vertices are taken from the caller: every index must stay below.
    const uint32_t count = VertexCount(type, primitiveCount);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v;
        if (indexFormat == Format::Index32) {
            // Copied rather than read through a typed pointer, since the caller's array need not
            // be aligned.
            std::memcpy(&v, static_cast<const uint8_t*>(indices) + size_t(i) * 4, 4);
        } else {
            uint16_t v16;
            std::memcpy(&v16, static_cast<const uint8_t*>(indices) + size_t(i) * 2, 2);
            v = v16;
        }
        // With minIndex 4 and numVertices 8, index 11 passes and 12 is refused. The sum is 64-bit
        // so that it cannot wrap.
        if (uint64_t(v) >= uint64_t(minIndex) + numVertices)
            return result::InvalidCall;
    }
    Code hr =
        DrawCommon(type, primitiveCount, true, 0, minIndex, numVertices, 0, vertices, stride, indices, indexFormat);
    // Both the stream and the index buffer are unbound, also after a draw that DrawCommon refused.
    Streams[0] = Stream{};
    Indices = nullptr;
    return hr;
}

}  // namespace gfx
