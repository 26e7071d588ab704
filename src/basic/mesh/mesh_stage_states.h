#pragma once
// The device states a mesh stage sets up, shared by the first program's single colour pass
// (mesh_draw.cpp) and the reduced program's passes (src/d3d8): texture binding, the stage's texture,
// and the fixed-function modes 0 (lit texture) and 9 (lit texture with the reflection added on
// stage 1), which both programs draw alike.
#include <cstdint>

#include "basic/math/color.h"
#include "platform/gfx/gfx_device.h"

class DSpace;
class DTexture;
struct DMeshStage;

namespace meshstage {

gfx::BaseTexture* DeviceTexture(DTexture* t);
// Binds the texture to the stage with the address modes.
void BindTexture(DSpace* ds, uint32_t stage, DTexture* texture, uint32_t addressU, uint32_t addressV);
bool AnySpecular(const gfx::Material& m);
// The stage's texture: its own, or the mesh's texture slot it names (none for a slot out of range).
DTexture* StageTexture(const DMeshStage& s);

// Mode 9's stage 1: the mesh's reflection map at the camera-space reflection vector, added over the
// texture by the reflection strength times the stage's reflectivity.
void SetUpReflectionStage(DSpace* ds, const DMeshStage& s);
// The per-draw states of modes 0 and 9: the material and specular switch, and stage 0's (and 1's)
// operations. In mode 0 a texture with alpha on an unblended stage is lit where its alpha is below 1
// (the tint added to the light there), which is how a mesh's texture marks what glows.
void SetFixedFunctionColour(DSpace* ds, const DMeshStage& s, int32_t mode, const gfx::Material& m, DTexture* texture,
                            bool textureAlpha, bool blended, const ColorF& tint);

// How often a detail texture repeats across its stage's texture coordinates.
inline constexpr float DetailRepeat = 4.0f;
// Lays the stage's detail texture over what the stage has just drawn: the same triangles again through
// the fixed-function pipeline, the detail texture repeated DetailRepeat times across the stage's
// coordinates and multiplied into the picture at twice its value, so that middle grey leaves the colour
// as it was. Depth is tested, a little toward the eye (the stage may have been drawn by the shaders,
// whose depths can differ in the last bits), and not written; fog fades the grain to middle grey. The
// caller sets its stage states again afterwards (the mode it remembers is no longer set).
void DrawDetail(DSpace* ds, DMeshStage& s);
// Whether the stage takes the detail pass: a detail texture on an opaque stage outside the glow pass
// (over a translucent stage the grain would darken what shows through it).
bool TakesDetail(const DMeshStage& s, bool blended, bool glow);

}  // namespace meshstage
