// Every vertex and pixel shader of the shader table, drawn on a small lit and textured sphere (or the
// screen quad and points their declarations take), compared with reference images. Each vertex
// shader is paired with the pixel shader that consumes its outputs; together the pairs cover all 19
// pixel shaders.
#include <cmath>
#include <cstdio>
#include <vector>

#include "basic/device/shader_table.h"
#include "dspace_fixture.h"
#include "support/png_image.h"

namespace {

// Runs once for each entry of Pairs. SetUp builds the sphere, four 32-texel textures and a cube
// map; the test body then loads the transforms, lights and shader constants, adjusts the constants
// for a few vertex shaders and draws. The shader's vertex declaration picks the geometry: indexed
// sphere, coloured sphere, full-screen strip or point sprites. The frame is read back, checked for
// having drawn something and compared with a PNG named after the pair. Constants set for one pair
// come after the shared ones and may overwrite them, so that order matters.
struct TangentVertex {
    float px, py, pz, nx, ny, nz, u, v, tx, ty, tz, bx, by, bz;
};
struct ColouredVertex {
    float x, y, z;
    uint32_t c0, c1;
    float u, v;
};
struct SpriteVertex {
    float x, y, z, size;
    uint32_t c;
};
// The vertices are handed to the device as raw bytes, so the structs must have no padding and
// match the strides: 14 floats make 56 bytes, 3 + 2 + 2 four-byte fields make 28, and 4 + 1 make
// 20.
static_assert(sizeof(TangentVertex) == StrideTangentMesh && sizeof(ColouredVertex) == StrideColoured &&
                  sizeof(SpriteVertex) == StridePointSprite,
              "vertex layouts of the declarations");

constexpr int Stacks = 10, Slices = 16;

// Builds a unit sphere of 11 rows by 17 columns, 187 vertices. The normal equals the position
// because the radius is 1. The tangent follows increasing ph and the bitangent increasing th; both
// come from the angles and not from neighbouring vertices, so they keep unit length at the poles
// too.
void MakeSphere(std::vector<TangentVertex>& v, std::vector<uint16_t>& idx)
{
    const float pi = 3.14159265f;
    for (int i = 0; i <= Stacks; ++i) {
        const float th = pi * i / Stacks;
        // Column 16 repeats the positions of column 0 but has u = 2 instead of 0. Sharing one
        // column would squeeze the whole texture backwards into the last slice.
        for (int j = 0; j <= Slices; ++j) {
            const float ph = 2 * pi * j / Slices;
            const float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            v.push_back({x, y, z, x, y, z, float(j) / Slices * 2, float(i) / Stacks, -std::sin(ph), 0, std::cos(ph),
                         std::cos(th) * std::cos(ph), -std::sin(th), std::cos(th) * std::sin(ph)});
        }
    }
    for (int i = 0; i < Stacks; ++i)
        for (int j = 0; j < Slices; ++j) {
            // The step to the next row is Slices + 1 because of the repeated column. For i = 0, j
            // = 0 this gives a = 0 and b = 17, so the triangles are 0, 17, 1 and 1, 17, 18. At the
            // poles a row shrinks to one point, and one triangle of each quad there has
            // practically no area.
            const uint16_t a = uint16_t(i * (Slices + 1) + j), b = uint16_t(a + Slices + 1);
            idx.insert(idx.end(), {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)});
        }
}

// Takes ints so that callers can pass computed channels without casts; they keep each channel
// within 0 to 255.
uint32_t Argb(int a, int r, int g, int b) { return gfx::ColorArgb(uint32_t(a), uint32_t(r), uint32_t(g), uint32_t(b)); }

// Indices into the vertex and pixel shader tables. A Ps of -1 selects CubeLookup, the test's own
// pixel shader, instead of a table entry.
struct Pair {
    int Vs, Ps;
};
// Vertex shader 8 appears twice, once with CubeLookup and once with pixel shader 7, and pixel
// shader 1 serves vertex shaders 0 and 2. Each pair must stay unique, since test names and image
// names are made from it.
const Pair Pairs[] = {{0, 1},   {1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},
                      {7, 6},   {8, -1},  {8, 7},   {9, 8},   {10, 9},  {11, 10}, {12, 13},
                      {13, 14}, {14, 12}, {15, 11}, {16, 15}, {17, 16}, {18, 17}, {19, 18}};

// The reflection vector of vertex shader 8 looked up in the cube map (the renderers combine it in
// their own passes; this shows it alone).
const gfx::ShaderCode CubeLookup{
    "test cube lookup", "uniform samplerCube sc3;\nvoid PixelMain() { outColor = texture(sc3, inTex[3].xyz); }\n"};

class ShaderTable : public DSpaceTest, public ::testing::WithParamInterface<Pair> {
protected:
    void SetUp() override
    {
        DSpaceTest::SetUp();
        OpenDevice();
        MakeSphere(Sphere, Indices);
        // The base texture's red checks are half transparent: the lit mesh shaders add their glow (c6)
        // there, by one minus the alpha, and nowhere else.
        Textures[0] = Fill(
            32, [](int x, int y) { return ((x / 4 + y / 4) & 1) ? Argb(128, 200, 60, 40) : Argb(255, 230, 210, 120); });
        // A bumpy normal map: the unit normal is stored as n * 0.5 + 0.5 in each channel. At texel
        // (0, 0) the normal is (0, 0.5, 1) divided by 1.118, which is stored as (127, 184, 241).
        Textures[1] = Fill(32, [](int x, int y) {
            const float nx = 0.5f * std::sin(x * 0.6f), ny = 0.5f * std::cos(y * 0.6f), nz = 1.0f;
            const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
            return Argb(255, int((nx / l * 0.5f + 0.5f) * 255), int((ny / l * 0.5f + 0.5f) * 255),
                        int((nz / l * 0.5f + 0.5f) * 255));
        });
        // A ramp that shows orientation: red grows with x and green with y, up to 31 * 8 = 248, so
        // neither channel overflows.
        Textures[2] = Fill(32, [](int x, int y) { return Argb(255, x * 8, y * 8, 128); });
        Textures[3] = Fill(32, [](int x, int y) {
            // The distance from the centre times 16 reaches 256 at 16 texels and is held at 255,
            // which leaves the corners plain blue and green instead of wrapping round.
            const int d = int(std::sqrt(float((x - 16) * (x - 16) + (y - 16) * (y - 16))) * 16);
            return Argb(255, 255 - std::min(d, 255), 180, std::min(d, 255));
        });
        ASSERT_GE(Device->CreateCubeTexture(8, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &Cube), 0);
        const uint32_t faces[6] = {Argb(255, 255, 64, 64),  Argb(255, 64, 255, 64),  Argb(255, 64, 64, 255),
                                   Argb(255, 255, 255, 64), Argb(255, 64, 255, 255), Argb(255, 255, 64, 255)};
        for (uint32_t f = 0; f < 6; ++f) {
            gfx::LockedRect lr;
            ASSERT_GE(Cube->LockRect(f, 0, &lr, nullptr, 0), 0);
            // Diagonal bands: x + y from 0 to 3 is dark, 4 to 7 bright, 8 to 11 dark again. The
            // mask clears the top bit of each colour channel and keeps alpha, so 255 becomes 127
            // while 64 stays 64. Each face has its own colour, which makes a wrong face visible.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch)[x] =
                        (x + y) & 4 ? faces[f] : faces[f] & 0xFF7F7F7F;
            Cube->UnlockRect(f, 0);
        }
    }
    void TearDown() override
    {
        for (auto*& t : Textures)
            if (t)
                t->Release();
        // Cube is null when SetUp stopped at a failed assertion before creating it; googletest
        // calls TearDown even then.
        if (Cube)
            Cube->Release();
        // The test body leaves its textures bound to these four stages, so they are unbound here.
        for (int s = 0; s < 4; ++s)
            Device->SetTexture(uint32_t(s), nullptr);
        DSpaceTest::TearDown();
    }

    // Creates a one-level square texture and calls colour(x, y) for each texel. It uses EXPECT
    // because the ASSERT macros can't be used in a function that returns a value. The caller owns
    // the returned reference; TearDown releases it.
    template <typename F> gfx::Texture* Fill(int size, F colour)
    {
        gfx::Texture* t = nullptr;
        EXPECT_GE(
            Device->CreateTexture(uint32_t(size), uint32_t(size), 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &t),
            0);
        gfx::LockedRect lr;
        EXPECT_GE(t->LockRect(0, &lr, nullptr, 0), 0);
        // Rows are stepped by Pitch in bytes, as a locked row may be longer than size * 4.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch)[x] = colour(x, y);
        t->UnlockRect(0);
        return t;
    }

    // Loads what the pairs have in common. The three transforms are set before
    // UploadShaderMatrices and both lights are applied and enabled before UploadShaderLights, so
    // keep new state ahead of the matching upload.
    void SetConstants()
    {
        Device->SetWorld(MatrixRotationYawPitchRoll(0.5f, 0.3f, 0.0f));
        const Matrix view = MatrixLookAtLH({0, 0, -3.2f}, {0, 0, 0}, {0, 1, 0});
        Device->SetView(view);
        Device->SetProjection(MatrixPerspectiveFovLH(1.0471976f, 1.0f, 0.5f, 10.0f));
        Device->UploadShaderMatrices();
        Device->GetInverseView();
        const float cam[4] = {Device->CameraPos.x, Device->CameraPos.y, Device->CameraPos.z, Device->Projection._11};
        Device->SetVertexShaderConstant(20, cam, 1);
        Key = DLight::Create(Device);
        Key->Light.Type = gfx::LightType::Directional;
        Key->Light.Diffuse = {1.0f, 0.9f, 0.8f, 1};
        Key->Light.Specular = {1, 1, 1, 1};
        Key->Light.Ambient = {0.1f, 0.1f, 0.1f, 0};
        Key->Light.Direction = {1, -1, 1};
        Key->Apply();
        Key->Enable(true);
        FillLight = DLight::Create(Device);
        FillLight->Light.Type = gfx::LightType::Directional;
        FillLight->Light.Diffuse = {0.2f, 0.3f, 0.6f, 1};
        FillLight->Light.Specular = {0.2f, 0.2f, 0.4f, 1};
        FillLight->Light.Direction = {-1, 0.5f, 0.5f};
        FillLight->Apply();
        FillLight->Enable(true);
        gfx::Material m{};
        m.Diffuse = {1, 1, 1, 1};
        m.Ambient = {0.6f, 0.6f, 0.6f, 1};
        m.Specular = {0.6f, 0.6f, 0.6f, 1};
        m.Power = 16;
        Device->UploadShaderLights(m);
        const float fog[4] = {1, 0, 0, 0};
        Device->SetVertexShaderConstant(60, fog, 1);
        // Projected coordinates through the camera, into texture space (scale and bias).
        Matrix bias = MatrixIdentity();
        // With row vectors, _41 and _42 multiply w, so u = 0.5x + 0.5w and v = -0.5y + 0.5w. After
        // the division by w, clip corner (-1, 1) lands on texture corner (0, 0); y is negated
        // because v runs downwards. The transpose puts each output coordinate's factors into one
        // register.
        bias._11 = 0.5f;
        bias._22 = -0.5f;
        bias._41 = 0.5f;
        bias._42 = 0.5f;
        const Matrix proj = MatrixTranspose(Device->GetWorldViewProj() * bias);
        Device->SetVertexShaderConstant(25, proj.Data(), 4);
        // Dotted with a position (x, y, z, 1), the first three rows map -1..1 to 0..1, for
        // instance x = -1 to 0 and x = 1 to 1; the last row gives a constant 1.
        const float planes[16] = {0.5f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1};
        Device->SetVertexShaderConstant(21, planes, 4);
        float taps[8][4];
        // Offsets of one texel of a 32-wide texture, row by row over a 3 by 3 grid: i = 0 gives
        // (-1/32, -1/32), i = 4 gives (0, 0) and i = 7 gives (0, 1/32). The ninth cell (1, 1) is
        // left out.
        for (int i = 0; i < 8; ++i) {
            taps[i][0] = float((i % 3) - 1) / 32.0f;
            taps[i][1] = float((i / 3) - 1) / 32.0f;
            taps[i][2] = taps[i][3] = 0;
        }
        Device->SetVertexShaderConstant(55, &taps[0][0], 8);
        const float c5[4] = {1.0f, 0.8f, 0.6f, 1}, c6[4] = {0.3f, 0.2f, 0.1f, 0.5f};
        Device->SetPixelShaderConstant(5, c5, 1);
        Device->SetPixelShaderConstant(6, c6, 1);
    }

    std::vector<TangentVertex> Sphere;
    std::vector<uint16_t> Indices;
    gfx::Texture* Textures[4] = {};
    gfx::CubeTexture* Cube = nullptr;
    // Both lights are created by SetConstants and deleted at the end of the test body, not in
    // TearDown.
    DLight* Key = nullptr;
    DLight* FillLight = nullptr;
};

TEST_P(ShaderTable, DrawsLikeItsReferenceImage)
{
    const Pair pair = GetParam();
    SetConstants();
    gfx::PixelShader* testPs = nullptr;
    if (pair.Ps < 0) {
        // Must stop the test on failure: with testPs null, the code below would call
        // UsePixelShader(-1).
        ASSERT_GE(Device->Device->CreatePixelShader(&CubeLookup, &testPs), 0);
    }
    for (int s = 0; s < 4; ++s) {
        Device->SetTexture(uint32_t(s), Textures[s]);
        Device->SetFilter(uint32_t(s), gfx::Filter::Linear);
        Device->SetAddressMode(uint32_t(s), gfx::Address::Wrap);
    }
    // Comes after the loop because it replaces Textures[3] on stage 3, the one CubeLookup samples
    // as sc3.
    if (pair.Ps < 0)
        Device->SetTexture(3, Cube);
    if (pair.Vs == 12 || pair.Vs == 19) {  // the blur taps: equal weights
        // Four weights of 0.25 or eight of 0.125 add up to 1, which keeps the brightness. All of
        // c0 to c7 are written, including the c5 and c6 that SetConstants filled.
        const float w = pair.Vs == 12 ? 0.25f : 0.125f;
        const float weights[8][4] = {{w, w, w, w}, {w, w, w, w}, {w, w, w, w}, {w, w, w, w},
                                     {w, w, w, w}, {w, w, w, w}, {w, w, w, w}, {w, w, w, w}};
        Device->SetPixelShaderConstant(0, &weights[0][0], 8);
    }
    if (pair.Vs == 13) {  // the movie composite: no tint (c0 white), noise at half strength
        const float c0[4] = {1, 1, 1, 1}, c1[4] = {0, 0, 0, 0.5f};
        Device->SetPixelShaderConstant(0, c0, 1);
        Device->SetPixelShaderConstant(1, c1, 1);
    }
    if (pair.Vs == 14) {
        const float c0[4] = {0.25f, 0.25f, 0.25f, 0.0f};
        Device->SetPixelShaderConstant(0, c0, 1);
    }
    Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, Argb(255, 16, 24, 48), 1.0f,
                          0);
    Device->SetZBuffer(true, true);
    Device->BeginScene(false);
    Device->UseVertexShader(pair.Vs);
    if (testPs)
        Device->Device->SetPixelShader(testPs);
    else
        Device->UsePixelShader(pair.Ps);
    // Declarations are told apart by address, so a shader with a new declaration would fall
    // through to the point sprite branch unless it gets its own.
    const gfx::VertexElement* decl = VertexShaderD[pair.Vs].Decl;
    if (decl == DeclTangentMesh || decl == DeclPlainMesh) {
        std::vector<uint8_t> bytes;
        const uint32_t stride = decl == DeclTangentMesh ? StrideTangentMesh : StridePlainMesh;
        // Copies only the first stride bytes of each vertex, so the plain mesh layout has to equal
        // the leading fields of TangentVertex.
        for (const TangentVertex& v : Sphere)
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v),
                         reinterpret_cast<const uint8_t*>(&v) + stride);
        DSVertexBuffer* vb =
            Device->CreateVertexBuffer(0, stride, uint32_t(Sphere.size()), bytes.data(), 0, gfx::Pool::Managed);
        DSIndexBuffer* ib = Device->CreateIndexBuffer(uint32_t(Indices.size()), Indices.data(), 0, gfx::Pool::Managed);
        Device->SetStream(0, vb, stride);
        Device->SetIndices(ib);
        EXPECT_GE(Device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(Sphere.size()), 0,
                                               uint32_t(Indices.size() / 3)),
                  0);
        // Unbinds the buffers before giving up their references.
        Device->SetStream(0, nullptr, 0);
        Device->SetIndices(nullptr);
        vb->Release();
        ib->Release();
    } else if (decl == DeclColoured && pair.Vs == 0) {
        std::vector<ColouredVertex> cv;
        // The normal becomes the colour, so a component of -1, 0 or 1 gives 0, 127 or 255 and
        // shading can be seen without lights.
        for (const TangentVertex& v : Sphere)
            cv.push_back({v.px, v.py, v.pz,
                          Argb(255, int((v.nx * 0.5f + 0.5f) * 255), int((v.ny * 0.5f + 0.5f) * 255), 160),
                          Argb(0, 40, 40, 40), v.u, v.v});
        EXPECT_GE(Device->Device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(cv.size()),
                                                         uint32_t(Indices.size() / 3), Indices.data(),
                                                         gfx::Format::Index16, cv.data(), sizeof(ColouredVertex)),
                  0);
    } else if (decl == DeclColoured) {
        // Positions already in clip space: the whole screen.
        const ColouredVertex q[4] = {{-1, 1, 0.5f, Argb(255, 255, 255, 255), 0, 0, 0},
                                     {1, 1, 0.5f, Argb(255, 255, 200, 160), 0, 1, 0},
                                     {-1, -1, 0.5f, Argb(255, 160, 200, 255), 0, 0, 1},
                                     {1, -1, 0.5f, Argb(255, 200, 255, 200), 0, 1, 1}};
        EXPECT_GE(Device->Device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, q, sizeof(ColouredVertex)), 0);
    } else {
        std::vector<SpriteVertex> sv;
        // A 5 by 5 grid from -0.9 to 0.9; the colour steps of 60 stay between 8 and 248.
        for (int y = -2; y <= 2; ++y)
            for (int x = -2; x <= 2; ++x)
                sv.push_back({x * 0.45f, y * 0.45f, 0.0f, 40.0f, Argb(255, 128 + x * 60, 128 + y * 60, 200)});
        Device->SetRenderState(gfx::RenderState::PointSpriteEnable, 1);
        EXPECT_GE(Device->Device->DrawPrimitiveUP(gfx::PrimitiveType::PointList, uint32_t(sv.size()), sv.data(),
                                                  sizeof(SpriteVertex)),
                  0);
        // Switched off again so that later draws on this device don't inherit it.
        Device->SetRenderState(gfx::RenderState::PointSpriteEnable, 0);
    }
    Device->EndScene();
    Device->Device->SetPixelShader(nullptr);
    if (testPs)
        testPs->Release();
    delete Key;
    delete FillLight;
    ulvax::test::ArgbImage image;
    image.Width = ScreenWidth;
    image.Height = ScreenHeight;
    image.Pixels = ReadBack();
    // The scene is not a blank clear: the shader drew something.
    int drawn = 0;
    // Compares the whole pixel, alpha included, so this colour must stay equal to the one given to
    // Clear.
    for (uint32_t p : image.Pixels)
        drawn += p != Argb(255, 16, 24, 48);
    EXPECT_GT(drawn, 200);
    char name[64];
    // 99 stands for the test's own pixel shader: vertex shader 8 gives shader_vs08_ps99.png and
    // shader_vs08_ps07.png.
    std::snprintf(name, sizeof(name), "shader_vs%02d_ps%02d.png", pair.Vs, pair.Ps < 0 ? 99 : pair.Ps);
    const std::string diff = ulvax::test::CompareWithReference(
        ulvax::test::SourceDir() / "tests/basic/device/reference" / name, image, 8, 24);
    EXPECT_TRUE(diff.empty()) << diff;
}

INSTANTIATE_TEST_SUITE_P(AllShaders, ShaderTable, ::testing::ValuesIn(Pairs),
                         [](const ::testing::TestParamInfo<Pair>& info) {
                             // googletest accepts only letters, digits and underscores in these
                             // names, so -1 can't appear and becomes 99, as in vs8_ps99.
                             return "vs" + std::to_string(info.param.Vs) + "_ps" +
                                    std::to_string(info.param.Ps < 0 ? 99 : info.param.Ps);
                         });

}  // namespace
