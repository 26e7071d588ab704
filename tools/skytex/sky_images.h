#pragma once
// The sky textures, drawn procedurally: the nebula mist and the star fields. All of them tile, since
// the sky patches wrap their texture coordinates.
#include <string>
#include <vector>

#include "tex_set.h"

using SkyImage = NamedTexImage;

// Every image of the set, in a fixed order.
std::vector<SkyImage> DrawSkyImages();
