// The mist stream: the binary layout of the system backgrounds and of the galaxy model.
//
//   dynamic u8, lit u8, cloud count i32, then per cloud: vertex count n i32, triangle count i32,
//   n vertices of 28 bytes, hidden u8, centre 3 f32, distance f32, orientation 16 f32, width and
//   height f32, columns, rows and blend mode i32, tint level f32, tint 4 f32, fade offset, front and
//   back f32, texture name (i16 length, then the characters), has-temperatures u8, then either n
//   temperatures and n brightnesses (f32) or n colours (4 f32).
//
// Every count is checked against the bytes that remain and against the grid the cloud describes, so
// that a damaged stream is refused instead of building triangles that point past its vertices.
#include <cmath>

#include "astron/sky/mist.h"
#include "basic/core/byte_reader.h"
#include "basic/core/byte_writer.h"

namespace {

// The smallest cloud record: every fixed field, no vertices, an empty name.
constexpr uint64_t kMinCloudBytes = 4 + 4 + 1 + 12 + 4 + 64 + 8 + 12 + 4 + 16 + 12 + 2 + 1;
// The longest texture name a reference may hold.
constexpr int kMaxTextureName = 259;

// A float that must be a finite number; anything else fails the reader.
float Finite(ByteReader& in)
{
    float v = in.F32();
    if (!std::isfinite(v))
        in.Fail();
    return v;
}

bool ReadCloud(ByteReader& in, AMistCloud& c)
{
    int32_t n = in.I32();
    int32_t triangles = in.I32();
    if (!in.Ok() || n < 0 || n > AMist::MaxPatchVertices || triangles < 0 || !in.Has(uint64_t(n), 28))
        return false;
    c.Vertices.resize(size_t(n));
    for (MistVertex& v : c.Vertices) {
        v.Position = Vec3{Finite(in), Finite(in), Finite(in)};
        v.Diffuse = in.U32();
        v.Specular = in.U32();
        v.U = Finite(in);
        v.V = Finite(in);
    }
    c.Hidden = in.U8() != 0;
    c.Center = Vec3{Finite(in), Finite(in), Finite(in)};
    c.Distance = Finite(in);
    for (auto& row : c.Orientation.m)
        for (float& m : row)
            m = Finite(in);
    c.Width = Finite(in);
    c.Height = Finite(in);
    c.Columns = in.I32();
    c.Rows = in.I32();
    c.BlendMode = in.I32();
    c.TintLevel = Finite(in);
    c.Tint = ColorF{Finite(in), Finite(in), Finite(in), Finite(in)};
    c.FadeOffset = Finite(in);
    c.FadeFront = Finite(in);
    c.FadeBack = Finite(in);
    int16_t length = in.I16();
    if (!in.Ok() || length < 0 || length > kMaxTextureName || !in.Has(uint64_t(length), 1))
        return false;
    const uint8_t* name = in.Take(size_t(length));
    c.Texture.assign(reinterpret_cast<const char*>(name), size_t(length));
    c.Texture.resize(c.Texture.find('\0') == std::string::npos ? c.Texture.size() : c.Texture.find('\0'));
    c.IsStarSky = AMistCloud::IsStarSkyName(c.Texture);
    bool hasTemperatures = in.U8() != 0;
    if (hasTemperatures) {
        if (!in.Has(uint64_t(n), 8))
            return false;
        c.Temperatures.resize(size_t(n));
        c.Brightness.resize(size_t(n));
        for (float& t : c.Temperatures)
            t = Finite(in);
        for (float& b : c.Brightness)
            b = Finite(in);
    } else {
        if (!in.Has(uint64_t(n), 16))
            return false;
        c.Colors.resize(size_t(n));
        for (ColorF& col : c.Colors)
            col = ColorF{Finite(in), Finite(in), Finite(in), Finite(in)};
    }
    if (!in.Ok())
        return false;
    // The triangles Rebuild makes index the grid: it must be the cloud's vertices exactly.
    if (n == 0) {
        if (triangles != 0)
            return false;
    } else if (c.Columns < 2 || c.Rows < 2 || int64_t(c.Columns) * c.Rows != n ||
               int64_t(triangles) != 2 * int64_t(c.Columns - 1) * (c.Rows - 1)) {
        return false;
    }
    c.VertexCount = n;
    c.TriangleCount = triangles;
    c.Visibility = 1.0f;
    c.Shown = true;
    return true;
}

void WriteCloud(ByteWriter& out, const AMistCloud& c)
{
    out.I32(int32_t(c.Vertices.size()));
    out.I32(c.Vertices.empty() ? 0 : c.TriangleCount);
    for (const MistVertex& v : c.Vertices) {
        out.F32(v.Position.x);
        out.F32(v.Position.y);
        out.F32(v.Position.z);
        out.U32(v.Diffuse);
        out.U32(v.Specular);
        out.F32(v.U);
        out.F32(v.V);
    }
    out.U8(c.Hidden ? 1 : 0);
    out.F32(c.Center.x);
    out.F32(c.Center.y);
    out.F32(c.Center.z);
    out.F32(c.Distance);
    for (const auto& row : c.Orientation.m)
        for (float m : row)
            out.F32(m);
    out.F32(c.Width);
    out.F32(c.Height);
    out.I32(c.Columns);
    out.I32(c.Rows);
    out.I32(c.BlendMode);
    out.F32(c.TintLevel);
    out.F32(c.Tint.r);
    out.F32(c.Tint.g);
    out.F32(c.Tint.b);
    out.F32(c.Tint.a);
    out.F32(c.FadeOffset);
    out.F32(c.FadeFront);
    out.F32(c.FadeBack);
    out.I16(int16_t(c.Texture.size()));
    out.Bytes(c.Texture.data(), c.Texture.size());
    bool byTemperature = !c.Temperatures.empty() && c.Temperatures.size() == c.Vertices.size() &&
                         c.Brightness.size() == c.Vertices.size();
    out.U8(byTemperature ? 1 : 0);
    if (byTemperature) {
        for (float t : c.Temperatures)
            out.F32(t);
        for (float b : c.Brightness)
            out.F32(b);
    } else {
        for (size_t i = 0; i < c.Vertices.size(); ++i) {
            ColorF col = i < c.Colors.size() ? c.Colors[i] : ColorF{1.0f, 1.0f, 1.0f, 1.0f};
            out.F32(col.r);
            out.F32(col.g);
            out.F32(col.b);
            out.F32(col.a);
        }
    }
}

}  // namespace

bool AMist::Read(ByteReader& in)
{
    Clear();
    Dynamic = in.U8() != 0;
    Lit = in.U8() != 0;
    int32_t count = in.I32();
    if (!in.Ok() || count < 0 || !in.Has(uint64_t(count), kMinCloudBytes))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        auto cloud = std::make_unique<AMistCloud>(this);
        if (!ReadCloud(in, *cloud)) {
            in.Fail();
            Clear();
            return false;
        }
        Clouds.push_back(std::move(cloud));
    }
    if (!Rebuild()) {
        Clear();
        return false;
    }
    return true;
}

void AMist::Write(ByteWriter& out) const
{
    out.U8(Dynamic ? 1 : 0);
    out.U8(Lit ? 1 : 0);
    out.I32(int32_t(Clouds.size()));
    for (const auto& c : Clouds)
        WriteCloud(out, *c);
}
