// The fixed-function pipeline: every texture format drawn (with and without S3TC), texture-stage
// operations, lighting, alpha test and fog; locks and their bounds; DXT blocks.
#include <cstring>

#include "gfx_test_device.h"
#include "platform/gfx/gfx_image.h"

using namespace gfx;
using namespace gfxtest;

namespace {

// Each test begins with lighting and culling off, so vertex colours reach the texture stages
// directly and a quad shows whichever way it is wound. The helpers fill a small texture and draw
// it to one pixel; tests that need other states set them on top of these.
class Pipeline : public DeviceFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the two render states are set through the Dev
        // it leaves behind.
        DeviceFixture::SetUp();
        Dev->SetRenderState(RenderState::Lighting, 0);
        Dev->SetRenderState(RenderState::CullMode, Cull::None);
    }
    // A 4 x 4 texture of one ARGB colour in the given format (raw bytes for the bump formats).
    Texture* SolidTexture(uint32_t format, uint32_t argb, const void* raw = nullptr)
    {
        // The caller owns the returned texture and must release it. The checks here are EXPECT
        // rather than ASSERT because a failing ASSERT returns without a value, which a function
        // returning a pointer cannot do; hence the separate null test after creation.
        Texture* t = nullptr;
        EXPECT_GE(Dev->CreateTexture(4, 4, 1, 0, format, Pool::Managed, &t), 0);
        if (!t)
            return nullptr;
        LockedRect lr;
        EXPECT_GE(t->LockRect(0, &lr, nullptr, 0), 0);
        uint32_t px[16];
        for (uint32_t& p : px)
            p = argb;
        const FormatInfo fi = GetFormatInfo(format);
        // The raw path copies one texel to all 16 places without conversion, so raw must point to
        // at least BitsPerPixel / 8 bytes, which is 2 for the 16-bit bump formats. Rows are
        // stepped by the locked pitch, which may be wider than four texels.
        if (raw) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    std::memcpy(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch + x * fi.BitsPerPixel / 8, raw,
                                fi.BitsPerPixel / 8);
        } else if (fi.Compressed) {
            // The 16 is the source pitch in bytes: four ARGB pixels of 4 bytes. A 4 x 4 image is
            // exactly one DXT block, so the whole level is written by this call.
            EXPECT_TRUE(EncodeDxt(format, px, 16, 4, 4, lr.Bits, lr.Pitch));
        } else {
            for (int y = 0; y < 4; ++y)
                EXPECT_TRUE(RowFromArgb(format, px, static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch, 4));
        }
        EXPECT_GE(t->UnlockRect(0), 0);
        return t;
    }
    // Draws the texture unmodified over a 16 x 16 quad and returns a pixel from its middle.
    // SelectArg1 of the texture keeps the white vertex colour out of the result, and the black
    // clear means that a draw which does nothing cannot pass for the expected colour.
    uint32_t DrawTextured(Texture* t)
    {
        Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF000000, 1.0f, 0);
        Dev->SetTexture(0, t);
        Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
        Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Texture);
        Dev->BeginScene();
        DrawQuad(0, 0, 16, 16, 0xFFFFFFFF);
        Dev->EndScene();
        // The texture is unbound before returning, so the caller can release it while no stage
        // still refers to it.
        Dev->SetTexture(0, nullptr);
        return Pixel(ReadBack(), 8, 8);
    }
};

// One row of the format test. A non-zero Raw replaces Fill as the source of the texels; zero means
// Fill is converted to the format, so a raw texel of 0 cannot be expressed here.
struct FormatCase {
    uint32_t Format;
    uint32_t Fill;
    uint32_t Expected;
    // The allowed difference grows as the format gets coarser. A 4-bit channel has steps of 255 /
    // 15 = 17. In A8R3G3B2 the blue 64 can at best become 85, one third of the range, which is 21
    // away and inside the 24.
    int Tolerance;
    uint16_t Raw;  // bump formats: the raw 16-bit texel
};
const FormatCase FormatCases[] = {
    {Format::R5G6B5, 0xFF806040, 0xFF806040, 8, 0},
    {Format::A4R4G4B4, 0xFF806040, 0xFF806040, 17, 0},
    {Format::A8R3G3B2, 0xFF806040, 0xFF806040, 24, 0},
    {Format::X8R8G8B8, 0x00806040, 0xFF806040, 1, 0},
    {Format::A8R8G8B8, 0xFF806040, 0xFF806040, 1, 0},
    {Format::DXT1, 0xFF806040, 0xFF806040, 8, 0},
    {Format::DXT2, 0xFF806040, 0xFF806040, 8, 0},
    {Format::DXT3, 0xFF806040, 0xFF806040, 8, 0},
    {Format::DXT4, 0xFF806040, 0xFF806040, 8, 0},
    {Format::DXT5, 0xFF806040, 0xFF806040, 8, 0},
    // U = +0.5, V = -0.5: sampled (0.5, -0.5, 1) and drawn saturated.
    {Format::V8U8, 0, 0xFF7F00FF, 3, uint16_t(uint8_t(int8_t(-64)) << 8 | 64)},
    // U = +8/15, V = -8/15, L = 63/63: (0.53, -0.53, 1).
    {Format::L6V5U5, 0, 0xFF8800FF, 4, uint16_t((63 << 10) | (((-8) & 31) << 5) | 8)},
    {Format::A16B16G16R16F, 0xFF806040, 0xFF806040, 1, 0},
    {Format::A32B32G32R32F, 0xFF806040, 0xFF806040, 1, 0},
    {Format::A16B16G16R16, 0xFF806040, 0xFF806040, 1, 0},
    {Format::R32F, 0xFF806040, 0xFF80FFFF, 1, 0},
};

// Runs the whole table twice, once with compressed textures available and once with them reported
// missing, so the DXT rows must give the same colours by both routes.
TEST_F(Pipeline, EveryTextureFormatDrawsItsColour)
{
    for (bool s3tc : {true, false}) {
        Close();
        // The switch is set after the old device is closed and before the new system is created,
        // so the new system and device are made with it in force.
        Faults().NoCompressedTextures = !s3tc;
        System = CreateSystem(BackEnd::OpenGL);
        ASSERT_GE(System->CreateDevice(0, DeviceType::HAL, nullptr, 0, &Params, &Dev), 0);
        // The new device does not carry over what SetUp set on the old one, so lighting has to be
        // switched off again.
        Dev->SetRenderState(RenderState::Lighting, 0);
        for (const FormatCase& c : FormatCases) {
            // The pointer to the row's own Raw is passed just for the bump formats; the other rows
            // hold 0 there and take the conversion path from Fill.
            Texture* t = SolidTexture(c.Format, c.Fill, c.Raw ? &c.Raw : nullptr);
            ASSERT_NE(t, nullptr) << std::hex << c.Format;
            const uint32_t got = DrawTextured(t);
            EXPECT_TRUE(Near(got, c.Expected, c.Tolerance))
                << "format " << std::hex << c.Format << (s3tc ? " s3tc" : " decompressed") << ": got " << got
                << " expected " << c.Expected;
            t->Release();
        }
    }
    // The palette format is refused, as the adapter check says.
    Texture* p8 = nullptr;
    EXPECT_EQ(Dev->CreateTexture(4, 4, 1, 0, Format::P8, Pool::Managed, &p8), result::NotAvailable);
    EXPECT_EQ(System->CheckDeviceFormat(0, DeviceType::HAL, Format::X8R8G8B8, 0, ResourceType::Texture, Format::P8),
              result::NotAvailable);
}

// T = (204, 102, 51, a 128), D = (128, 128, 255, a 64), F = (64, 255, 128, a 255).
struct StageCase {
    const char* Name;
    // Arg0 is the third operand, which MultiplyAdd adds to the product and Lerp uses as the weight
    // of Arg1. The other rows leave it 0.
    uint32_t Op, Arg0, Arg1, Arg2;
    uint32_t Expected;
};
const StageCase StageCases[] = {
    {"modulate", TexOp::Modulate, 0, TexArg::Texture, TexArg::Diffuse, 0x663333},
    {"add", TexOp::Add, 0, TexArg::Texture, TexArg::Diffuse, 0xFFE6FF},
    {"subtract", TexOp::Subtract, 0, TexArg::Texture, TexArg::Diffuse, 0x4C0000},
    {"select 2", TexOp::SelectArg2, 0, TexArg::Texture, TexArg::Diffuse, 0x8080FF},
    {"modulate 2x", TexOp::Modulate2x, 0, TexArg::Texture, TexArg::Diffuse, 0xCD6666},
    {"add signed", TexOp::AddSigned, 0, TexArg::Texture, TexArg::Diffuse, 0xCD66B3},
    {"blend diffuse alpha", TexOp::BlendDiffuseAlpha, 0, TexArg::Texture, TexArg::Diffuse, 0x9379CC},
    {"dot product", TexOp::DotProduct3, 0, TexArg::Texture, TexArg::Texture, 0xC2C2C2},
    {"multiply add", TexOp::MultiplyAdd, TexArg::TFactor, TexArg::Texture, TexArg::Diffuse, 0xA6FFB3},
    {"lerp", TexOp::Lerp, TexArg::TFactor, TexArg::Texture, TexArg::Diffuse, 0x936699},
    {"blend texture alpha pm", TexOp::BlendTextureAlphaPM, 0, TexArg::Texture, TexArg::Diffuse, 0xFFA6B2},
    {"inverse colour add alpha", TexOp::ModulateInvColorAddAlpha, 0, TexArg::Texture, TexArg::Diffuse, 0x9ACDFF},
    {"complement", TexOp::SelectArg1, 0, TexArg::Texture | TexArg::Complement, 0, 0x3399CC},
    {"alpha replicate", TexOp::SelectArg1, 0, TexArg::Diffuse | TexArg::AlphaReplicate, 0, 0x404040},
};

// Texture, diffuse colour and factor stay the same through the table and the operation and its
// arguments change, so each difference in the result comes from the stage state. Arg0 is written
// on each pass too, so that no row inherits the one before it.
TEST_F(Pipeline, TextureStageOperations)
{
    Texture* t = SolidTexture(Format::A8R8G8B8, 0x80CC6633);
    Dev->SetTexture(0, t);
    Dev->SetRenderState(RenderState::TextureFactor, 0xFF40FF80);
    for (const StageCase& c : StageCases) {
        Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF000000, 1.0f, 0);
        Dev->SetTextureStageState(0, StageState::ColorOp, c.Op);
        Dev->SetTextureStageState(0, StageState::ColorArg0, c.Arg0);
        Dev->SetTextureStageState(0, StageState::ColorArg1, c.Arg1);
        Dev->SetTextureStageState(0, StageState::ColorArg2, c.Arg2);
        Dev->BeginScene();
        DrawQuad(0, 0, 16, 16, 0x408080FF);
        Dev->EndScene();
        const uint32_t got = Pixel(ReadBack(), 8, 8);
        // The read-back pixel is expected to have alpha 0xFF although the texture and the diffuse
        // colour carry 128 and 64; the table checks colour alone.
        EXPECT_TRUE(Near(got, c.Expected | 0xFF000000u, 3)) << c.Name << ": got " << std::hex << got;
    }
    // Two stages: the texture, then times the texture factor.
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Texture);
    // Stage 1 takes the output of stage 0 as Current, which is the plain texture here, and
    // multiplies it by the factor (64, 255, 128): 204 * 64 / 255 = 51 (0x33), 102 stays 0x66, and
    // 51 * 128 / 255 = 26 (0x1A).
    Dev->SetTextureStageState(1, StageState::ColorOp, TexOp::Modulate);
    Dev->SetTextureStageState(1, StageState::ColorArg1, TexArg::Current);
    Dev->SetTextureStageState(1, StageState::ColorArg2, TexArg::TFactor);
    Dev->SetTextureStageState(1, StageState::AlphaOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(1, StageState::AlphaArg1, TexArg::Current);
    Dev->BeginScene();
    DrawQuad(0, 0, 16, 16, 0x408080FF);
    Dev->EndScene();
    EXPECT_TRUE(Near(Pixel(ReadBack(), 8, 8), 0xFF33661A, 3));
    Dev->SetTexture(0, nullptr);
    t->Release();
}

// The member order and the 24-byte size have to match FVF XYZ | Normal, because the vertices are
// passed as raw memory with sizeof as the stride.
struct LitVertex {
    float x, y, z, nx, ny, nz;
};

// Checks the sum of ambient and diffuse light at two angles, then ambient alone. The colour per
// channel is 32 * material ambient + 255 * material diffuse * cos(angle), clamped to 255.
TEST_F(Pipeline, DirectionalLightingWithAmbientAndMaterial)
{
    Dev->SetRenderState(RenderState::Lighting, 1);
    Dev->SetRenderState(RenderState::Ambient, 0x00202020);
    Material m{};
    m.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    m.Ambient = {1, 1, 1, 1};
    Dev->SetMaterial(&m);
    Light l{};
    l.Type = LightType::Directional;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = {0, 0, 1};
    // Light indices need not start at 0 or be consecutive: a single light at index 7 has to work,
    // with SetLight defining it and LightEnable switching it on.
    Dev->SetLight(7, &l);
    Dev->LightEnable(7, true);
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    // Clip-space quad (identity transforms), facing the light head on, and one tilted by 60 degrees.
    const LitVertex facing[4] = {
        {-1, 1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {0, -1, 0.5f, 0, 0, -1}};
    // The sine of 60 degrees. With -0.5 in z the normal has length 1 (0.75 + 0.25) and its cosine
    // with the light is 0.5, so the result does not depend on whether normals are normalised. This
    // quad fills the right half and is read at x = 48.
    const float s = 0.8660254f;
    const LitVertex tilted[4] = {
        {0, 1, 0.5f, s, 0, -0.5f}, {1, 1, 0.5f, s, 0, -0.5f}, {0, -1, 0.5f, s, 0, -0.5f}, {1, -1, 0.5f, s, 0, -0.5f}};
    Dev->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    Dev->SetFVF(FVF::XYZ | FVF::Normal);
    Dev->BeginScene();
    Dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, facing, sizeof(LitVertex));
    Dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, tilted, sizeof(LitVertex));
    Dev->EndScene();
    auto px = ReadBack();
    // Red is 32 + 127.5, about 0xA0, green 32 + 64 = 0x60, and blue 32 + 255 clamps to 0xFF. At
    // half strength blue is 32 + 127.5, which no longer clamps and gives 0xA0.
    EXPECT_TRUE(Near(Pixel(px, 16, 32), 0xFFA060FF, 2)) << std::hex << Pixel(px, 16, 32);  // 32 + (128, 64, 255)
    EXPECT_TRUE(Near(Pixel(px, 48, 32), 0xFF6040A0, 2)) << std::hex << Pixel(px, 48, 32);  // 32 + half of it
    // Disabling the light leaves the ambient term.
    Dev->LightEnable(7, false);
    // No clear precedes this scene. The quad lies at the same depth of 0.5 as the lit one and has
    // to replace it for the ambient 32 to show.
    Dev->BeginScene();
    Dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, facing, sizeof(LitVertex));
    Dev->EndScene();
    EXPECT_TRUE(Near(Pixel(ReadBack(), 16, 32), 0xFF202020, 2));
}

TEST_F(Pipeline, AlphaTestAndFog)
{
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    // The alpha test judges the alpha that leaves the texture stages, so the alpha operation must
    // hand on the vertex alpha, just as the colour operation hands on the vertex colour.
    Dev->SetTextureStageState(0, StageState::AlphaOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::AlphaArg1, TexArg::Diffuse);
    Dev->SetRenderState(RenderState::AlphaTestEnable, 1);
    Dev->SetRenderState(RenderState::AlphaFunc, Cmp::Greater);
    Dev->SetRenderState(RenderState::AlphaRef, 100);
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF000000, 1.0f, 0);
    Dev->BeginScene();
    DrawQuad(0, 0, 8, 8, 0x80FFFFFF);  // alpha 128 > 100: drawn
    DrawQuad(8, 0, 16, 8, 0x40FFFFFF);  // alpha 64: discarded
    Dev->EndScene();
    auto px = ReadBack();
    EXPECT_EQ(Pixel(px, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(px, 12, 4), 0xFF000000u);
    // The test is switched off again so that the fog quad below is judged by its colour alone.
    Dev->SetRenderState(RenderState::AlphaTestEnable, 0);
    // Linear table fog from 0 to 2 at w = 1 (rhw 1): half the fog colour.
    Dev->SetRenderState(RenderState::FogEnable, 1);
    Dev->SetRenderState(RenderState::FogTableMode, FogMode::Linear);
    // Render states are 32-bit integers, so a float is passed as its bit pattern. A plain
    // conversion would turn 2.0f into the integer 2, which read as a float is almost zero.
    float start = 0.0f, end = 2.0f;
    uint32_t bits;
    std::memcpy(&bits, &start, 4);
    Dev->SetRenderState(RenderState::FogStart, bits);
    std::memcpy(&bits, &end, 4);
    Dev->SetRenderState(RenderState::FogEnd, bits);
    Dev->SetRenderState(RenderState::FogColor, 0xFF0000FF);
    Dev->BeginScene();
    DrawQuad(0, 16, 8, 24, 0xFFFF0000);
    Dev->EndScene();
    // The fog factor is (end - w) / (end - start) = (2 - 1) / 2 = 0.5, so half the red of the quad
    // (0x80) mixes with half the blue of the fog (0x80).
    EXPECT_TRUE(Near(Pixel(ReadBack(), 4, 20), 0xFF800080, 2)) << std::hex << Pixel(ReadBack(), 4, 20);
}

// Every compare function against a reference of 100, for alphas just below, at and above it, the function
// changed between the draws of one scene: each draw is tested with the function set when it was made.
TEST_F(Pipeline, EachAlphaFunctionPassesItsAlphasWhenChangedBetweenDraws)
{
    struct Case {
        uint32_t Func;
        bool Passes[3];  // alpha 99, 100, 101
    };
    const Case cases[] = {
        {Cmp::Never, {false, false, false}},      {Cmp::Less, {true, false, false}},
        {Cmp::Equal, {false, true, false}},       {Cmp::LessEqual, {true, true, false}},
        {Cmp::Greater, {false, false, true}},     {Cmp::NotEqual, {true, false, true}},
        {Cmp::GreaterEqual, {false, true, true}}, {Cmp::Always, {true, true, true}},
    };
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    Dev->SetTextureStageState(0, StageState::AlphaOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::AlphaArg1, TexArg::Diffuse);
    Dev->SetRenderState(RenderState::AlphaTestEnable, 1);
    Dev->SetRenderState(RenderState::AlphaRef, 100);
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF000000, 1.0f, 0);
    Dev->BeginScene();
    // Draws a grid of 8 x 8 cells, one row for each function and one column for each alpha.
    // Nothing is read back until the scene is over, so an implementation that applied the last
    // function to earlier draws would fail in the other rows.
    for (size_t row = 0; row < std::size(cases); ++row) {
        Dev->SetRenderState(RenderState::AlphaFunc, cases[row].Func);
        for (uint32_t col = 0; col < 3; ++col)
            DrawQuad(float(col * 8), float(row * 8), float(col * 8 + 8), float(row * 8 + 8),
                     ((99 + col) << 24) | 0xFFFFFFu);
    }
    // With the test switched off nothing is discarded, whatever the function.
    Dev->SetRenderState(RenderState::AlphaFunc, Cmp::Never);
    Dev->SetRenderState(RenderState::AlphaTestEnable, 0);
    // 0x63 is alpha 99. Never would discard this quad if the disabled test still had a say. It
    // lies to the right of the three columns, which end at x = 24, so it cannot cover their cells.
    DrawQuad(32, 0, 40, 8, 0x63FFFFFF);
    Dev->EndScene();
    Dev->SetRenderState(RenderState::AlphaFunc, Cmp::Always);
    auto px = ReadBack();
    // Reads the middle of each cell: white where the alpha passed, the clear colour where it was
    // discarded. Function Less, for example, leaves white in the first column and black in the
    // other two.
    for (size_t row = 0; row < std::size(cases); ++row)
        for (uint32_t col = 0; col < 3; ++col)
            EXPECT_EQ(Pixel(px, col * 8 + 4, uint32_t(row * 8 + 4)), cases[row].Passes[col] ? 0xFFFFFFFFu : 0xFF000000u)
                << "function " << cases[row].Func << ", alpha " << 99 + col;
    EXPECT_EQ(Pixel(px, 36, 4), 0xFFFFFFFFu);
}

// Requests outside a buffer, a texture level or a vertex range must be refused with InvalidCall,
// while the neighbouring request that just fits succeeds.
TEST_F(Pipeline, LocksStayInsideTheirResources)
{
    VertexBuffer* vb = nullptr;
    ASSERT_GE(Dev->CreateVertexBuffer(100, 0, 0, Pool::Managed, &vb), 0);
    void* p = nullptr;
    // 90 + 20 is 110, past the 100 bytes. A refused lock must leave the caller's pointer null,
    // which the next line checks.
    EXPECT_EQ(vb->Lock(90, 20, &p, 0), result::InvalidCall);
    EXPECT_EQ(p, nullptr);
    // Size 0 means the rest of the buffer, and that does not excuse an offset that itself lies
    // beyond the end.
    EXPECT_EQ(vb->Lock(101, 0, &p, 0), result::InvalidCall);
    ASSERT_EQ(vb->Lock(90, 0, &p, 0), result::Ok);  // to the end: 10 bytes
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), result::InvalidCall);  // already locked
    EXPECT_EQ(vb->Unlock(), result::Ok);
    // Unlock is refused when no lock is held, so locks and unlocks must pair one to one.
    EXPECT_EQ(vb->Unlock(), result::InvalidCall);
    vb->Release();
    Texture* t = nullptr;
    ASSERT_GE(Dev->CreateTexture(16, 16, 0, 0, Format::DXT1, Pool::Managed, &t), 0);
    // Asking for 0 levels makes the full chain: 16, 8, 4, 2 and 1, so the valid levels are 0 to 4
    // and the lock of level 5 further down is refused.
    EXPECT_EQ(t->GetLevelCount(), 5u);
    LockedRect lr;
    // The right edge of 20 exceeds the width of 16, though the rectangle starts inside the
    // texture.
    const Rect outside{8, 8, 20, 12};
    EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), result::InvalidCall);
    // This one lies inside the texture, but its left edge of 2 falls in the middle of a 4 x 4
    // block, and a DXT block cannot be addressed in part.
    const Rect unaligned{2, 0, 8, 4};
    EXPECT_EQ(t->LockRect(0, &lr, &unaligned, 0), result::InvalidCall);
    EXPECT_EQ(t->LockRect(5, &lr, nullptr, 0), result::InvalidCall);
    const Rect block{4, 8, 8, 12};
    ASSERT_EQ(t->LockRect(0, &lr, &block, 0), result::Ok);
    // The pitch is that of the full level, not of the locked rectangle, which is a single block
    // wide.
    EXPECT_EQ(lr.Pitch, 32);  // four blocks of 8 bytes per block row
    t->UnlockRect(0);
    t->Release();
    // A draw that would read past its vertex buffer is refused.
    ASSERT_GE(Dev->CreateVertexBuffer(3 * 28, 0, ScreenFvf, Pool::Managed, &vb), 0);
    Dev->SetFVF(ScreenFvf);
    Dev->SetStreamSource(0, vb, 0, 28);
    Dev->BeginScene();
    EXPECT_EQ(Dev->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), result::InvalidCall);
    EXPECT_EQ(Dev->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), result::Ok);
    // Primitive counts whose vertex counts would wrap around 32 bits to a small number are refused.
    EXPECT_EQ(Dev->DrawPrimitive(PrimitiveType::TriangleList, 0, 0x55555556u), result::InvalidCall);
    EXPECT_EQ(Dev->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 0xFFFFFFFFu), result::InvalidCall);
    EXPECT_EQ(Dev->DrawPrimitive(PrimitiveType::LineList, 0, 0x80000001u), result::InvalidCall);
    // The same wrap-around for draws from user memory, where the vertex or index count follows
    // from the primitive count and a wrapped value would look harmless.
    const ScreenVertex three[3] = {};
    EXPECT_EQ(Dev->DrawPrimitiveUP(PrimitiveType::TriangleList, 0x55555556u, three, sizeof(ScreenVertex)),
              result::InvalidCall);
    const uint16_t indices[3] = {0, 1, 2};
    EXPECT_EQ(Dev->DrawIndexedPrimitiveUP(PrimitiveType::TriangleStrip, 0, 3, 0xFFFFFFFFu, indices, Format::Index16,
                                          three, sizeof(ScreenVertex)),
              result::InvalidCall);
    Dev->EndScene();
    Dev->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

TEST(DxtBlocks, EncodeThenDecodeKeepsColoursAndPunchThroughAlpha)
{
    // Each of the four 4 x 4 blocks holds one colour: red on the left, green at the upper right,
    // transparent at the lower right. Pure red and green are exact in 5:6:5, so the round trip can
    // be compared without a tolerance.
    uint32_t img[8 * 8];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img[y * 8 + x] = x < 4 ? 0xFFFF0000u : (y < 4 ? 0xFF00FF00u : 0x00000000u);
    for (uint32_t f : {uint32_t(Format::DXT1), uint32_t(Format::DXT3), uint32_t(Format::DXT5)}) {
        // The block size depends on the format, 8 bytes for DXT1 and 16 for DXT3 and DXT5, so the
        // buffer and the pitch are computed for each one. The 32 passed as the image pitch is
        // eight pixels of 4 bytes.
        std::vector<uint8_t> blocks(ImageBytes(f, 8, 8));
        ASSERT_TRUE(EncodeDxt(f, img, 32, 8, 8, blocks.data(), int32_t(RowBytes(f, 8))));
        uint32_t out[64];
        ASSERT_TRUE(DecodeDxt(f, blocks.data(), int32_t(RowBytes(f, 8)), 8, 8, out, 32));
        EXPECT_EQ(out[0], 0xFFFF0000u) << f;
        EXPECT_EQ(out[6], 0xFF00FF00u) << f;
        // Just the alpha is compared, since the colour under a fully transparent pixel carries no
        // meaning.
        EXPECT_EQ(out[7 * 8 + 7] >> 24, 0u) << f;  // transparent
    }
    // A format that is not block-compressed must be reported as failure.
    EXPECT_FALSE(DecodeDxt(Format::A8R8G8B8, img, 32, 8, 8, img, 32));
}

}  // namespace

namespace {

// The vertices are left unwritten because the test looks at result codes and not at pixels. What
// counts is the sizes, four vertices and six indices, and which of them each draw would reach.
TEST_F(Pipeline, IndexedDrawsNeverReadPastTheirVertices)
{
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    ASSERT_GE(Dev->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, ScreenFvf, Pool::Managed, &vb), 0);
    ASSERT_GE(Dev->CreateIndexBuffer(6 * 2, 0, Format::Index16, Pool::Managed, &ib), 0);
    void* p = nullptr;
    ASSERT_GE(ib->Lock(0, 0, &p, 0), 0);
    const uint16_t good[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, good, sizeof(good));
    ib->Unlock();
    Dev->SetFVF(ScreenFvf);
    Dev->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    Dev->SetIndices(ib);
    Dev->BeginScene();
    EXPECT_EQ(Dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), result::Ok);
    // The base vertex is added to each index, so index 3 would reach vertex 4 of a buffer whose
    // last vertex is 3.
    EXPECT_EQ(Dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 1, 0, 3, 0, 2),
              result::InvalidCall);  // index 3 + 1
    // A damaged index in the second triangle: the first still draws, the second is refused.
    ASSERT_GE(ib->Lock(8, 2, &p, 0), 0);
    const uint16_t bad = 999;
    std::memcpy(p, &bad, 2);
    ib->Unlock();
    EXPECT_EQ(Dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 1), result::Ok);
    // Starting at index 3, one triangle reads indices 3 to 5 and meets the 999. Starting at 4 it
    // would read 4 to 6, and the buffer ends at 5.
    EXPECT_EQ(Dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 3, 1), result::InvalidCall);
    EXPECT_EQ(Dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 4, 1),
              result::InvalidCall);  // past the indices
    Dev->EndScene();
    Dev->SetStreamSource(0, nullptr, 0, 0);
    Dev->SetIndices(nullptr);
    ib->Release();
    vb->Release();
}

}  // namespace

namespace {

// Laid out as FVF XYZ | Normal | Tex1 expects it: position, normal, then one pair of coordinates,
// 32 bytes in all.
struct NormalVertex {
    float x, y, z, nx, ny, nz, u, v;
};

TEST_F(Pipeline, GeneratedAndTransformedTextureCoordinates)
{
    // A cube map whose faces have their own colours; a quad facing the viewer reflects the view ray
    // straight back, into the -z face.
    CubeTexture* cube = nullptr;
    ASSERT_GE(Dev->CreateCubeTexture(4, 1, 0, Format::A8R8G8B8, Pool::Managed, &cube), 0);
    // Indexed by face number, so that the expected colour can be looked up with
    // CubeFace::NegativeZ.
    const uint32_t faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (uint32_t f = 0; f < 6; ++f) {
        LockedRect lr;
        ASSERT_GE(cube->LockRect(f, 0, &lr, nullptr, 0), 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch)[x] = faces[f];
        cube->UnlockRect(f, 0);
    }
    const NormalVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                  {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                  {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                                  {1, -1, 0.5f, 0, 0, -1, 1, 1}};
    Dev->SetFVF(FVF::XYZ | FVF::Normal | FVF::Tex1);
    Dev->SetTexture(0, cube);
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Texture);
    // The coordinates now come from the view ray and the normal, and the vertex u and v are
    // ignored. In the middle the ray (0, 0, 1) meets the normal (0, 0, -1) and reflects to (0, 0,
    // -1). Towards the corners it slants: at (-1, 1, 0.5) x and y outweigh z, which points at
    // another face, so the middle pixel is the one tested.
    Dev->SetTextureStageState(0, StageState::TexCoordIndex, TexCoordIndex::CameraSpaceReflectionVector);
    Dev->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    Dev->BeginScene();
    Dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(NormalVertex));
    Dev->EndScene();
    EXPECT_EQ(Pixel(ReadBack(), 32, 32), faces[CubeFace::NegativeZ]);
    // A 2-D texture whose quadrants differ, read through a texture transform that halves the
    // coordinates: the whole quad shows the top-left quadrant.
    Texture* t = nullptr;
    ASSERT_GE(Dev->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), 0);
    LockedRect lr;
    ASSERT_GE(t->LockRect(0, &lr, nullptr, 0), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch)[x] =
                x < 2 && y < 2 ? 0xFF11AA22u : 0xFF000000u;
    t->UnlockRect(0);
    // Scales u and v by 0.5, so the quad covers 0 to 0.5 of the texture. Pixel 60 of 64 then has u
    // of about 0.47 and falls in texel 1 of 4, inside the coloured quadrant; without the transform
    // it would fall in texel 3, which is black.
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Dev->SetTransform(TransformState::Texture0, half);
    Dev->SetTextureStageState(0, StageState::TextureTransformFlags, TexTransform::Count2);
    // Back to the coordinates stored in the vertices; otherwise the generated reflection vector
    // would still be used for the 2-D texture.
    Dev->SetTextureStageState(0, StageState::TexCoordIndex, 0);
    Dev->SetTexture(0, t);
    // Point sampling keeps the result exact: u = 0.47 lies past the centre of texel 1, and linear
    // filtering would mix in the black of texel 2.
    Dev->SetSamplerState(0, SamplerState::MagFilter, Filter::Point);
    Dev->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    Dev->BeginScene();
    Dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(NormalVertex));
    Dev->EndScene();
    auto px = ReadBack();
    EXPECT_EQ(Pixel(px, 60, 60), 0xFF11AA22u);
    EXPECT_EQ(Pixel(px, 2, 2), 0xFF11AA22u);
    Dev->SetTexture(0, nullptr);
    t->Release();
    cube->Release();
}

}  // namespace

namespace {

TEST_F(Pipeline, AnFvfChangeOnTheSameBufferRebindsTheAttributes)
{
    // Two formats of the same stride over one buffer: the colour is diffuse in the first and
    // specular in the second (which then draws with the default white diffuse).
    const ScreenVertex v[4] = {{0, 0, 0, 1, 0xFFFF0000, 0, 0},
                               {8, 0, 0, 1, 0xFFFF0000, 0, 0},
                               {0, 8, 0, 1, 0xFFFF0000, 0, 0},
                               {8, 8, 0, 1, 0xFFFF0000, 0, 0}};
    VertexBuffer* vb = nullptr;
    // The buffer is created without a vertex format, so its meaning comes entirely from SetFVF.
    ASSERT_GE(Dev->CreateVertexBuffer(sizeof(v), 0, 0, Pool::Managed, &vb), 0);
    void* p = nullptr;
    ASSERT_GE(vb->Lock(0, 0, &p, 0), 0);
    std::memcpy(p, v, sizeof(v));
    vb->Unlock();
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    Dev->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF000000, 1.0f, 0);
    Dev->BeginScene();
    Dev->SetFVF(FVF::XYZRHW | FVF::Diffuse | FVF::Tex1);
    Dev->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    EXPECT_EQ(Pixel(ReadBack(), 4, 4), 0xFFFF0000u);
    // Buffer, offset and stride are unchanged, so a cache that compared just those would keep
    // reading the colour as diffuse and the pixel would stay red. White shows that the attributes
    // were set up anew.
    Dev->SetFVF(FVF::XYZRHW | FVF::Specular | FVF::Tex1);
    Dev->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    Dev->EndScene();
    EXPECT_EQ(Pixel(ReadBack(), 4, 4), 0xFFFFFFFFu);
    Dev->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

}  // namespace

namespace {

// Meshes drawn one after another each bind their own vertex and index buffers; buffers released and
// made again may come back under the names OpenGL gave the old ones.
class MeshBuffers : public Pipeline {
protected:
    // A pre-transformed quad over pixels [x0, x0 + 8) x [0, 8) in one colour.
    VertexBuffer* Quad(float x0, uint32_t color)
    {
        // The corners run upper left, upper right, lower left, lower right; the index lists and
        // the sampled corners depend on this order.
        const ScreenVertex v[4] = {{x0, 0, 0, 1, color, 0, 0},
                                   {x0 + 8, 0, 0, 1, color, 0, 0},
                                   {x0, 8, 0, 1, color, 0, 0},
                                   {x0 + 8, 8, 0, 1, color, 0, 0}};
        VertexBuffer* vb = nullptr;
        EXPECT_GE(Dev->CreateVertexBuffer(sizeof(v), 0, ScreenFvf, Pool::Managed, &vb), 0);
        void* p = nullptr;
        EXPECT_GE(vb->Lock(0, 0, &p, 0), 0);
        std::memcpy(p, v, sizeof(v));
        vb->Unlock();
        return vb;
    }
    // The whole quad, or only its upper-left triangle (twice).
    IndexBuffer* Indices(bool whole)
    {
        // Repeating the triangle keeps both lists at six indices, so the draw call is the same for
        // either and the picture differs only through the buffer that is bound.
        const uint16_t all[6] = {0, 1, 2, 2, 1, 3}, half[6] = {0, 1, 2, 0, 1, 2};
        IndexBuffer* ib = nullptr;
        EXPECT_GE(Dev->CreateIndexBuffer(12, 0, Format::Index16, Pool::Managed, &ib), 0);
        void* p = nullptr;
        EXPECT_GE(ib->Lock(0, 0, &p, 0), 0);
        std::memcpy(p, whole ? all : half, 12);
        ib->Unlock();
        return ib;
    }
    // Binds both buffers on each call and then issues an identical draw, so a wrong picture points
    // to stale bindings and not to differing arguments.
    void Draw(VertexBuffer* vb, IndexBuffer* ib)
    {
        Dev->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
        Dev->SetIndices(ib);
        EXPECT_EQ(Dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), result::Ok);
    }
    // The pixel inside the upper-left triangle and the one inside the lower-right of the quad at x0.
    std::pair<uint32_t, uint32_t> Corners(const std::vector<uint32_t>& px, uint32_t x0)
    {
        // The diagonal runs from the upper right to the lower left, where x + y = 8 within the
        // quad. Pixel (1, 1) lies before it and (6, 6) beyond it, so the second one stays at the
        // clear colour when half the indices are used.
        return {Pixel(px, x0 + 1, 1), Pixel(px, x0 + 6, 6)};
    }
};

TEST_F(MeshBuffers, EachDrawUsesItsOwnBuffersThroughSwitchesAndRemadeBuffers)
{
    Dev->SetFVF(ScreenFvf);
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    VertexBuffer* red = Quad(0, 0xFFFF0000);
    VertexBuffer* green = Quad(8, 0xFF00FF00);
    IndexBuffer* whole = Indices(true);
    IndexBuffer* half = Indices(false);
    using Pair = std::pair<uint32_t, uint32_t>;
    const uint32_t black = 0xFF000000;

    // Back and forth between the two meshes, each also drawn once with the other's indices.
    Dev->Clear(0, nullptr, ClearFlags::Target, black, 1.0f, 0);
    Dev->BeginScene();
    // Red and green alternate with different index buffers, so each switch must change both
    // bindings. If green were drawn with red's indices, its lower right corner would be filled
    // instead of black.
    Draw(red, whole);
    Draw(green, half);
    Draw(red, whole);
    Draw(green, half);
    Dev->EndScene();
    std::vector<uint32_t> px = ReadBack();
    EXPECT_EQ(Corners(px, 0), Pair(0xFFFF0000u, 0xFFFF0000u));
    EXPECT_EQ(Corners(px, 8), Pair(0xFF00FF00u, black));
    // The clear is needed here: red's lower right corner was filled in the first scene and must
    // now stay black.
    Dev->Clear(0, nullptr, ClearFlags::Target, black, 1.0f, 0);
    Dev->BeginScene();
    Draw(red, half);
    Draw(green, whole);
    Draw(red, half);
    Dev->EndScene();
    px = ReadBack();
    EXPECT_EQ(Corners(px, 0), Pair(0xFFFF0000u, black));
    EXPECT_EQ(Corners(px, 8), Pair(0xFF00FF00u, 0xFF00FF00u));

    // The green mesh and the half indices go; a blue mesh and whole indices are made in their place.
    Dev->SetStreamSource(0, nullptr, 0, 0);
    Dev->SetIndices(nullptr);
    green->Release();
    half->Release();
    VertexBuffer* blue = Quad(8, 0xFF0000FF);
    IndexBuffer* whole2 = Indices(true);
    Dev->Clear(0, nullptr, ClearFlags::Target, black, 1.0f, 0);
    Dev->BeginScene();
    // Old and new buffers are mixed in all four combinations. Since both index lists now cover the
    // whole quad, a leftover binding to the released half indices would leave a black corner, and
    // one to the released vertices would not show blue.
    Draw(red, whole);
    Draw(blue, whole2);
    Draw(red, whole2);
    Draw(blue, whole);
    Draw(blue, whole2);
    Dev->EndScene();
    px = ReadBack();
    EXPECT_EQ(Corners(px, 0), Pair(0xFFFF0000u, 0xFFFF0000u));
    EXPECT_EQ(Corners(px, 8), Pair(0xFF0000FFu, 0xFF0000FFu));

    Dev->SetStreamSource(0, nullptr, 0, 0);
    Dev->SetIndices(nullptr);
    red->Release();
    blue->Release();
    whole->Release();
    whole2->Release();
}

}  // namespace
