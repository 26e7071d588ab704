#pragma once
// Writing a generated set of images as ".tex" files: the shared main of the build-time texture
// generators (flares, skies, ...), which each draw their images and hand them over here.
#include <functional>
#include <string>
#include <vector>

#include "tex_encode.h"

// One generated image and where it goes.
struct NamedTexImage {
    std::string Path;  // game path with forward slashes, without ".tex"
    RgbaImage Image;
};

// Writes every image as "<root>/<Path>.tex" (A8R8G8B8 with a full mip chain), making the folders; each
// file is written whole or not at all. False with the failing path and the reason in `error` when a
// file cannot be written.
bool WriteTexImages(const std::string& root, const std::vector<NamedTexImage>& images, std::string* error);

// The whole program "TOOL OUTPUT_DIR": checks the arguments, makes the output folder, draws the images
// and writes them. Returns the process exit code (2 for a usage error, 1 for a write failure, with one
// line on stderr).
int RunTexImageTool(const char* tool, int argc, char** argv, const std::function<std::vector<NamedTexImage>()>& draw);
