/*
 * Supplies compile-time numbers and a few constexpr helpers that pack several fields into one
 * word; there is no state and no order of calls. Some groups number a state (RenderState,
 * StageState, SamplerState) and others give the values stored under those numbers, such as Blend,
 * Cmp or TexOp. The values travel into the Device and System calls as plain integers, so the
 * compiler does not notice a constant from the wrong group. Some groups are alternatives to
 * compare for equality, others are bits to combine, and a few mix both in one word.
 */
#pragma once
// Constants of the drawing device. They keep the numeric values of the Direct3D 9 model that the
// renderers, the data files and the saved settings rely on (render-state numbers, blend factors,
// texture formats, vertex-format bits, lock flags ...), under our own names. Each group is a struct
// holding an unscoped enum, so a value reads gfx::Blend::SrcAlpha and converts to uint32_t as the
// device calls take it.
#include <cstdint>

namespace gfx {

// The first character lands in the lowest byte, so the code reads in order in little-endian
// memory: 'D','X','T','1' gives 0x31545844.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    // Each char goes through uint8_t first; where char is signed, a value of 0x80 or more would
    // otherwise sign-extend and set the bytes above its own.
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

// Pixel, depth and index formats.
struct Format {
    // Uncompressed names list the channels from the high bits down. A8R8G8B8 read as a 32-bit word
    // is 0xAARRGGBB, the layout ColorArgb makes, and lies in little-endian memory as B, G, R, A;
    // A8B8G8R8 lies there as R, G, B, A.
    enum : uint32_t {
        Unknown = 0,
        R8G8B8 = 20,
        A8R8G8B8 = 21,
        X8R8G8B8 = 22,
        R5G6B5 = 23,
        X1R5G5B5 = 24,
        A1R5G5B5 = 25,
        A4R4G4B4 = 26,
        R3G3B2 = 27,
        A8 = 28,
        A8R3G3B2 = 29,
        X4R4G4B4 = 30,
        A2B10G10R10 = 31,
        A8B8G8R8 = 32,
        X8B8G8R8 = 33,
        G16R16 = 34,
        A2R10G10B10 = 35,
        A16B16G16R16 = 36,
        A8P8 = 40,
        P8 = 41,
        L8 = 50,
        A8L8 = 51,
        A4L4 = 52,
        V8U8 = 60,
        L6V5U5 = 61,
        X8L8V8U8 = 62,
        Q8W8V8U8 = 63,
        V16U16 = 64,
        D16Lockable = 70,
        D32 = 71,
        D15S1 = 73,
        D24S8 = 75,
        D24X8 = 77,
        D24X4S4 = 79,
        D16 = 80,
        D32FLockable = 82,
        D24FS8 = 83,
        Index16 = 101,
        Index32 = 102,
        R16F = 111,
        G16R16F = 112,
        A16B16G16R16F = 113,
        R32F = 114,
        G32R32F = 115,
        A32B32G32R32F = 116,
        DXT1 = FourCC('D', 'X', 'T', '1'),
        // In the model DXT2 and DXT4 share the block layouts of DXT3 and DXT5 but hold colour
        // already multiplied by alpha, so they need different blend factors.
        DXT2 = FourCC('D', 'X', 'T', '2'),
        DXT3 = FourCC('D', 'X', 'T', '3'),
        DXT4 = FourCC('D', 'X', 'T', '4'),
        DXT5 = FourCC('D', 'X', 'T', '5'),
    };
};

// Render-state numbers.
struct RenderState {
    // The numbering has gaps, so a table indexed by state number needs Count entries, not one per
    // name. In the model, states such as FogStart, FogEnd, FogDensity, PointSize and DepthBias
    // carry the bit pattern of a float, not a converted integer.
    enum : uint32_t {
        ZEnable = 7,
        FillMode = 8,
        ShadeMode = 9,
        ZWriteEnable = 14,
        AlphaTestEnable = 15,
        LastPixel = 16,
        SrcBlend = 19,
        DestBlend = 20,
        CullMode = 22,
        ZFunc = 23,
        AlphaRef = 24,
        AlphaFunc = 25,
        DitherEnable = 26,
        AlphaBlendEnable = 27,
        FogEnable = 28,
        SpecularEnable = 29,
        FogColor = 34,
        FogTableMode = 35,
        FogStart = 36,
        FogEnd = 37,
        FogDensity = 38,
        RangeFogEnable = 48,
        StencilEnable = 52,
        StencilFail = 53,
        StencilZFail = 54,
        StencilPass = 55,
        StencilFunc = 56,
        StencilRef = 57,
        StencilMask = 58,
        StencilWriteMask = 59,
        TextureFactor = 60,
        Wrap0 = 128,
        Wrap1 = 129,
        Wrap2 = 130,
        Wrap3 = 131,
        Wrap4 = 132,
        Wrap5 = 133,
        Wrap6 = 134,
        Wrap7 = 135,
        Clipping = 136,
        Lighting = 137,
        Ambient = 139,
        FogVertexMode = 140,
        ColorVertex = 141,
        LocalViewer = 142,
        NormalizeNormals = 143,
        DiffuseMaterialSource = 145,
        SpecularMaterialSource = 146,
        AmbientMaterialSource = 147,
        EmissiveMaterialSource = 148,
        VertexBlend = 151,
        ClipPlaneEnable = 152,
        PointSize = 154,
        PointSizeMin = 155,
        PointSpriteEnable = 156,
        PointScaleEnable = 157,
        PointScaleA = 158,
        PointScaleB = 159,
        PointScaleC = 160,
        MultisampleAntialias = 161,
        MultisampleMask = 162,
        PointSizeMax = 166,
        ColorWriteEnable = 168,
        BlendOp = 171,
        ScissorTestEnable = 174,
        SlopeScaleDepthBias = 175,
        TwoSidedStencilMode = 185,
        CcwStencilFail = 186,
        CcwStencilZFail = 187,
        CcwStencilPass = 188,
        CcwStencilFunc = 189,
        ColorWriteEnable1 = 190,
        SrgbWriteEnable = 194,
        DepthBias = 195,
        SeparateAlphaBlendEnable = 206,
        SrcBlendAlpha = 207,
        DestBlendAlpha = 208,
        BlendOpAlpha = 209,
        Count = 210,  // one past the highest number
    };
};

// Texture-stage states.
struct StageState {
    enum : uint32_t {
        ColorOp = 1,
        ColorArg1 = 2,
        ColorArg2 = 3,
        AlphaOp = 4,
        AlphaArg1 = 5,
        AlphaArg2 = 6,
        BumpEnvMat00 = 7,
        BumpEnvMat01 = 8,
        BumpEnvMat10 = 9,
        BumpEnvMat11 = 10,
        TexCoordIndex = 11,
        BumpEnvLScale = 22,
        BumpEnvLOffset = 23,
        TextureTransformFlags = 24,
        ColorArg0 = 26,
        AlphaArg0 = 27,
        ResultArg = 28,
        Constant = 32,
        Count = 33,
    };
};

// Sampler states.
struct SamplerState {
    enum : uint32_t {
        AddressU = 1,
        AddressV = 2,
        AddressW = 3,
        BorderColor = 4,
        MagFilter = 5,
        MinFilter = 6,
        MipFilter = 7,
        MipMapLodBias = 8,
        MaxMipLevel = 9,
        MaxAnisotropy = 10,
        SrgbTexture = 11,
        // Above SrgbTexture + 1 because the model's own numbering runs on to 13; a table of this
        // size covers it.
        Count = 14,
    };
};

// Texture-stage operations.
struct TexOp {
    enum : uint32_t {
        Disable = 1,
        SelectArg1 = 2,
        SelectArg2 = 3,
        Modulate = 4,
        Modulate2x = 5,
        Modulate4x = 6,
        Add = 7,
        AddSigned = 8,
        AddSigned2x = 9,
        Subtract = 10,
        AddSmooth = 11,
        BlendDiffuseAlpha = 12,
        BlendTextureAlpha = 13,
        BlendFactorAlpha = 14,
        BlendTextureAlphaPM = 15,
        BlendCurrentAlpha = 16,
        PreModulate = 17,
        ModulateAlphaAddColor = 18,
        ModulateColorAddAlpha = 19,
        ModulateInvAlphaAddColor = 20,
        ModulateInvColorAddAlpha = 21,
        BumpEnvMap = 22,
        BumpEnvMapLuminance = 23,
        DotProduct3 = 24,
        MultiplyAdd = 25,
        Lerp = 26,
    };
};

// Texture-stage arguments (a source, optionally with the modifier bits).
struct TexArg {
    // The low four bits are a source number and the higher bits modify it: Texture | Complement is
    // 0x12, and 0x12 & SelectMask gives back 2. Diffuse is 0, so it can only be recognised by
    // comparing after the mask.
    enum : uint32_t {
        SelectMask = 0x0F,
        Diffuse = 0,
        Current = 1,
        Texture = 2,
        TFactor = 3,
        Specular = 4,
        Temp = 5,
        Constant = 6,
        Complement = 0x10,
        AlphaReplicate = 0x20,
    };
};

// Texture-coordinate index flags (or'ed with the index) and texture-transform flags.
struct TexCoordIndex {
    // The flags sit above bit 15 and leave the low half for the set index, as in
    // CameraSpacePosition | 1 = 0x20001. They are values, not independent bits: 0x30000 is also
    // 0x10000 | 0x20000, so compare the whole upper half.
    enum : uint32_t {
        PassThru = 0,
        CameraSpaceNormal = 0x10000,
        CameraSpacePosition = 0x20000,
        CameraSpaceReflectionVector = 0x30000,
        SphereMap = 0x40000,
    };
};
// Projected is a bit added to a count: Count3 | Projected is 259, which in the model divides the
// first two coordinates by the third.
struct TexTransform {
    enum : uint32_t { Disable = 0, Count1 = 1, Count2 = 2, Count3 = 3, Count4 = 4, Projected = 256 };
};

struct Blend {
    enum : uint32_t {
        Zero = 1,
        One = 2,
        SrcColor = 3,
        InvSrcColor = 4,
        SrcAlpha = 5,
        InvSrcAlpha = 6,
        DestAlpha = 7,
        InvDestAlpha = 8,
        DestColor = 9,
        InvDestColor = 10,
        SrcAlphaSat = 11,
        BothSrcAlpha = 12,
        BothInvSrcAlpha = 13,
        BlendFactor = 14,
        InvBlendFactor = 15,
    };
};
// Subtract is source minus destination and RevSubtract the reverse: with 0.25 and 0.75, the first
// gives -0.5, clamped to 0 on an ordinary target, and the second 0.5. These are the values for
// RenderState::BlendOp and BlendOpAlpha.
struct BlendOp {
    enum : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
};
// The incoming value is the left operand: LessEqual passes a depth that is less than or equal to
// the stored one. A value minus one is a mask of less (1), equal (2) and greater (4), so NotEqual,
// 6, is 5 = less or greater.
struct Cmp {
    enum : uint32_t {
        Never = 1,
        Less = 2,
        Equal = 3,
        LessEqual = 4,
        Greater = 5,
        NotEqual = 6,
        GreaterEqual = 7,
        Always = 8
    };
};
// The Sat forms stop at the ends of the range and Incr and Decr wrap: from 255 in an 8-bit
// stencil, IncrSat stays at 255 and Incr goes to 0.
struct StencilOp {
    enum : uint32_t { Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8 };
};
// Names the winding that is thrown away, not the one that is kept.
struct Cull {
    enum : uint32_t { None = 1, CW = 2, CCW = 3 };
};
struct Fill {
    enum : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
};
struct Shade {
    enum : uint32_t { Flat = 1, Gouraud = 2, Phong = 3 };
};
// Linear works from FogStart and FogEnd, the two exponential modes from FogDensity. With start 100
// and end 300, a distance of 150 keeps (300 - 150) / 200 = 0.75 of the object's colour.
struct FogMode {
    enum : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
};
struct ZBufferType {
    enum : uint32_t { False = 0, True = 1, UseW = 2 };
};
struct MaterialSource {
    enum : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };
};
struct Filter {
    enum : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };
};
struct Address {
    enum : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };
};
// Red is the lowest bit here, while in a ColorArgb word blue is the lowest byte, so neither order
// can stand for the other.
struct ColorWrite {
    enum : uint32_t { Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15 };
};

// Flexible vertex format bits.
struct FVF {
    enum : uint32_t {
        // Position kinds are values within this mask, not separate bits: XYZB1 (6) contains the
        // bits of both XYZ (2) and XYZRHW (4). Test with (fvf & PositionMask) == XYZRHW, never
        // with a bare bit test.
        PositionMask = 0x400E,
        XYZ = 0x002,
        XYZRHW = 0x004,
        XYZB1 = 0x006,
        XYZB2 = 0x008,
        XYZB3 = 0x00A,
        XYZB4 = 0x00C,
        XYZB5 = 0x00E,
        XYZW = 0x4002,
        Normal = 0x010,
        PSize = 0x020,
        Diffuse = 0x040,
        Specular = 0x080,
        // The number of coordinate sets is (fvf & TexCountMask) >> TexCountShift: XYZ | Normal |
        // Diffuse | Tex2 is 0x252, which gives 2.
        TexCountMask = 0xF00,
        TexCountShift = 8,
        Tex0 = 0x000,
        Tex1 = 0x100,
        Tex2 = 0x200,
        Tex3 = 0x300,
        Tex4 = 0x400,
        Tex5 = 0x500,
        Tex6 = 0x600,
        Tex7 = 0x700,
        Tex8 = 0x800,
        LastBetaUByte4 = 0x1000,
        LastBetaColor = 0x8000,
    };
};
// The size bits of texture-coordinate set i (two bits at 16 + 2 i): 0 = two floats.
constexpr uint32_t FvfTexCoordSize1(int i) { return 3u << (i * 2 + 16); }
// Two floats have the code 0, so the set index does not matter and or'ing this in changes nothing;
// it serves to spell the size out.
constexpr uint32_t FvfTexCoordSize2(int /*i*/) { return 0; }
constexpr uint32_t FvfTexCoordSize3(int i) { return 1u << (i * 2 + 16); }
// i must be 0 to 7: set 7 shifts by 30 and fills the top two bits, while set 8 would shift by 32,
// which is undefined. The code 2 means four floats, so set 1 gives 2 << 18 = 0x80000.
constexpr uint32_t FvfTexCoordSize4(int i) { return 2u << (i * 2 + 16); }

// The draw calls count primitives, not vertices: 10 triangles read 30 vertices as a list but 12 as
// a strip or fan.
struct PrimitiveType {
    enum : uint32_t {
        PointList = 1,
        LineList = 2,
        LineStrip = 3,
        TriangleList = 4,
        TriangleStrip = 5,
        TriangleFan = 6
    };
};

struct Usage {
    enum : uint32_t {
        None = 0,
        RenderTarget = 0x1,
        DepthStencil = 0x2,
        WriteOnly = 0x8,
        SoftwareProcessing = 0x10,
        DoNotClip = 0x20,
        Points = 0x40,
        Dynamic = 0x200,
        AutoGenMipMap = 0x400,
    };
};
// Resources in Default must be released before Device::Reset, which otherwise returns InvalidCall.
struct Pool {
    enum : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };
};
// The usual way to stream into a dynamic buffer is to append with NoOverwrite and, when the next
// batch no longer fits, start again at offset 0 with Discard.
struct Lock {
    enum : uint32_t {
        None = 0,
        ReadOnly = 0x10,
        NoSysLock = 0x800,
        NoOverwrite = 0x1000,
        Discard = 0x2000,
        DoNotWait = 0x4000,
        NoDirtyUpdate = 0x8000,
    };
};
struct ClearFlags {
    enum : uint32_t { Target = 1, ZBuffer = 2, Stencil = 4 };
};
struct LightType {
    enum : uint32_t { Point = 1, Spot = 2, Directional = 3 };
};
// The matrix of texture stage n is Texture0 + n, for n from 0 to 7.
struct TransformState {
    enum : uint32_t {
        View = 2,
        Projection = 3,
        Texture0 = 16,
        Texture1 = 17,
        Texture2 = 18,
        Texture3 = 19,
        Texture4 = 20,
        Texture5 = 21,
        Texture6 = 22,
        Texture7 = 23,
        World = 256,
    };
};
struct ResourceType {
    enum : uint32_t {
        Surface = 1,
        Volume = 2,
        Texture = 3,
        VolumeTexture = 4,
        CubeTexture = 5,
        VertexBuffer = 6,
        IndexBuffer = 7,
    };
};
// A face is axis * 2, plus 1 for the negative side: NegativeY is 1 * 2 + 1 = 3.
struct CubeFace {
    enum : uint32_t { PositiveX = 0, NegativeX = 1, PositiveY = 2, NegativeY = 3, PositiveZ = 4, NegativeZ = 5 };
};
struct QueryType {
    enum : uint32_t { Event = 8, Occlusion = 9 };
};
// The numbers do not follow the order of use: an occlusion query is issued with Begin, then End,
// while an event query takes End alone.
struct Issue {
    enum : uint32_t { End = 1, Begin = 2 };
};
// Makes GetData push out queued commands; a loop that polls without it may wait on work that was
// not yet submitted.
struct GetDataFlags {
    enum : uint32_t { Flush = 1 };
};
struct DeviceType {
    enum : uint32_t { HAL = 1, REF = 2, SW = 3, NullRef = 4 };
};
// Flag of GetAdapterIdentifier: no WHQL level asked for.
inline constexpr uint32_t EnumNoWhqlLevel = 2;

// In the model exactly one of the three vertex-processing bits is given, and PureDevice goes only
// with the hardware one.
struct CreateFlags {
    enum : uint32_t {
        FpuPreserve = 0x2,
        Multithreaded = 0x4,
        PureDevice = 0x10,
        SoftwareVertexProcessing = 0x20,
        HardwareVertexProcessing = 0x40,
        MixedVertexProcessing = 0x80
    };
};
struct SwapEffect {
    enum : uint32_t { Discard = 1, Flip = 2, Copy = 3 };
};
struct PresentInterval {
    enum : uint32_t { Default = 0, One = 1, Two = 2, Immediate = 0x80000000u };
};
struct MultiSample {
    enum : uint32_t { None = 0, NonMaskable = 1 };
};
struct GammaFlags {
    enum : uint32_t { NoCalibration = 0, Calibrate = 1 };
};
// Texture filters of the surface copies and mip generation (the image helpers of gfx_image.h).
struct ImageFilter {
    // Not interchangeable with Filter, whose numbers are one lower: Filter::Linear is 2, which
    // means Point here. Default is all bits set, not 0.
    enum : uint32_t { Default = 0xFFFFFFFFu, None = 1, Point = 2, Linear = 3, Triangle = 4, Box = 5 };
};
struct ImageFileFormat {
    enum : uint32_t { BMP = 0, JPG = 1, TGA = 2, PNG = 3, DDS = 4, PPM = 5, DIB = 6 };
};

// Vertex declarations.
struct DeclType {
    enum : uint8_t {
        Float1 = 0,
        Float2 = 1,
        Float3 = 2,
        Float4 = 3,
        Color = 4,
        UByte4 = 5,
        Short2 = 6,
        Short4 = 7,
        UByte4N = 8,
        Short2N = 9,
        Short4N = 10,
        UShort2N = 11,
        UShort4N = 12,
        UDec3 = 13,
        Dec3N = 14,
        Float16_2 = 15,
        Float16_4 = 16,
        // In the model this type marks the element that ends a declaration.
        Unused = 17,
    };
};
struct DeclUsage {
    enum : uint8_t {
        Position = 0,
        BlendWeight = 1,
        BlendIndices = 2,
        Normal = 3,
        PSize = 4,
        TexCoord = 5,
        Tangent = 6,
        Binormal = 7,
        TessFactor = 8,
        PositionT = 9,
        Color = 10,
        Fog = 11,
        Depth = 12,
        Sample = 13,
    };
};
struct DeclMethod {
    enum : uint8_t { Default = 0 };
};

// Capability bits (the fields of Caps in gfx_types.h).
struct CapsBits {
    // The groups belong to different fields of Caps and their values overlap: StencilReplace and
    // TexAlpha are both 0x4, so a test against the wrong field compiles and gives a wrong answer.
    enum : uint32_t {
        // DevCaps
        DevHwTransformAndLight = 0x10000,
        // TextureFilterCaps
        FilterMinPoint = 0x100,
        // The bit follows from the Filter value f: 1 << (7 + f) for minification, 15 + f for mip
        // and 23 + f for magnification. Linear is 2, hence bit 9 here.
        FilterMinLinear = 0x200,
        FilterMinAnisotropic = 0x400,
        FilterMipPoint = 0x10000,
        FilterMipLinear = 0x20000,
        FilterMagPoint = 0x1000000,
        FilterMagLinear = 0x2000000,
        FilterMagAnisotropic = 0x4000000,
        // TextureOpCaps
        TexOpDotProduct3 = 0x800000,
        // StencilCaps
        StencilKeep = 0x1,
        // A stencil capability is 1 << (op - 1) for the StencilOp value: Zero is 2, hence 0x2.
        // StencilTwoSided has no operation behind it.
        StencilZero = 0x2,
        StencilReplace = 0x4,
        StencilIncrSat = 0x8,
        StencilDecrSat = 0x10,
        StencilInvert = 0x20,
        StencilIncr = 0x40,
        StencilDecr = 0x80,
        StencilTwoSided = 0x100,
        // TextureCaps
        TexPow2 = 0x2,
        TexAlpha = 0x4,
        TexSquareOnly = 0x20,
        TexNonPow2Conditional = 0x100,
        TexCubeMap = 0x800,
        TexMipMap = 0x4000,
    };
};
// Version 2.0 gives 0xFFFE0200. The major number sits above the minor, so versions of one shader
// kind compare correctly with < and >=, provided minor stays below 256; the differing upper halves
// make vertex and pixel versions incomparable.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

// Packs a colour as 0xAARRGGBB.
constexpr uint32_t ColorArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // The masks keep a component from spilling into its neighbour but do not clamp: a red of 300
    // becomes 44 (0x2C), not 255.
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

}  // namespace gfx
