// Blend modes drawn on known colours, key and fill light selection with the shader constants, the
// transform caches, the frustum and point projection, and the primitive counters.
#include <cmath>

#include "basic/device/shader_table.h"
#include "dspace_fixture.h"

namespace {

class DSpaceState : public DSpaceTest {
protected:
    void SetUp() override
    {
        DSpaceTest::SetUp();
        OpenDevice();
    }
};

// Destination (0.4, 0.6, 0.2) under the source (0.8, 0.2, 0.502) with alpha 0.502.
struct BlendCase {
    int Mode;
    int R, G, B;
};
const BlendCase BlendCases[] = {
    {0, 204, 51, 128},  // off: the source replaces the destination
    {1, 153, 102, 90},  // src x a + dst x (1 - a)
    {2, 224, 173, 153},  // src + dst x (1 - src)
    {3, 255, 204, 179},  // src + dst, saturated
    {4, 204, 179, 115},  // src x a + dst
    {5, 82, 31, 26},  // dst x src
    {6, 20, 122, 25},  // dst x (1 - src)
    {7, 184, 184, 77},  // src x dst + dst
    {8, 143, 143, 128},  // src x (1 - dst) + dst x (1 - src)
    {9, 152, 102, 89},  // (src + dst) x (1 - a)
    {10, 102, 153, 51},  // the destination stays
    {11, 153, 102, 89},  // src x (1 - a) + dst x a
    {12, 0, 102, 0},  // dst - src
    {13, 0, 51, 0},  // dst x (1 - a) - src x a
    {14, 204, 178, 115},  // src x (1 - a) + dst
    {99, 204, 51, 128},  // unknown modes turn blending off
};

TEST_F(DSpaceState, BlendModesOnKnownColours)
{
    Device->SetColorOp(0, gfx::TexOp::SelectArg1, gfx::TexArg::Diffuse);
    Device->SetAlphaOp(0, gfx::TexOp::SelectArg1, gfx::TexArg::Diffuse);
    const uint32_t dst = gfx::ColorArgb(255, 102, 153, 51), src = gfx::ColorArgb(128, 204, 51, 128);
    for (const BlendCase& c : BlendCases) {
        Device->SetBlendMode(0);
        Device->Device->Clear(0, nullptr, gfx::ClearFlags::Target, dst, 1.0f, 0);
        Device->BeginScene(false);
        Device->SetBlendMode(c.Mode);
        DrawScreenQuad(0, 0, 8, 8, src);
        Device->EndScene();
        const uint32_t p = ReadBack()[2 * ScreenWidth + 2];
        EXPECT_NEAR(ChannelR(p), c.R, 2) << "mode " << c.Mode;
        EXPECT_NEAR(ChannelG(p), c.G, 2) << "mode " << c.Mode;
        EXPECT_NEAR(ChannelB(p), c.B, 2) << "mode " << c.Mode;
    }
    uint32_t on = 1;
    Device->SetBlendMode(0);
    Device->GetRenderState(gfx::RenderState::AlphaBlendEnable, &on);
    EXPECT_EQ(on, 0u);
}

DLight* MakeLight(DSpace* ds, float r, float g, float b, gfx::Vector3f dir, uint32_t type = gfx::LightType::Directional)
{
    DLight* l = DLight::Create(ds);
    l->Light.Type = type;
    l->Light.Diffuse = {r, g, b, 1};
    l->Light.Direction = dir;
    l->Apply();
    return l;
}

TEST_F(DSpaceState, KeyAndFillLightSelection)
{
    DLight* dim = MakeLight(Device, 0.2f, 0.2f, 0.2f, {0, 0, 2});
    DLight* bright = MakeLight(Device, 1, 1, 1, {0, -3, 0});
    DLight* equal = MakeLight(Device, 1, 1, 1, {1, 0, 0});
    DLight* point = MakeLight(Device, 5, 5, 5, {0, 0, 1}, gfx::LightType::Point);
    dim->Enable(true);
    EXPECT_EQ(Device->KeyLight, dim);
    EXPECT_EQ(Device->FillLight, nullptr);
    bright->Enable(true);
    equal->Enable(true);
    point->Enable(true);  // not directional: never chosen
    // Equal brightness: the first enabled stays the key light.
    EXPECT_EQ(Device->KeyLight, bright);
    EXPECT_EQ(Device->FillLight, equal);
    float c[4];
    Device->Device->GetVertexShaderConstantF(41, c, 1);  // minus the normalised key direction
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_FLOAT_EQ(c[1], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 0.0f);
    Device->Device->GetVertexShaderConstantF(44, c, 1);
    EXPECT_FLOAT_EQ(c[0], -1.0f);
    // Disabling a light that is neither key nor fill keeps both.
    dim->Enable(false);
    EXPECT_EQ(Device->KeyLight, bright);
    EXPECT_EQ(Device->FillLight, equal);
    // Disabling the fill light re-selects.
    dim->Enable(true);
    equal->Enable(false);
    EXPECT_EQ(Device->KeyLight, bright);
    EXPECT_EQ(Device->FillLight, dim);
    // A zero direction becomes (0, 0, 1).
    dim->Light.Direction = {0, 0, 0};
    dim->Apply();
    EXPECT_FLOAT_EQ(dim->Light.Direction.z, 1.0f);
    // Material and light constants.
    Device->SetRenderState(gfx::RenderState::Ambient, gfx::ColorArgb(0, 51, 51, 51));
    bright->Light.Ambient = {0.1f, 0.1f, 0.1f, 0};
    bright->Light.Specular = {0.5f, 0.5f, 0.5f, 1};
    gfx::Material m{};
    m.Diffuse = {0.5f, 0.5f, 0.5f, 0.25f};
    m.Ambient = {1, 1, 1, 1};
    m.Specular = {1, 1, 1, 1};
    m.Emissive = {0.1f, 0, 0, 0};
    m.Power = 8;
    Device->UploadShaderLights(m);
    Device->Device->GetVertexShaderConstantF(40, c, 1);
    EXPECT_NEAR(c[0], 0.1f + 0.2f + 0.1f, 1e-5);  // emissive + ambient x (0.2 + key 0.1 + fill 0)
    EXPECT_FLOAT_EQ(c[3], 0.25f);
    Device->Device->GetPixelShaderConstantF(1, c, 1);  // key diffuse x material diffuse
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    Device->Device->GetVertexShaderConstantF(43, c, 1);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    Device->Device->GetVertexShaderConstantF(50, c, 1);
    EXPECT_FLOAT_EQ(c[3], 8.0f);
    // All 100 slots: the 101st light is refused.
    std::vector<DLight*> more;
    while (DLight* l = DLight::Create(Device))
        more.push_back(l);
    EXPECT_EQ(more.size(), size_t(MaxLights - 4));
    for (DLight* l : more)
        delete l;
    delete point;
    delete equal;
    delete bright;
    delete dim;
    EXPECT_EQ(Device->EnabledLights.Count, 0);
}

TEST_F(DSpaceState, TransformCachesAndFrustum)
{
    const Matrix view = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    Device->SetView(view);
    Device->SetProjection(MatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f));
    Device->SetWorld(MatrixIdentity());
    const Frustum f1 = Device->GetFrustum();
    EXPECT_NEAR(f1.Apex.z, -10.0f, 1e-4);
    EXPECT_NEAR(Device->CameraPos.z, -10.0f, 1e-4);
    // SetWorld changes the world products, not the view ones or the frustum.
    const Matrix vp = Device->GetViewProj();
    Device->SetWorld(MatrixTranslation(1, 2, 3));
    EXPECT_EQ(Device->GetViewProj(), vp);
    EXPECT_EQ(Device->GetWorldViewProj(), MatrixTranslation(1, 2, 3) * vp);
    EXPECT_EQ(Device->GetInverseWorld(), MatrixTranslation(-1, -2, -3));
    EXPECT_EQ(Device->GetFrustum().Apex, f1.Apex);
    // SetView after GetFrustum: the next GetFrustum is computed again.
    Device->SetView(MatrixLookAtLH({5, 0, -10}, {5, 0, 0}, {0, 1, 0}));
    EXPECT_NEAR(Device->GetFrustum().Apex.x, 5.0f, 1e-4);
    EXPECT_NEAR(Device->GetInverseViewProj()._11 * Device->GetViewProj()._11, 1.0f, 1e-3);
    // A box in front is inside; one behind the camera is culled.
    EXPECT_FALSE(Device->GetFrustum().CullBox(MatrixTranslation(5, 0, 10)));
    EXPECT_TRUE(Device->GetFrustum().CullBox(MatrixTranslation(5, 0, -30)));
    // SetProjection after GetFrustum: the next frustum has the new field of view. A unit box 20 to
    // the side and 20 ahead lies outside a 1-radian view and inside a 2.5-radian one.
    const Matrix aside = MatrixTranslation(5 + 20, 0, 10);
    EXPECT_TRUE(Device->GetFrustum().CullBox(aside));
    Device->SetProjection(MatrixPerspectiveFovLH(2.5f, 1.0f, 1.0f, 100.0f));
    EXPECT_FALSE(Device->GetFrustum().CullBox(aside));
}

TEST_F(DSpaceState, ProjectPoint)
{
    Device->SetView(MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
    Device->SetProjection(MatrixPerspectiveFovLH(1.5707964f, 1.0f, 1.0f, 100.0f));
    Device->SetWorld(MatrixIdentity());
    Vec3 out;
    float invW = 0;
    // The origin, straight ahead: the centre of the viewport, all three bits.
    EXPECT_EQ(Device->ProjectPoint({0, 0, 0}, &out, nullptr, &invW, true), 7);
    EXPECT_NEAR(out.x, 32.0f, 1e-3);
    EXPECT_NEAR(out.y, 32.0f, 1e-3);
    EXPECT_NEAR(invW, 0.1f, 1e-5);
    // Up and right at the edge of the 90-degree view: x = 1 is outside, y = 1 too.
    EXPECT_EQ(Device->ProjectPoint({10, 0, 0}, &out, nullptr, nullptr, false), 6);
    EXPECT_NEAR(out.x, 1.0f, 1e-4);
    // Behind the camera: 0, and the screen position is still written (mirrored).
    EXPECT_EQ(Device->ProjectPoint({5, 5, -20}, &out, nullptr, &invW, true), 0);
    EXPECT_LT(invW, 0.0f);
    EXPECT_LT(out.x, 32.0f);  // right of the axis behind the camera lands on the left
    // A point at the camera plane: w = 0 gives 1/w = 0 and no bits.
    EXPECT_EQ(Device->ProjectPoint({1, 1, -10}, &out, nullptr, &invW, false), 0);
    EXPECT_EQ(invW, 0.0f);
    // With a viewport of the right half and an explicit matrix.
    gfx::Viewport vp{32, 0, 32, 64, 0, 1};
    Device->Viewport = vp;
    const Matrix id = MatrixIdentity();
    EXPECT_EQ(Device->ProjectPoint({-1, 1, 0.5f}, &out, &id, nullptr, true), 5);  // y = 1 is outside
    EXPECT_NEAR(out.x, 32.0f, 1e-4);
    EXPECT_NEAR(out.y, 0.0f, 1e-4);
}

TEST_F(DSpaceState, DrawCallsCountPrimitivesAndWorldMatrices)
{
    const ulvax::test::ScreenVertex v[6] = {};
    DSVertexBuffer* vb = Device->CreateVertexBuffer(ulvax::test::ScreenFvf, sizeof(ulvax::test::ScreenVertex), 6, v, 0,
                                                    gfx::Pool::Default);
    Device->BeginScene(false);
    Device->SetFVF(ulvax::test::ScreenFvf);
    Device->SetStream(0, vb, sizeof(ulvax::test::ScreenVertex));
    Device->DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, 2);
    Device->DrawPrimitive(gfx::PrimitiveType::LineStrip, 0, 5);
    Device->DrawPrimitive(gfx::PrimitiveType::PointList, 0, 6);
    Device->EndScene();
    EXPECT_EQ(Device->Counters.Values[FrameCounters::Triangles], 2);
    EXPECT_EQ(Device->Counters.Values[FrameCounters::Lines], 5);
    EXPECT_EQ(Device->Counters.Values[FrameCounters::Points], 6);
    EXPECT_EQ(Device->SetWorld(MatrixIdentity()), 1);
    EXPECT_EQ(Device->SetWorld(MatrixIdentity()), 2);
    FrameCounters peak;
    peak.Values[FrameCounters::Triangles] = 10;
    peak.Values[FrameCounters::User3] = 10;  // the eighth and ninth counters are not compared
    peak.MaxWith(Device->Counters);
    EXPECT_EQ(peak.Values[FrameCounters::Triangles], 10);
    EXPECT_EQ(peak.Values[FrameCounters::Points], 6);
    Device->SetStream(0, nullptr, 0);
    vb->Release();
}

TEST_F(DSpaceState, ZBufferSwitchIsIgnoredWithoutADepthFormat)
{
    uint32_t z = 0;
    Device->SetZBuffer(true, true);
    Device->GetRenderState(gfx::RenderState::ZEnable, &z);
    EXPECT_EQ(z, 1u);
    Device->ZBufferFormat = 0;
    Device->SetZBuffer(false, false);
    Device->GetRenderState(gfx::RenderState::ZEnable, &z);
    EXPECT_EQ(z, 1u);
}

TEST_F(DSpaceState, DefaultFiltersFollowTheFeatureFlags)
{
    uint32_t f = 0;
    Device->Anisotropic = true;
    Device->Trilinear = false;
    Device->SetFilter(1, -1);
    Device->Device->GetSamplerState(1, gfx::SamplerState::MagFilter, &f);
    EXPECT_EQ(f, uint32_t(gfx::Filter::Anisotropic));
    Device->SetFilter(2, -1);
    Device->Device->GetSamplerState(2, gfx::SamplerState::MinFilter, &f);
    EXPECT_EQ(f, uint32_t(gfx::Filter::Linear));
    Device->SetMipFilter(0, -1);
    Device->Device->GetSamplerState(0, gfx::SamplerState::MipFilter, &f);
    EXPECT_EQ(f, uint32_t(gfx::Filter::Point));
    Device->SetColorOp(0, gfx::TexOp::Modulate, -1, gfx::TexArg::Diffuse);
    Device->Device->GetTextureStageState(0, gfx::StageState::ColorArg1, &f);
    EXPECT_EQ(f, uint32_t(gfx::TexArg::Texture));  // left unchanged
    Device->Device->GetTextureStageState(0, gfx::StageState::ColorArg2, &f);
    EXPECT_EQ(f, uint32_t(gfx::TexArg::Diffuse));
}

}  // namespace
