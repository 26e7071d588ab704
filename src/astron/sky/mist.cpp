// Nebula mist: the patches, the patch builder, the generated sky and the shared lists.
#include "astron/sky/mist.h"

#include <algorithm>
#include <cmath>

#include "basic/math/random.h"
#include "basic/math/scalar.h"

// Builds mist from grid patches and joins them into shared vertex and index lists. A patch is
// shaped, inserted in order of distance and given temperatures or fixed colours, which WriteColors
// turns into packed vertex colours. Rebuild then copies the patches into the shared lists and
// records where each begins. Changing the set of patches makes those lists stale until the next
// Rebuild, while recolouring after it goes directly into them. GenerateSky runs the whole sequence
// for six overlapping patches around the origin, with six star-field patches added on request.
const char* StarSkyTextureFor(int starCount)
{
    if (starCount < 1000)
        return StarSkyLowTexture;
    if (starCount < 10000)
        return StarSkyTexture;
    return StarSkyDenseTexture;
}

// BuildSky uses this test to drop old star fields, so a star texture's name must contain this
// text; otherwise its patches would be kept and pile up with every new sky.
bool AMistCloud::IsStarSkyName(const std::string& name) { return name.find("starsbg") != std::string::npos; }

void AMistCloud::WriteColors(float factor)
{
    // Temperatures count only with a matching set of brightnesses; otherwise the fixed colours are
    // used, and a vertex with neither keeps its colour. Colours are always worked out from these
    // sources, so repeated calls do not compound the factor.
    bool byTemperature = !Temperatures.empty() && Brightness.size() == Temperatures.size();
    size_t n = Vertices.size();
    for (size_t i = 0; i < n; ++i) {
        ColorF c;
        if (byTemperature && i < Temperatures.size()) {
            float t = Temperatures[i];
            if (Mist && Mist->TemperatureShift > 0.0f) {
                Vec4 p = Vec3Transform(Vertices[i].Position, Mist->ShiftFrame);
                // The depth along the shift frame's z axis changes the temperature: a shift of 0.1
                // at depth 2 adds 0.2.
                float depth = p.w != 0.0f ? p.z / p.w : p.z;
                t += Mist->TemperatureShift * depth;
            }
            c = PlanckColor(t);
            if (TintLevel > 0.0f)
                c = ColorLerp(c, Tint, TintLevel);
            float k = Brightness[i] * factor;
            c.r *= k;
            c.g *= k;
            c.b *= k;
        } else if (i < Colors.size()) {
            c = Colors[i];
            c.r *= factor;
            c.g *= factor;
            c.b *= factor;
        } else {
            continue;
        }
        uint32_t packed = ColorToArgb(c);
        Vertices[i].Diffuse = packed;
        // VertexBase is only valid while the lists are current. When a rebuild is pending, it will
        // copy the new colour from the patch anyway.
        if (Mist && !Mist->NeedsRebuild && size_t(VertexBase) + i < Mist->SharedVertices.size())
            Mist->SharedVertices[size_t(VertexBase) + i].Diffuse = packed;
    }
}

void AMistCloud::UpdateVisibility(const Vec3& eye)
{
    // A negative offset turns fading off and leaves Visibility and Shown as they are.
    if (FadeOffset < 0.0f)
        return;
    Vec4 p = Vec3Transform(eye, Orientation);
    float z = p.w != 0.0f ? p.z / p.w : p.z;
    float d;
    // In the patch's space an eye in front of it has a negative z, so -z is its distance.
    // Visibility peaks at FadeOffset and falls off on both sides: with offset and front both 5000,
    // an eye 2500 away gets 0.5. A zero fade length means no fading on that side.
    if (-z < FadeOffset)
        d = FadeFront != 0.0f ? (z + FadeOffset) / FadeFront : 0.0f;
    else
        d = FadeBack != 0.0f ? (-z - FadeOffset) / FadeBack : 0.0f;
    Visibility = 1.0f - d;
    if (!std::isfinite(Visibility))
        Visibility = 0.0f;
    // An eye behind the patch can make visibility negative, which also counts as hidden.
    Shown = Visibility >= 0.05f;
}

void AMist::Clear()
{
    Clouds.clear();
    Uploaded = false;
    SharedVertices.clear();
    SharedIndices.clear();
    NeedsRebuild = true;
}

void AMist::Remove(AMistCloud* cloud)
{
    auto it = std::find_if(Clouds.begin(), Clouds.end(), [cloud](const auto& c) { return c.get() == cloud; });
    if (it != Clouds.end())
        Clouds.erase(it);
    // The patches after the removed one now have outdated bases, so WriteColors must leave the
    // shared lists alone until Rebuild.
    NeedsRebuild = true;
}

bool AMistCloud::Shape(const MistPatchShape& s, bool starSky)
{
    // At least two rows and columns keep the divisions by rows - 1 and columns - 1 from dividing
    // by zero.
    int32_t columns = std::max<int32_t>(2, s.Columns);
    int32_t rows = std::max<int32_t>(2, s.Rows);
    // Rebuild narrows patch indices to 16 bits, so this limit must not exceed 65536. The product
    // is taken in 64 bits so it cannot overflow, and a refusal leaves the patch unchanged.
    if (int64_t(columns) * rows > AMist::MaxPatchVertices)
        return false;
    Center = s.Center;
    Distance = Vec3Distance(s.Center, s.Reference);
    float pitch = 0.0f, yaw = 0.0f;
    // With the centre on the reference point there is no direction to normalise, so the angles
    // stay zero.
    if (Distance > 0.0f)
        VecToAngles(Vec3Normalize(s.Center - s.Reference), pitch, yaw);
    Matrix m;
    MatrixFromPosAngles(m, s.Center, Vec3{pitch, yaw, s.Roll});
    // m takes patch space to the mist's space; the inverse is kept because UpdateVisibility brings
    // the eye into patch space.
    Orientation = MatrixInverse(m);
    Width = s.Width;
    Height = s.Height;
    Columns = columns;
    Rows = rows;
    IsStarSky = starSky;
    VertexCount = columns * rows;
    TriangleCount = 2 * (columns - 1) * (rows - 1);
    Vertices.assign(size_t(VertexCount), MistVertex{});
    for (int32_t r = 0; r < rows; ++r) {
        float rowAngle = s.Height / 2.0f - float(r) * s.Height / float(rows - 1);
        for (int32_t col = 0; col < columns; ++col) {
            float colAngle = -s.Width / 2.0f + float(col) * s.Width / float(columns - 1);
            Vec3 local;
            // A spherical patch reads width and height as angles and bends around the reference
            // point, which lies at z = -Distance in patch space, so its vertices are all Distance
            // away from it. A flat patch reads them as lengths.
            if (s.Sphere)
                local = Vec3{Distance * std::cos(rowAngle) * std::sin(colAngle), Distance * std::sin(rowAngle),
                             Distance * std::cos(rowAngle) * std::cos(colAngle) - Distance};
            else
                local = Vec3{colAngle, rowAngle, 0.0f};
            MistVertex& v = Vertices[size_t(r * columns + col)];
            v.Position = Vec3TransformCoord(local, m);
            v.U = s.U0 + float(col) * s.StepU;
            v.V = s.V0 + float(r) * s.StepV;
        }
    }
    return true;
}

AMistCloud* AMist::Insert(std::unique_ptr<AMistCloud> cloud)
{
    AMistCloud* added = cloud.get();
    auto at = Clouds.end();
    // Mist goes in front of the first patch that is not farther, which keeps far before near:
    // adding 5 to 9, 5, 2 puts it before the old 5. A star sky is simply appended.
    if (!added->IsStarSky)
        at = std::find_if(Clouds.begin(), Clouds.end(),
                          [&](const auto& other) { return !(other->Distance > added->Distance); });
    Clouds.insert(at, std::move(cloud));
    NeedsRebuild = true;
    // The pointer outlives later insertions, because the list moves only the owning pointers;
    // Remove or Clear ends its life.
    return added;
}

AMistCloud* AMist::AddPatch(const MistPatchShape& s, bool starSky)
{
    auto cloud = std::make_unique<AMistCloud>(this);
    if (!cloud->Shape(s, starSky))
        return nullptr;
    return Insert(std::move(cloud));
}

namespace {

// Whether a grid vertex lies on the patch's border, or on the ring just inside it.
bool OnBorder(const AMistCloud& c, int32_t col, int32_t row)
{
    return col == 0 || row == 0 || col == c.Columns - 1 || row == c.Rows - 1;
}
bool OnInnerRing(const AMistCloud& c, int32_t col, int32_t row)
{
    // In a 10 x 10 grid, 36 vertices are border, 28 are ring and 36 lie further inside.
    return !OnBorder(c, col, row) && (col == 1 || row == 1 || col == c.Columns - 2 || row == c.Rows - 2);
}

// The six cube face directions: +x, -x, +y, -y, +z, -z.
const Vec3 kFaces[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// This is 112.5 degrees, more than the 90 a cube face covers, so neighbouring patches overlap and
// cover each other's black borders.
constexpr float kSkySpan = 1.9634955f;  // 5 pi / 8

}  // namespace

void AMistCloud::ColorAsMist(const float colours[8], float scale, bool lit)
{
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    Temperatures.assign(Vertices.size(), 0.0f);
    Brightness.assign(Vertices.size(), 0.0f);
    for (int32_t row = 0; row < Rows; ++row)
        for (int32_t col = 0; col < Columns; ++col) {
            size_t i = size_t(row * Columns + col);
            int pick = VisualRand() & 3;
            float b = colours[4 + pick];
            Temperatures[i] = colours[pick];
            // The border keeps brightness 0, so the patch fades out without a visible edge.
            if (OnBorder(*this, col, row))
                continue;
            float u = VisualRandUnit();
            // With u = 0.5 and b = 0.8, lit mist gets 0.33 x 0.8 = 0.26 and unlit mist 0.91 x 0.8
            // = 0.73; a scale of 1.5 then raises 0.73 to 0.81. The clamps keep negative bases out
            // of the fractional powers, which would give NaN.
            float g = lit ? std::pow(u / 2.0f, 0.8f) : std::pow(std::max(0.0f, u * b), 0.1f);
            float gb = std::max(0.0f, g * b);
            Brightness[i] = std::pow(gb, 1.0f / scale);
        }
    WriteColors(1.0f);
}

void AMistCloud::ColorAsBand(float lo, float hi, float power, float brightLo, float brightHi, float brightPower)
{
    Temperatures.assign(Vertices.size(), 0.0f);
    Brightness.assign(Vertices.size(), 0.0f);
    for (int32_t row = 0; row < Rows; ++row)
        for (int32_t col = 0; col < Columns; ++col) {
            size_t i = size_t(row * Columns + col);
            // A power above 1 gathers the values near lo, and lo may be the larger of the two.
            Temperatures[i] = lo + std::pow(VisualRandUnit(), power) * (hi - lo);
            if (!OnBorder(*this, col, row))
                Brightness[i] = brightLo + std::pow(VisualRandUnit(), brightPower) * (brightHi - brightLo);
        }
    WriteColors(1.0f);
}

bool AMist::GenerateSky(const float colours[8], float scale, int starCount, bool lit)
{
    Clear();
    Dynamic = false;
    Lit = lit;
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    // A scale of 1 gives a 10 x 10 grid and 1.5 gives 15 x 15.
    int32_t grid = std::max<int32_t>(2, int32_t(std::lround(10.0f * scale)));
    auto faceShape = [&](int face, float roll, float texScale) {
        MistPatchShape s;
        s.Center = kFaces[face];
        s.Roll = roll;
        s.Width = s.Height = kSkySpan;
        s.Columns = s.Rows = grid;
        s.StepU = s.StepV = texScale / float(grid - 1);
        return s;
    };
    if (starCount > 0) {
        const char* texture = StarSkyTextureFor(starCount);
        for (int face = 0; face < 6; ++face) {
            float roll = (VisualRandUnit() * 60.0f - 30.0f) * (kPi / 180.0f);
            MistPatchShape s = faceShape(face, roll, 0.45f * scale);
            s.U0 = VisualRandUnit();
            s.V0 = VisualRandUnit();
            AMistCloud* c = AddPatch(s, true);
            if (!c)
                return false;
            c->Texture = texture;
            c->FadeOffset = -1.0f;
            // These patches have no temperatures, so WriteColors takes the fixed colours: black at
            // the border, 200/255 on the ring and full inside.
            c->Colors.resize(c->Vertices.size());
            for (int32_t row = 0; row < c->Rows; ++row)
                for (int32_t col = 0; col < c->Columns; ++col) {
                    float level = OnBorder(*c, col, row) ? 0.0f : OnInnerRing(*c, col, row) ? 200.0f / 255.0f : 1.0f;
                    c->Colors[size_t(row * c->Columns + col)] = ColorF{level, level, level, level};
                }
            c->WriteColors(1.0f);
        }
    }
    for (int face = 0; face < 6; ++face) {
        float roll = (VisualRandUnit() * 2.0f - 1.0f) * kPi;
        // A larger scale stretches the texture: 4.71 repeats across a patch at scale 1, 3.14 at
        // 1.5.
        AMistCloud* c = AddPatch(faceShape(face, roll, 4.712389f / scale), false);
        if (!c)
            return false;
        // No texture of its own: a mist patch is drawn with the mist's texture, and a rebuilt sky
        // tells it from the nebula patches it keeps by that. The sky is always seen from its centre,
        // one unit from the patch, where the default fading (gone nearer than 1000) would hide it
        // for good: the sky's mist does not fade.
        c->FadeOffset = -1.0f;
        c->ColorAsMist(colours, scale, lit);
    }
    return Rebuild();
}

bool AMist::Rebuild()
{
    SharedVertices.clear();
    SharedIndices.clear();
    int64_t vertices = 0, triangles = 0;
    for (const auto& c : Clouds) {
        vertices += int64_t(c->Vertices.size());
        triangles += c->TriangleCount;
    }
    // Past this limit the lists stay empty and NeedsRebuild is left as it was.
    if (vertices > int64_t(1) << 26 || triangles > int64_t(1) << 26)
        return false;
    SharedVertices.reserve(size_t(vertices));
    SharedIndices.reserve(size_t(triangles) * 3);
    for (const auto& c : Clouds) {
        c->VertexBase = int32_t(SharedVertices.size());
        c->IndexBase = int32_t(SharedIndices.size());
        SharedVertices.insert(SharedVertices.end(), c->Vertices.begin(), c->Vertices.end());
        int32_t cols = c->Columns;
        if (c->Vertices.empty())
            continue;
        for (int32_t r = 0; r + 1 < c->Rows; ++r)
            for (int32_t col = 0; col + 1 < cols; ++col) {
                int32_t k = r * cols + col;
                // Indices count from the patch's own first vertex, so drawing has to add
                // VertexBase. In a patch of 10 columns, the first cell gives 10, 0, 11 and 11, 0,
                // 1.
                const int32_t tri[6] = {k + cols, k, k + cols + 1, k + cols + 1, k, k + 1};
                for (int32_t i : tri)
                    SharedIndices.push_back(uint16_t(i));
            }
    }
    // From here on the recorded bases are valid, and WriteColors may write into the shared
    // vertices.
    NeedsRebuild = false;
    Uploaded = false;
    return true;
}
