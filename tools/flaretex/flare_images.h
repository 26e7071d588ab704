#pragma once
// The images of the flare textures and the built-in animated textures, drawn procedurally.
#include <string>
#include <vector>

#include "tex_set.h"

using FlareImage = NamedTexImage;

// Every image of the set, in a fixed order.
std::vector<FlareImage> DrawFlareImages();
