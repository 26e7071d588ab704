#pragma once
// Plain records that the drawing device takes and returns: adapter identifier, display mode,
// capabilities, presentation parameters, viewport, material, light, vertex elements, resource
// descriptions, locked rectangles and the gamma ramp. All are plain data with fixed-width fields.
#include <cstdint>

#include "platform/gfx/gfx_constants.h"

class SystemWindow;

namespace gfx {

struct AdapterIdentifier {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    uint32_t VendorId;
    uint32_t DeviceId;
    uint32_t SubSysId;
    uint32_t Revision;
};

struct DisplayMode {
    uint32_t Width;
    uint32_t Height;
    uint32_t RefreshRate;
    uint32_t Format;
};

// What the adapter and its device can do, in the fields and bits (CapsBits) of the Direct3D 9 model.
struct Caps {
    uint32_t DeviceType;
    uint32_t AdapterOrdinal;
    uint32_t DevCaps;
    uint32_t TextureCaps;
    uint32_t TextureFilterCaps;
    uint32_t CubeTextureFilterCaps;
    uint32_t TextureOpCaps;
    uint32_t StencilCaps;
    uint32_t MaxTextureWidth;
    uint32_t MaxTextureHeight;
    uint32_t MaxAnisotropy;
    uint32_t MaxTextureBlendStages;
    uint32_t MaxSimultaneousTextures;
    uint32_t MaxActiveLights;
    uint32_t MaxStreams;
    uint32_t MaxStreamStride;
    uint32_t MaxPrimitiveCount;
    uint32_t MaxVertexIndex;
    uint32_t VertexShaderVersion;
    uint32_t MaxVertexShaderConst;
    uint32_t PixelShaderVersion;
    float MaxPointSize;
    uint32_t NumSimultaneousRTs;
};

struct PresentParameters {
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    uint32_t BackBufferFormat;
    uint32_t BackBufferCount;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t SwapEffect;
    SystemWindow* DeviceWindow;
    bool Windowed;
    bool EnableAutoDepthStencil;
    uint32_t AutoDepthStencilFormat;
    uint32_t Flags;
    uint32_t FullScreenRefreshRate;
    uint32_t PresentationInterval;
};

struct Viewport {
    uint32_t X;
    uint32_t Y;
    uint32_t Width;
    uint32_t Height;
    float MinZ;
    float MaxZ;
};

struct Rect {
    int32_t left, top, right, bottom;
};

struct Point {
    int32_t x, y;
};

struct ColorValue {
    float r, g, b, a;
};

struct Vector3f {
    float x, y, z;
};

struct Material {
    ColorValue Diffuse;
    ColorValue Ambient;
    ColorValue Specular;
    ColorValue Emissive;
    float Power;
};

struct Light {
    uint32_t Type;  // LightType
    ColorValue Diffuse;
    ColorValue Specular;
    ColorValue Ambient;
    Vector3f Position;
    Vector3f Direction;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

// One element of a vertex declaration; a declaration ends with DeclEnd().
struct VertexElement {
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;  // DeclType
    uint8_t Method;  // DeclMethod
    uint8_t Usage;  // DeclUsage
    uint8_t UsageIndex;
};
constexpr VertexElement DeclEnd() { return VertexElement{0xFF, 0, DeclType::Unused, 0, 0, 0}; }

struct VertexBufferDesc {
    uint32_t Format;
    uint32_t Type;
    uint32_t Usage;
    uint32_t Pool;
    uint32_t Size;
    uint32_t FVF;
};

struct IndexBufferDesc {
    uint32_t Format;
    uint32_t Type;
    uint32_t Usage;
    uint32_t Pool;
    uint32_t Size;
};

struct SurfaceDesc {
    uint32_t Format;
    uint32_t Type;
    uint32_t Usage;
    uint32_t Pool;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t Width;
    uint32_t Height;
};

struct LockedRect {
    int32_t Pitch;  // bytes from one row (of 4 x 4 blocks, for compressed formats) to the next
    void* Bits;
};

struct GammaRamp {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
};

}  // namespace gfx
