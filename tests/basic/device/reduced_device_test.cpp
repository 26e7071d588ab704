// The device of the two render paths: the capability flags, the shader tables made and the texture
// format table, as a table of cards; and the reduced path's fallback when its shader table cannot be
// made.
#include <fstream>
#include <iterator>
#include <string>

#include "basic/core/log.h"
#include "basic/core/render_path.h"
#include "basic/device/shader_table.h"
#include "dspace_fixture.h"

namespace {

class RenderPathDevice : public DSpaceTest {
protected:
    void TearDown() override
    {
        DSpaceTest::TearDown();
        SetRenderPath(RenderPath::Full);
    }
    int MadeVertexShaders() const
    {
        int n = 0;
        for (auto* s : Device->VertexShaders)
            n += s != nullptr;
        return n;
    }
    int MadePixelShaders() const
    {
        int n = 0;
        for (auto* s : Device->PixelShaders)
            n += s != nullptr;
        return n;
    }
};

// A card: its shader versions and transform hardware, and what each path makes of it.
struct Card {
    const char* Name;
    RenderPath Path;
    uint32_t Vs, Ps;  // 0: as the device reports
    bool HardwareTnL;
    bool ShaderSupport, DirectX9Class, FloatShadowMaps, TwoSidedStencil, BigPoints;
    int VertexShaders, PixelShaders;
};

constexpr uint32_t Vs11 = gfx::VertexShaderVersion(1, 1), Ps11 = gfx::PixelShaderVersion(1, 1);
constexpr uint32_t Vs20 = gfx::VertexShaderVersion(2, 0), Ps20 = gfx::PixelShaderVersion(2, 0);
constexpr uint32_t Vs10 = gfx::VertexShaderVersion(1, 0);

const Card Cards[] = {
    {"full device, full path", RenderPath::Full, 0, 0, true, true, true, true, true, true, 20, 19},
    {"full path on a 1.1 card", RenderPath::Full, Vs11, Ps11, true, true, false, false, true, true, 16, 15},
    {"reduced device, reduced path", RenderPath::Reduced, 0, 0, true, true, false, false, false, true, 16, 15},
    // The reduced path ignores what a 2.0 card offers beyond its own model.
    {"reduced path on a 2.0 card", RenderPath::Reduced, Vs20, Ps20, true, true, false, false, false, true, 16, 15},
    {"reduced path, vertex shader 1.0", RenderPath::Reduced, Vs10, Ps11, true, false, false, false, false, false, 0, 0},
    {"reduced path, software vertex processing", RenderPath::Reduced, 0, 0, false, false, false, false, false, false, 0,
     0},
};

TEST_F(RenderPathDevice, CapabilityFlagsAndShaderTablesOfEachPathAndCard)
{
    for (const Card& card : Cards) {
        SCOPED_TRACE(card.Name);
        SetRenderPath(card.Path);
        gfx::Faults().AdjustCaps = [&](gfx::Caps& c) {
            if (card.Vs)
                c.VertexShaderVersion = card.Vs;
            if (card.Ps)
                c.PixelShaderVersion = card.Ps;
            if (!card.HardwareTnL)
                c.DevCaps &= ~gfx::CapsBits::DevHwTransformAndLight;
        };
        OpenDevice();
        EXPECT_EQ(Device->ShaderSupport, card.ShaderSupport);
        EXPECT_EQ(Device->DirectX9Class, card.DirectX9Class);
        EXPECT_EQ(Device->FloatShadowMaps, card.FloatShadowMaps);
        EXPECT_EQ(Device->TwoSidedStencil, card.TwoSidedStencil);
        EXPECT_EQ(Device->BigPoints, card.BigPoints);
        EXPECT_EQ(MadeVertexShaders(), card.VertexShaders);
        EXPECT_EQ(MadePixelShaders(), card.PixelShaders);
        // Without shaders the fixed-function bump mapping takes over where bump mapping is allowed.
        EXPECT_EQ(Device->FixedFunctionBump, Device->BumpMapping && !card.ShaderSupport);
        CloseDevice();
        gfx::ResetTestFaults();
    }
}

TEST_F(RenderPathDevice, ReducedDeviceReportsItsOwnModel)
{
    SetRenderPath(RenderPath::Reduced);
    OpenDevice();
    EXPECT_EQ(Device->D3D->GetModel(), gfx::DeviceModel::Reduced);
    gfx::Caps caps;
    ASSERT_GE(Device->Device->GetDeviceCaps(&caps), 0);
    EXPECT_EQ(caps.VertexShaderVersion, Vs11);
    EXPECT_EQ(caps.PixelShaderVersion, Ps11);
    EXPECT_EQ(caps.StencilCaps & gfx::CapsBits::StencilTwoSided, 0u);
    // No occlusion queries: the flares test by reading pixels back instead.
    gfx::Query* q = nullptr;
    EXPECT_EQ(Device->Device->CreateQuery(gfx::QueryType::Occlusion, &q), result::NotAvailable);
    EXPECT_EQ(q, nullptr);
    // The two-sided stencil state is refused and stays off.
    EXPECT_LT(Device->Device->SetRenderState(gfx::RenderState::TwoSidedStencilMode, 1), 0);
    uint32_t v = 1;
    Device->Device->GetRenderState(gfx::RenderState::TwoSidedStencilMode, &v);
    EXPECT_EQ(v, 0u);
    // The pixel shader constant 10 of the full path is left alone.
    float c[4] = {9, 9, 9, 9};
    Device->Device->GetPixelShaderConstantF(10, c, 1);
    EXPECT_EQ(c[3], 0.0f);
}

// The texture format table: row, format and whether each path supports it.
struct FormatRow {
    int Row;
    uint32_t Format;
    bool Full, Reduced;
};
const FormatRow FormatTable[] = {
    {0, gfx::Format::R5G6B5, true, true},
    {1, gfx::Format::A4R4G4B4, true, true},
    {2, gfx::Format::A8R3G3B2, true, true},
    {3, gfx::Format::X8R8G8B8, true, true},
    {4, gfx::Format::A8R8G8B8, true, true},
    {5, gfx::Format::P8, false, false},  // no palettes on either device
    {6, gfx::Format::DXT1, true, true},
    {7, gfx::Format::DXT2, true, true},
    {8, gfx::Format::DXT3, true, true},
    {9, gfx::Format::DXT4, true, true},
    {10, gfx::Format::DXT5, true, true},
    {11, gfx::Format::V8U8, true, true},
    {12, gfx::Format::L6V5U5, true, true},
    {13, gfx::Format::A16B16G16R16F, true, false},
    {14, gfx::Format::A32B32G32R32F, true, false},
    {15, gfx::Format::A16B16G16R16, true, false},
};
static_assert(std::size(FormatTable) == FormatRows, "one line a row");

TEST_F(RenderPathDevice, TextureFormatTableOfEachPath)
{
    for (RenderPath path : {RenderPath::Full, RenderPath::Reduced}) {
        const bool reduced = path == RenderPath::Reduced;
        SCOPED_TRACE(reduced ? "reduced" : "full");
        SetRenderPath(path);
        OpenDevice();
        for (const FormatRow& row : FormatTable) {
            EXPECT_EQ(TexPixFormatCodes[row.Row], row.Format) << row.Row;
            EXPECT_EQ(Device->FormatSupported[row.Row], reduced ? row.Reduced : row.Full) << row.Row;
            // The device itself refuses what the table lacks.
            gfx::Texture* t = nullptr;
            const gfx::Code made = Device->Device->CreateTexture(4, 4, 1, 0, row.Format, gfx::Pool::Managed, &t);
            EXPECT_EQ(made >= 0, reduced ? row.Reduced : row.Full) << row.Row;
            if (t)
                t->Release();
        }
        // Neither floating-point render targets (the full path's shadow maps) nor any other float format.
        EXPECT_EQ(Device->D3D->CheckDeviceFormat(0, gfx::DeviceType::HAL, Device->DisplayFormat,
                                                 gfx::Usage::RenderTarget, gfx::ResourceType::Texture,
                                                 gfx::Format::R32F) >= 0,
                  !reduced);
        CloseDevice();
    }
}

TEST_F(RenderPathDevice, AReducedShaderTheDeviceRefusesLeavesTheProgramOnFixedFunctionAndLogsIt)
{
    SetRenderPath(RenderPath::Reduced);
    gfx::Faults().RefuseShader = [](const char* name) { return std::string(name).rfind("ps7", 0) == 0; };
    const auto log = ulvax::test::ScratchDir("reduced-shader-log") / "run.log";
    LogSetPath(log.string().c_str());
    LogEnabled = true;
    OpenDevice();
    LogEnabled = false;
    LogSetPath("");
    EXPECT_FALSE(Device->ShaderSupport);
    EXPECT_FALSE(Device->BigPoints);
    EXPECT_TRUE(Device->ShadersRefused);
    EXPECT_EQ(MadeVertexShaders(), 0);
    EXPECT_EQ(MadePixelShaders(), 0);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("pixel shader 7 of the reduced table cannot be made"), std::string::npos) << text;
    // Binding a table shader now does nothing; a reset keeps the program without shaders.
    Device->UseVertexShader(1);
    Device->Device->ForceLost(0);
    Device->Present();
    ASSERT_TRUE(Device->Lost);
    Device->Reset(ScreenWidth, ScreenHeight);
    EXPECT_FALSE(Device->ShaderSupport);
}

}  // namespace
