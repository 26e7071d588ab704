#pragma once
// SFortShield: the fortress shield, a whole energy bubble around a large ship or station drawn on its
// shield grid in place of the grid's hit patches. A latitude-longitude sphere of columns x rows cells,
// flattened towards its poles, whose poles are pinned to the owner's two generator points. The texture
// "fx\fortshield" slides over it, displaced by a two-dimensional wave simulation: impacts start
// swirling ripples, pushes (beams) add a source term that also makes the struck area glow, and the
// shield disappears row by row from the top as it collapses.
#include <cstdint>
#include <vector>

#include "basic/math/vector.h"

class DSpace;
class DTexture;
class DSVertexBuffer;
class DSIndexBuffer;
class SShieldGrid;

// One vertex of the simulation grid.
struct FortEntry {
    Vec3 Direction;  // on the flattened sphere
    float Latitude, Longitude;
    float DispU, DispV;  // texture displacement
    float VelU, VelV;  // its velocity
    float SourceU, SourceV;  // push
    float Energy;  // wave energy, for the colour
    float Glow;  // push glow
};

class SFortShield {
public:
    SFortShield() = default;
    // Releases the buffers and the texture.
    ~SFortShield();
    SFortShield(const SFortShield&) = delete;
    SFortShield& operator=(const SFortShield&) = delete;

    // Builds the simulation grid (columns 3..1000, rows 2..1000), then the texture and buffers. False
    // when the texture or a buffer cannot be had: the simulation runs, nothing is drawn.
    bool Init(SShieldGrid* grid, int32_t columns, int32_t rows);

    // An impact adds a swirl around the struck point to the velocities, a push to the sources.
    void Impulse(const Vec3& point, float strength);
    void Push(const Vec3& point, float strength);
    void ResetWaves();

    // The waves, the scroll and the vertices (while the grid is not fully down).
    void Update(float dt);
    void Draw();

    // The rows left visible at a collapse: the whole shield up to collapse 0.2, then fewer.
    static int32_t VisibleRows(float collapse, int32_t rows);

    FortEntry& Entry(int32_t row, int32_t column) { return Entries[size_t(row) * size_t(Columns) + size_t(column)]; }

    DSpace* DS = nullptr;
    SShieldGrid* Grid = nullptr;
    DTexture* Texture = nullptr;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t EntryCount = 0;
    int32_t VertexCount = 0;
    int32_t TriangleCount = 0;
    float StepU = 0.0f, StepV = 0.0f;
    float ScrollU = 0.0f, ScrollV = 0.0f;
    std::vector<FortEntry> Entries;
    DSVertexBuffer* Vertices = nullptr;
    DSIndexBuffer* Indices = nullptr;

private:
    void AddSwirl(const Vec3& point, float g, bool toVelocity);
    // Step 1 of the update: velocities, energies and glows from the displacements and sources.
    void Waves(float dt);
    void FillVertices(float dt, int32_t limit, float jitter);
};
