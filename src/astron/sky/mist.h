#pragma once
// Nebula mist: a set of textured cloud patches on the sky that share one vertex and one index list.
// A mist is generated (the six-face sky of star-field and mist patches, lit nebula patches) or read
// from a mist stream, the binary layout of the system backgrounds and of the galaxy model.
//
// Each patch is a grid of Columns x Rows vertices laid on a sphere around a reference point (or flat),
// coloured either by a temperature and a brightness per vertex through the Planck colour table or by
// a colour per vertex. Rebuild gathers all patches into the shared lists, each patch's vertices at its
// VertexBase and its triangles (indices relative to that base) at its IndexBase.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"

class ByteReader;
class ByteWriter;
class AMist;
class DSpace;
class DTexture;
class DDynVertexBuffer;
class DDynIndexBuffer;

// One vertex of the shared list: position, diffuse, specular, texture pair (28 bytes in the stream).
struct MistVertex {
    Vec3 Position{};
    uint32_t Diffuse = 0;
    uint32_t Specular = 0;
    float U = 0.0f, V = 0.0f;
};
static_assert(sizeof(MistVertex) == 28, "the stream's vertex layout");

// The texture names of the generated sky.
inline constexpr const char* MistTextureName = "starfields\\mist";
inline constexpr const char* StarSkyLowTexture = "starfields\\starsbg_low";
inline constexpr const char* StarSkyTexture = "starfields\\starsbg";
inline constexpr const char* StarSkyDenseTexture = "starfields\\starsbg_dense";

// The star-field texture for a number of stars: the low one below 1000, the dense one from 10000.
const char* StarSkyTextureFor(int starCount);

// A patch's grid placement, for AMist::AddPatch.
struct MistPatchShape {
    Vec3 Center{};  // the patch's centre
    Vec3 Reference{};  // the point the sphere patch curves around
    float Roll = 0.0f;  // rad
    float Width = 0.0f, Height = 0.0f;  // rad for a sphere patch, units for a flat one
    int32_t Columns = 2, Rows = 2;
    float U0 = 0.0f, V0 = 0.0f;  // texture coordinates of the first vertex
    float StepU = 0.0f, StepV = 0.0f;  // texture steps per column and per row
    bool Sphere = true;
};

class AMistCloud {
public:
    explicit AMistCloud(AMist* mist) : Mist(mist) { }
    // Gives up the cloud's texture.
    ~AMistCloud();
    AMistCloud(const AMistCloud&) = delete;
    AMistCloud& operator=(const AMistCloud&) = delete;

    // Packs every vertex's colour: from its temperature and brightness (the temperature raised by the
    // mist's shift and blended toward Tint) or from its colour, red, green and blue times factor. When
    // the mist needs no rebuild the shared list is updated too.
    void WriteColors(float factor);
    // Lays the cloud out on the grid shape (see MistPatchShape) without adding it to a mist; false
    // when the grid would be too large.
    bool Shape(const MistPatchShape& shape, bool starSky);
    // A lit nebula patch: the texture (which must load) decides the patch's angular size, width and
    // height factors and detail its grid; the patch centre lies at the distance in the direction of
    // (elevation, azimuth), rolled. Each vertex takes the colour scaled by min(1, n.L + 1) for its
    // direction n and the light direction L (1 without a light), plus the second colour lit the same
    // way by the second light (the alpha then 1). On success the mist owns the cloud; on failure the
    // caller still does.
    bool Init(AMist* mist, const Vec3& angles, float distance, float widthFactor, float heightFactor,
              const char* texture, int32_t blendMode, const ColorF& colour, const Vec3* light,
              const ColorF* secondColour, const Vec3* secondLight, float detail, bool sphere);
    // Frees the cloud: it leaves its mist (which then needs a rebuild) and is deleted.
    void Release();
    // Colours the vertices as generated mist: each picks one of the four temperatures (colours 0..3)
    // with its brightness (colours 4..7); border vertices are dark.
    void ColorAsMist(const float colours[8], float scale, bool lit);
    // Colours the vertices as the galaxy band: temperature lo + u^power (hi - lo), brightness (inner
    // vertices only) brightLo + u'^brightPower (brightHi - brightLo), u and u' uniform.
    void ColorAsBand(float lo, float hi, float power, float brightLo, float brightHi, float brightPower);
    // The fading of the patch for the eye (see Visibility); nothing for a patch without fading.
    void UpdateVisibility(const Vec3& eye);
    // True when the texture name marks a star-field patch.
    static bool IsStarSkyName(const std::string& name);
    // Draws the cloud's triangles from the mist's bound buffers (see AMist::Render).
    void Draw();

    AMist* Mist;
    bool Hidden = false;  // drawn around the eye in the lit pass
    Vec3 Center{};
    float Distance = 0.0f;  // from the reference point to the centre
    Matrix Orientation = MatrixIdentity();  // world to the patch's frame
    float Width = 0.0f, Height = 0.0f;
    int32_t Columns = 0, Rows = 0;
    int32_t BlendMode = 2;
    std::string Texture;
    bool IsStarSky = false;
    std::vector<float> Temperatures;  // per vertex, or empty
    std::vector<float> Brightness;  // per vertex, with the temperatures
    float TintLevel = 0.0f;
    ColorF Tint{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<ColorF> Colors;  // per vertex, or empty
    float FadeOffset = 10000.0f;  // negative: no fading
    float FadeFront = 9000.0f;
    float FadeBack = 30000.0f;
    int32_t VertexBase = 0, VertexCount = 0;
    int32_t IndexBase = 0, TriangleCount = 0;
    std::vector<MistVertex> Vertices;
    bool Shown = true;
    float Visibility = 1.0f;
    DTexture* TextureRef = nullptr;  // loaded by name on the first draw
    bool TextureMissing = false;  // the name was looked up and not found
};

class AMist {
public:
    // The most vertices one patch may have: its triangles index them with 16 bits.
    static constexpr int32_t MaxPatchVertices = 65536;

    AMist() = default;
    // Frees the clouds, the mist texture and the device buffers.
    ~AMist();
    AMist(const AMist&) = delete;
    AMist& operator=(const AMist&) = delete;

    // Binds the mist to the device and loads its texture; false without it. The mist is dynamic.
    bool Init(DSpace* ds);
    // Draws the clouds first..last (indices into Clouds; a last beyond the list means all of them)
    // for an eye in the mist's space: the fading of each is updated, then in a lit mist the hidden
    // clouds are drawn around the eye, then the others. A mist that cannot be rebuilt draws nothing.
    void Render(const Vec3& eye, int32_t first, int32_t last);

    // Empties the mist and reads Dynamic, Lit and the clouds from a mist stream, then rebuilds. False,
    // with the mist left empty, when the stream is short, a count does not match the bytes or the grid
    // it describes, a value is not a finite number, or a texture name is malformed.
    bool Read(ByteReader& in);
    // Writes the mist in the layout Read takes.
    void Write(ByteWriter& out) const;
    // Gathers the clouds into the shared lists; NeedsRebuild is cleared. False when the patches
    // together are too many to hold.
    bool Rebuild();
    // The generated sky: with starCount > 0 a star-field patch on each cube face, then a mist patch on
    // each face coloured from colours (four temperatures, then their four brightnesses); Dynamic off.
    bool GenerateSky(const float colours[8], float scale, int starCount, bool lit);
    // Adds a patch on the grid shape (see MistPatchShape); a star-field patch goes to the end of the
    // list, any other before the first cloud that is not farther from its reference point.
    AMistCloud* AddPatch(const MistPatchShape& shape, bool starSky);
    // Takes a shaped cloud into the list at its place (see AddPatch).
    AMistCloud* Insert(std::unique_ptr<AMistCloud> cloud);
    // Removes a cloud from the list (the mist then needs a rebuild).
    void Remove(AMistCloud* cloud);
    void Clear();

    bool Paused = false;
    std::string MistTexture = MistTextureName;
    bool Dynamic = true;
    std::vector<std::unique_ptr<AMistCloud>> Clouds;
    bool Lit = false;
    float TemperatureShift = 0.0f;
    Matrix ShiftFrame = MatrixIdentity();
    bool NeedsRebuild = true;
    std::vector<MistVertex> SharedVertices;
    std::vector<uint16_t> SharedIndices;
    DSpace* DS = nullptr;
    DTexture* MistTextureRef = nullptr;
    DDynVertexBuffer* VertexBuffer = nullptr;
    DDynIndexBuffer* IndexBuffer = nullptr;

private:
    // Copies the shared lists into the device buffers (made on first use); false when that fails.
    bool Upload();
    bool Uploaded = false;
};
