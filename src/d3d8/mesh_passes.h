#pragma once
// Mesh drawing of the reduced program. Without the full program's shader 2.0 modes a part is drawn in
// up to four passes: the colour pass (its opaque stages, then its transparent ones), the pass of the
// mesh's slot-9 texture (also into the glow target) and the reflection pass, each stage in one of ten
// modes (0 and 9 fixed function, 1 to 8 the shader 1.1 programs of the reduced table).
#include <cstdint>

struct DMeshPart;
struct DMeshStage;

// Pass kinds of a stage's draw.
inline constexpr int32_t MeshPassColour = 1;
inline constexpr int32_t MeshPassSlot9 = 2;
inline constexpr int32_t MeshPassReflection = 4;

// The mode a stage takes in a pass (-1: not drawn in it).
int32_t ReducedStageMode(const DMeshStage& stage, int32_t pass, bool lit, bool glow);

// Draws a stage in a pass: sets its mode up when it differs from *mode, then draws its primitives.
void ReducedStageDraw(DMeshStage& stage, int32_t pass, bool lit, bool glow, int32_t& mode);

// The reduced form of DMeshPart::Draw (installed in ReducedMeshPartDraw).
void ReducedPartDraw(DMeshPart* part, bool material, bool setFvf, int32_t passFlags);
