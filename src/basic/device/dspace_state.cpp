// DSpace's drawing operations: state wrappers with the program's blend modes and default filters,
// transforms with their cached products, the frustum and point projection, geometry and draw calls
// that count primitives, shader binding and the light and material constants.
#include <cmath>

#include "basic/device/dspace.h"
#include "basic/device/shader_table.h"

using namespace gfx;

namespace {
// The blended colour is source times Src combined by Op with destination times Dst; RevSubtract
// takes the source part away from the destination part.
struct BlendRow {
    uint32_t Op, Src, Dst;
};
// Indexed directly by the blend mode, so the order of rows is fixed by the callers' mode numbers.
// Row 0 only fills the place of mode 0, which SetBlendMode turns away. In mode 1 a source alpha of
// 0.25 gives a quarter source and three quarters destination; in mode 12 a source of 0.3 over a
// destination of 0.8 leaves 0.5.
const BlendRow BlendModes[15] = {
    {0, 0, 0},
    {BlendOp::Add, Blend::SrcAlpha, Blend::InvSrcAlpha},
    {BlendOp::Add, Blend::One, Blend::InvSrcColor},
    {BlendOp::Add, Blend::One, Blend::One},
    {BlendOp::Add, Blend::SrcAlpha, Blend::One},
    {BlendOp::Add, Blend::Zero, Blend::SrcColor},
    {BlendOp::Add, Blend::Zero, Blend::InvSrcColor},
    {BlendOp::Add, Blend::DestColor, Blend::One},
    {BlendOp::Add, Blend::InvDestColor, Blend::InvSrcColor},
    {BlendOp::Add, Blend::InvSrcAlpha, Blend::InvSrcAlpha},
    {BlendOp::Add, Blend::Zero, Blend::One},
    {BlendOp::Add, Blend::InvSrcAlpha, Blend::SrcAlpha},
    {BlendOp::RevSubtract, Blend::One, Blend::One},
    {BlendOp::RevSubtract, Blend::SrcAlpha, Blend::InvSrcAlpha},
    {BlendOp::Add, Blend::InvSrcAlpha, Blend::One},
};
}  // namespace

// The plain wrappers here keep no copy of the states: each call goes straight to the device and
// returns its code.
Code DSpace::SetRenderState(uint32_t state, uint32_t value) { return Device->SetRenderState(state, value); }
Code DSpace::GetRenderState(uint32_t state, uint32_t* value) { return Device->GetRenderState(state, value); }
Code DSpace::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    return Device->SetTextureStageState(stage, type, value);
}
Code DSpace::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value)
{
    return Device->SetSamplerState(stage, type, value);
}
Code DSpace::SetMaterial(const Material* material) { return Device->SetMaterial(material); }
Code DSpace::SetTexture(uint32_t stage, BaseTexture* texture) { return Device->SetTexture(stage, texture); }

void DSpace::SetColorOp(uint32_t stage, uint32_t op, int32_t first, int32_t second, int32_t third)
{
    Device->SetTextureStageState(stage, StageState::ColorOp, op);
    // An argument left at -1 keeps whatever an earlier caller set on this stage, so pass every
    // argument the operation reads unless that earlier value is wanted.
    if (first != -1)
        Device->SetTextureStageState(stage, StageState::ColorArg1, uint32_t(first));
    if (second != -1)
        Device->SetTextureStageState(stage, StageState::ColorArg2, uint32_t(second));
    if (third != -1)
        Device->SetTextureStageState(stage, StageState::ColorArg0, uint32_t(third));
}

void DSpace::SetAlphaOp(uint32_t stage, uint32_t op, int32_t first, int32_t second, int32_t third)
{
    Device->SetTextureStageState(stage, StageState::AlphaOp, op);
    if (first != -1)
        Device->SetTextureStageState(stage, StageState::AlphaArg1, uint32_t(first));
    if (second != -1)
        Device->SetTextureStageState(stage, StageState::AlphaArg2, uint32_t(second));
    if (third != -1)
        Device->SetTextureStageState(stage, StageState::AlphaArg0, uint32_t(third));
}

void DSpace::SetAddressMode(uint32_t stage, uint32_t mode)
{
    // Only U and V are set; a third texture coordinate keeps its own address mode.
    Device->SetSamplerState(stage, SamplerState::AddressU, mode);
    Device->SetSamplerState(stage, SamplerState::AddressV, mode);
}

void DSpace::SetFilter(uint32_t stage, int32_t filter)
{
    // An explicit filter is used for both magnifying and minifying without a check against
    // Anisotropic. The default looks at the stage too: stage 2 gets Linear even when Anisotropic
    // is on.
    const uint32_t f = filter >= 0                ? uint32_t(filter)
                       : stage < 2 && Anisotropic ? uint32_t(Filter::Anisotropic)
                                                  : uint32_t(Filter::Linear);
    Device->SetSamplerState(stage, SamplerState::MagFilter, f);
    Device->SetSamplerState(stage, SamplerState::MinFilter, f);
}

void DSpace::SetMipFilter(uint32_t stage, int32_t filter)
{
    // Linear here blends between two mip levels, while Point picks the nearest one. Mipmapping
    // stays on either way.
    const uint32_t f = filter >= 0              ? uint32_t(filter)
                       : stage < 2 && Trilinear ? uint32_t(Filter::Linear)
                                                : uint32_t(Filter::Point);
    Device->SetSamplerState(stage, SamplerState::MipFilter, f);
}

void DSpace::SetTexCoordIndex(uint32_t stage, uint32_t index)
{
    Device->SetTextureStageState(stage, StageState::TexCoordIndex, index);
}
void DSpace::SetTextureFactor(uint32_t color) { Device->SetRenderState(RenderState::TextureFactor, color); }
// The value 15 sets the four lowest bits, one each for red, green, blue and alpha.
void DSpace::SetColorWrite(bool on) { Device->SetRenderState(RenderState::ColorWriteEnable, on ? 15u : 0u); }

void DSpace::SetZBuffer(bool enable, bool write)
{
    if (!ZBufferFormat)
        return;
    Device->SetRenderState(RenderState::ZEnable, enable ? 1u : 0u);
    Device->SetRenderState(RenderState::ZWriteEnable, write ? 1u : 0u);
}

void DSpace::SetBlendMode(int32_t mode)
{
    // Turning blending off leaves the operation and factors as they were. That does no harm,
    // because every valid mode sets all of them again.
    if (mode < 1 || mode > 14) {
        Device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        return;
    }
    const BlendRow& r = BlendModes[mode];
    Device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    // The operation is set even for the Add modes, otherwise a RevSubtract left by mode 12 or 13
    // would carry over into them.
    Device->SetRenderState(RenderState::BlendOp, r.Op);
    Device->SetRenderState(RenderState::SrcBlend, r.Src);
    Device->SetRenderState(RenderState::DestBlend, r.Dst);
}

void DSpace::DisableStage(uint32_t stage)
{
    Device->SetTextureStageState(stage, StageState::ColorOp, TexOp::Disable);
    Device->SetTextureStageState(stage, StageState::AlphaOp, TexOp::Disable);
    // Unbinding the texture also keeps the device from holding on to it through a stage that no
    // longer draws.
    Device->SetTexture(stage, nullptr);
}

// This changes the device only. The Viewport member, which ProjectPoint uses for its pixel
// mapping, is not updated here.
Code DSpace::SetViewport(const gfx::Viewport* viewport) { return Device->SetViewport(viewport); }
Code DSpace::GetViewport(gfx::Viewport* viewport) { return Device->GetViewport(viewport); }

// ---- geometry -----------------------------------------------------------------------------------------

void DSpace::SetFVF(uint32_t fvf)
{
    // Switches back to fixed-function vertices, the counterpart of UseVertexShader. The format
    // comes last because in Direct3D 9 a declaration and an FVF replace each other and the later
    // one counts. The pixel shader stays as it was.
    Device->SetVertexDeclaration(nullptr);
    Device->SetVertexShader(nullptr);
    Device->SetFVF(fvf);
}

void DSpace::SetStream(uint32_t stream, DSVertexBuffer* buffer, uint32_t stride)
{
    // A null wrapper unbinds the stream. The byte offset is fixed at 0, so a draw picks its place
    // in the buffer through its first vertex or its indices.
    Device->SetStreamSource(stream, buffer ? buffer->Buffer : nullptr, 0, stride);
}

void DSpace::SetIndices(DSIndexBuffer* buffer) { Device->SetIndices(buffer ? buffer->Buffer : nullptr); }

namespace {
// Counts primitives, not vertices or calls. Every type other than points and lines, strips and
// fans included, adds to Triangles.
void CountPrimitives(FrameCounters& c, uint32_t type, uint32_t faces)
{
    if (type == PrimitiveType::PointList)
        c.Values[FrameCounters::Points] += int32_t(faces);
    else if (type == PrimitiveType::LineList || type == PrimitiveType::LineStrip)
        c.Values[FrameCounters::Lines] += int32_t(faces);
    else
        c.Values[FrameCounters::Triangles] += int32_t(faces);
}
}  // namespace

Code DSpace::DrawPrimitive(uint32_t type, uint32_t vtx0, uint32_t faceCount)
{
    // Counted before the call, so a draw that the device refuses is in the figures as well.
    CountPrimitives(Counters, type, faceCount);
    return Device->DrawPrimitive(type, vtx0, faceCount);
}

Code DSpace::DrawIndexedPrimitive(uint32_t type, uint32_t vtx0, uint32_t vtxCount, uint32_t idx0, uint32_t faceCount)
{
    CountPrimitives(Counters, type, faceCount);
    // The base vertex is 0, so indices count from the start of the vertex buffer. For a quad at
    // vertices 100 to 103 the indices themselves must be 100 to 103, with vtx0 100 and vtxCount 4
    // only naming the range they use.
    return Device->DrawIndexedPrimitive(type, 0, vtx0, vtxCount, idx0, faceCount);
}

// ---- shaders ------------------------------------------------------------------------------------------

void DSpace::UseVertexShader(int i)
{
    // An index outside the table leaves the shader and declaration bound so far in place.
    if (i < 0 || i >= VertexShaderCount)
        return;
    // Declaration and shader share one index and must be changed together, since the declaration
    // feeds the shader's inputs. It also replaces the FVF set by SetFVF.
    Device->SetVertexDeclaration(VertexDecls[i]);
    Device->SetVertexShader(VertexShaders[i]);
}

void DSpace::UsePixelShader(int i)
{
    if (i < 0 || i >= PixelShaderCount)
        return;
    Device->SetPixelShader(PixelShaders[i]);
}

Code DSpace::SetVertexShaderConstant(uint32_t reg, const float* data, uint32_t count)
{
    // The count is in registers of four floats, so data must hold four times that many values.
    return Device->SetVertexShaderConstantF(reg, data, count);
}

Code DSpace::SetPixelShaderConstant(uint32_t reg, const float* data, uint32_t count)
{
    return Device->SetPixelShaderConstantF(reg, data, count);
}

void DSpace::UploadShaderMatrices()
{
    if (!ShaderSupport)
        return;
    // The program multiplies row vectors, with translation in the fourth row. Transposing puts one
    // column in each register, so a shader gets each output component from one dot product.
    const Matrix w = MatrixTranspose(World);
    const Matrix wvp = MatrixTranspose(GetWorldViewProj());
    // The world matrix fills registers 10 to 13 and the combined one 14 to 17. The transform
    // setters do not send them, so this must run after the last of them and before the draw.
    Device->SetVertexShaderConstantF(10, w.Data(), 4);
    Device->SetVertexShaderConstantF(14, wvp.Data(), 4);
}

namespace {
// The weights add up to 1, so white gives 1. Green alone gives 0.7154 and outranks full red and
// blue together at 0.2846. Alpha plays no part.
float Brightness(const ColorValue& c) { return 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b; }
// Gives the unit vector pointing back towards the light: a direction of (0, -2, 0) has length 2
// and scale -0.5, which gives (0, 1, 0). A zero direction stays zero instead of dividing by 0.
void NegNormalDir(const Vector3f& d, float out[4])
{
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float s = len > 0.0f ? -1.0f / len : 0.0f;
    out[0] = d.x * s;
    out[1] = d.y * s;
    out[2] = d.z * s;
    out[3] = 0.0f;
}
}  // namespace

void DSpace::SelectShaderLights()
{
    if (!ShaderSupport)
        return;
    // The choice is kept in these members for UploadShaderLights, so it has to be made again
    // whenever the enabled lights, their colours or directions change.
    KeyLight = FillLight = nullptr;
    float keyB = 0, fillB = 0;
    for (DLight* l = EnabledLights.First; l; l = l->Next) {
        if (l->Light.Type != LightType::Directional)
            continue;
        const float b = Brightness(l->Light.Diffuse);
        // One pass keeps the two brightest. With 0.3, 0.9 and 0.5 the first becomes key, the
        // second takes its place and pushes it to fill, and the third then replaces it as fill.
        // Testing for null first lets even a black light be chosen, and on a tie the earlier light
        // stays ahead.
        if (!KeyLight || b > keyB) {
            FillLight = KeyLight;
            fillB = keyB;
            KeyLight = l;
            keyB = b;
        } else if (!FillLight || b > fillB) {
            FillLight = l;
            fillB = b;
        }
    }
    float v[4];
    if (KeyLight) {
        NegNormalDir(KeyLight->Light.Direction, v);
        Device->SetVertexShaderConstantF(41, v, 1);
        // A fill light exists only beside a key light, so this test can sit inside the other.
        if (FillLight) {
            NegNormalDir(FillLight->Light.Direction, v);
            Device->SetVertexShaderConstantF(44, v, 1);
        }
    }
}

void DSpace::UploadShaderLights(const Material& m)
{
    if (!ShaderSupport)
        return;
    // Starts at black, so a state read that writes nothing adds no ambient light.
    uint32_t a = 0;
    Device->GetRenderState(RenderState::Ambient, &a);
    // Unpacks a colour with alpha in the top byte, then red, green and blue: 0xFF804020 gives red
    // 0.502, green 0.251 and blue 0.125.
    float amb[4] = {((a >> 16) & 255) / 255.0f, ((a >> 8) & 255) / 255.0f, (a & 255) / 255.0f, (a >> 24) / 255.0f};
    if (KeyLight) {
        amb[0] += KeyLight->Light.Ambient.r;
        amb[1] += KeyLight->Light.Ambient.g;
        amb[2] += KeyLight->Light.Ambient.b;
        amb[3] = 1.0f;
        if (FillLight) {
            amb[0] += FillLight->Light.Ambient.r;
            amb[1] += FillLight->Light.Ambient.g;
            amb[2] += FillLight->Light.Ambient.b;
        }
    }
    // Everything that does not depend on a light's direction is summed once per material, without
    // clamping. Emissive 0.1, material ambient 0.5 and ambient light 0.2 + 0.3 give 0.35. The
    // alpha is the material's diffuse alpha.
    const float c40[4] = {m.Emissive.r + m.Ambient.r * amb[0], m.Emissive.g + m.Ambient.g * amb[1],
                          m.Emissive.b + m.Ambient.b * amb[2], m.Diffuse.a};
    Device->SetVertexShaderConstantF(40, c40, 1);
    Device->SetPixelShaderConstantF(0, c40, 1);
    // The component-wise product of a material and a light colour, into a vertex and a pixel constant.
    auto lit = [this](const ColorValue& x, const ColorValue& y, uint32_t vsRegister, uint32_t psRegister) {
        const float v[4] = {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
        Device->SetVertexShaderConstantF(vsRegister, v, 1);
        Device->SetPixelShaderConstantF(psRegister, v, 1);
    };
    // Each light has three vertex registers in a row: direction, diffuse, specular, at 41 to 43
    // for the key and 44 to 46 for the fill. SelectShaderLights has already set the directions, so
    // only the colours follow here.
    if (KeyLight) {
        lit(m.Diffuse, KeyLight->Light.Diffuse, 42, 1);
        lit(m.Specular, KeyLight->Light.Specular, 43, 2);
        if (FillLight) {
            lit(m.Diffuse, FillLight->Light.Diffuse, 45, 3);
            lit(m.Specular, FillLight->Light.Specular, 46, 4);
        }
    }
    // The specular power travels in the fourth component, where the shader must look for it.
    const float c50[4] = {0, 0, 0, m.Power};
    Device->SetVertexShaderConstantF(50, c50, 1);
}

// ---- transforms ---------------------------------------------------------------------------------------

int32_t DSpace::SetWorld(const Matrix& matrix)
{
    Device->SetTransform(TransformState::World, matrix.Data());
    World = matrix;
    // Only the products that contain World are dropped, so drawing many objects under one camera
    // keeps the view products and the frustum. Change the matrices through these setters; writing
    // to World, View or Projection directly would leave stale products marked valid.
    InverseWorldValid = WorldViewProjValid = false;
    return ++Counters.Values[FrameCounters::WorldMatrices];
}

void DSpace::SetView(const Matrix& matrix)
{
    Device->SetTransform(TransformState::View, matrix.Data());
    View = matrix;
    // Everything built from the view goes; only the inverse world matrix survives.
    InverseViewValid = ViewProjValid = InverseViewProjValid = WorldViewProjValid = FrustumValid = false;
}

void DSpace::SetProjection(const Matrix& matrix)
{
    Device->SetTransform(TransformState::Projection, matrix.Data());
    Projection = matrix;
    // The inverse view does not depend on the projection and stays valid.
    ViewProjValid = InverseViewProjValid = WorldViewProjValid = FrustumValid = false;
}

const Matrix& DSpace::GetInverseWorld()
{
    if (!InverseWorldValid) {
        // Worked out on first use after a change. The getters return references to the cached
        // members, so copy the matrix if it must outlive the next setter and getter calls.
        InverseWorld = MatrixInverse(World);
        InverseWorldValid = true;
    }
    return InverseWorld;
}

const Matrix& DSpace::GetInverseView()
{
    if (!InverseViewValid) {
        InverseView = MatrixInverse(View);
        InverseViewValid = true;
    }
    // The fourth row of the inverse view is the eye's position. CameraPos is refreshed only here,
    // so after SetView it holds the old eye until this runs.
    CameraPos = Vec3{InverseView._41, InverseView._42, InverseView._43};
    return InverseView;
}

const Matrix& DSpace::GetViewProj()
{
    if (!ViewProjValid) {
        // With row vectors the left matrix applies first: world, then view, then projection.
        ViewProj = MatrixMultiply(View, Projection);
        ViewProjValid = true;
    }
    return ViewProj;
}

const Matrix& DSpace::GetInverseViewProj()
{
    if (!InverseViewProjValid) {
        InverseViewProj = MatrixInverse(GetViewProj());
        InverseViewProjValid = true;
    }
    return InverseViewProj;
}

const Matrix& DSpace::GetWorldViewProj()
{
    if (!WorldViewProjValid) {
        WorldViewProj = MatrixMultiply(World, GetViewProj());
        WorldViewProjValid = true;
    }
    return WorldViewProj;
}

const Frustum& DSpace::GetFrustum()
{
    // Called for its side effect: ComputeFrustum below needs the current CameraPos.
    GetInverseView();
    if (!FrustumValid) {
        ComputeFrustum(FrustumCache, CameraPos, GetInverseViewProj());
        FrustumValid = true;
    }
    return FrustumCache;
}

int DSpace::ProjectPoint(const Vec3& point, Vec3* out, const Matrix* matrix, float* outInvW, bool toScreen)
{
    // A matrix passed in replaces the whole chain, so it must lead all the way to clip space.
    const Matrix& m = matrix ? *matrix : GetWorldViewProj();
    const Vec4 h = Vec3Transform(point, m);
    // A w of 0 gives 0 here, which puts the point at the origin with no bits set. A negative w
    // still divides, but the test below keeps its bits at 0.
    const float invW = h.w != 0.0f ? 1.0f / h.w : 0.0f;
    Vec3 p{h.x * invW, h.y * invW, h.z * invW};
    int bits = 0;
    if (invW > 0.0f) {
        if (p.x >= -1.0f && p.x < 1.0f)
            bits |= 1;
        if (p.y >= -1.0f && p.y < 1.0f)
            bits |= 2;
        if (p.z >= 0.0f && p.z < 1.0f)
            bits |= 4;
    }
    if (toScreen) {
        // The bits were settled before this, in the -1 to 1 range. Y is turned over because pixels
        // count downwards: in an 800 by 600 viewport at 0, 0 the point (0.5, 0.5) becomes (600,
        // 150). Depth is left alone.
        p.x = (p.x + 1.0f) * float(Viewport.Width) * 0.5f + float(Viewport.X);
        p.y = (1.0f - p.y) * float(Viewport.Height) * 0.5f + float(Viewport.Y);
    }
    // Both outputs may be null. As the point was read before this, out may refer to the same
    // vector.
    if (out)
        *out = p;
    if (outInvW)
        *outInvW = invW;
    return bits;
}
