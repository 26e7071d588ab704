#pragma once
// PNG files for the tests that draw: reading and writing 32-bit ARGB images (rows top first) and
// comparing a drawn image with a reference PNG of the source tree with a tolerance.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ulvax::test {

struct ArgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;  // 0xAARRGGBB
};

bool ReadPng(const std::filesystem::path& path, ArgbImage& out);
bool WritePng(const std::filesystem::path& path, const ArgbImage& image);

// Compares red, green and blue of the image with the reference file: a pixel differs when one of its
// channels differs by more than `tolerance`; the images match when they have the same size and at
// most `maxDiffering` pixels differ. On a mismatch (or a missing reference) the drawn image is written
// to <build>/test-images/<reference name>.actual.png and the returned text says where; an empty
// text means a match.
std::string CompareWithReference(const std::filesystem::path& reference, const ArgbImage& image, int tolerance,
                                 int maxDiffering = 0);

}  // namespace ulvax::test
