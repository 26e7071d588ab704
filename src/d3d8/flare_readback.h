#pragma once
// The flare occlusion test of the reduced program. The device has no occlusion queries, so the set's
// marker points are drawn in one fixed colour with the depth test on (each one that passes overwrites
// its back-buffer pixel), the pixel under every item is copied into a row of a small lockable texture
// and compared with the marker colour as the back buffer stores it, found once by drawing and reading
// back one marker pixel. Large items are measured by drawing a textured marker disc and counting the
// pixels of the marker colour around them.
#include <cstdint>

#include "engine/flare/flare_set.h"

class DReadbackTexture;

class FlarePixelReadBack final : public FlareReadBack {
public:
    explicit FlarePixelReadBack(DFlareSet* set);
    ~FlarePixelReadBack() override;

    bool TestPoints() override;
    float PointVisibility(const DFlareItem& item) override;
    float MeasureDisc(DFlareItem& item) override;
    void EndTest() override;

    // Finds the marker colour as one back-buffer pixel holds it (low 24 bits of a 32-bit pixel, low 16
    // of a 16-bit one); run by the first test, while it is still 0.
    void CalibrateMarker();
    // Copies the back-buffer pixel under the item into its column of the row read-back.
    void CopyMarkerPixel(const DFlareItem& item);

    // Screen positions and disc radii are taken within this many pixels of the origin.
    static constexpr int32_t MaxDiscRadius = 1 << 24;

    DFlareSet* Set;
    uint32_t Reference = 0;  // 0: not calibrated yet
    DReadbackTexture* Row = nullptr;  // steps 128 x 2
    DReadbackTexture* Disc = nullptr;  // steps 64 x 64
    const uint8_t* RowBits = nullptr;  // the row read-back's bits while locked in this frame
};

// The marker colour (opaque).
inline constexpr uint32_t FlareMarkerColour = 0xFF5555AA;
