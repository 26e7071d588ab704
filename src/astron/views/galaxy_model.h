#pragma once
// The galaxy model of the galaxy map: the galaxy node's mist of the galaxy's clouds, read from the
// galaxy file, and its 200 large flare stars. The file is titled and scrambled and holds one mist
// stream; our generator (tools/galaxygen) writes it at build time.
#include <cstdint>

#include "astron/sky/cosmic_fields.h"

class AMist;

// The galaxy file's name and title.
inline constexpr const char* GalaxyFileName = "meshes\\cosmic\\galaxy.cos";
inline constexpr const char* GalaxyFileTitle = "GALAXY";
inline constexpr int32_t GalaxyFlareCount = 200;

// Binds the node (kind 31) with a mist and its flare items, reads the galaxy file, tints the clouds
// toward pale blue and places the flare stars. False when the node cannot be made or the file does
// not open or read; the node then stays in the scene without clouds.
bool LoadGalaxyModel(AGalaxyModel& model, SScene* scene);
// Writes the mist as a galaxy file at the disk path; false when it cannot be written.
bool WriteGalaxyFile(const AMist& mist, const char* path);
