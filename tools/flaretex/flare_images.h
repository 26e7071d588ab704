#pragma once
// The images of the flare textures and the built-in animated textures, drawn procedurally.
#include <string>
#include <vector>

#include "tex_encode.h"

struct FlareImage {
    std::string Path;  // game path with forward slashes, without ".tex"
    RgbaImage Image;
};

// Every image of the set, in a fixed order.
std::vector<FlareImage> DrawFlareImages();
