#pragma once
// The meshes of our own data set, built from simple solids: ship-like models, a station, a planet
// sphere and a few props. Each has a game path (under "meshes\", without the extension).
#include <string>
#include <vector>

#include "basic/formats/mesh_file.h"

namespace mshbuild {

struct Model {
    const char* Path;  // e.g. "ships\\corvette"
    msh::File (*Build)();
};

// Every model of the data set: the props and planets of models.cpp and the fleet of fleet_models.cpp.
const std::vector<Model>& Models();
// The ship classes' meshes (with the attachment dummies the battle reads) and the device meshes.
const std::vector<Model>& FleetModels();

}  // namespace mshbuild
