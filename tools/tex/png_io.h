#pragma once
// Reading and writing PNG files as 8-bit RGBA images (libpng).
#include <string>

#include "tex_encode.h"

// False (with the library's message in `why`) when the file cannot be read as a PNG.
bool ReadPng(const std::string& path, RgbaImage& out, std::string* why = nullptr);
bool WritePng(const std::string& path, const RgbaImage& image, std::string* why = nullptr);
