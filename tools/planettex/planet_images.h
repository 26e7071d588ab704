#pragma once
// The planet surfaces, rings and specular spot of our data set, drawn procedurally. A surface is an
// equirectangular map (u = longitude, wrapping; v = latitude, north at the top) with, for some
// planets, a night map of city lights or glowing cracks ("__night") and a tangent-space normal map
// ("__bump"). A ring map runs from the inner edge (v = 0) to the outer edge (v = 1).
#include <string>
#include <vector>

#include "tex_set.h"

using PlanetImage = NamedTexImage;

// Every image of the set, in a fixed order.
std::vector<PlanetImage> DrawPlanetImages();
