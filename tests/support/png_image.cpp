/*
 * Moves 32-bit images between memory and PNG files through libpng's simplified API, and judges a
 * drawn image against a reference file. The comparison loads the reference with ReadPng and, only
 * on a mismatch, saves the drawn image with WritePng, so a match leaves nothing on disk.
 */
#include "support/png_image.h"

#include <png.h>

#include <cstdlib>

#include "support/test_paths.h"

namespace ulvax::test {

bool ReadPng(const std::filesystem::path& path, ArgbImage& out)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Must be set between the two calls: the begin call fills in the size and the file's own
    // format, and the finish call converts to the format found here.
    png.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    out.Width = int(png.width);
    out.Height = int(png.height);
    out.Pixels.assign(size_t(out.Width) * out.Height, 0);
    if (!png_image_finish_read(&png, nullptr, out.Pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

// Pixels must hold Width * Height words: libpng gets only the pointer, and a row stride of 0 means
// rows packed without gaps.
bool WritePng(const std::filesystem::path& path, const ArgbImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.Width);
    png.height = png_uint_32(image.Height);
    png.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.Pixels.data(), 0, nullptr) != 0;
}

std::string CompareWithReference(const std::filesystem::path& reference, const ArgbImage& image, int tolerance,
                                 int maxDiffering)
{
    const std::filesystem::path folder = BinaryDir() / "test-images";
    // "menu.png" gives "menu.actual.png"; references with the same stem in different folders share
    // one output file.
    const std::filesystem::path actual = folder / (reference.stem().string() + ".actual.png");
    ArgbImage expected;
    std::string problem;
    if (!ReadPng(reference, expected)) {
        problem = "cannot read the reference " + reference.string();
    } else if (expected.Width != image.Width || expected.Height != image.Height) {
        problem = "size " + std::to_string(image.Width) + " x " + std::to_string(image.Height) +
                  " differs from the reference's " + std::to_string(expected.Width) + " x " +
                  std::to_string(expected.Height);
    } else {
        int differing = 0, worst = 0;
        for (size_t i = 0; i < image.Pixels.size(); ++i) {
            int d = 0;
            // Shifts 0, 8 and 16 pick blue, green and red; alpha at 24 is ignored. 0xFF102030
            // against 0xFF132030 gives d = 3, which counts as differing at tolerance 2 but not at
            // 3.
            for (int shift = 0; shift <= 16; shift += 8)
                d = std::max(
                    d, std::abs(int((image.Pixels[i] >> shift) & 0xFF) - int((expected.Pixels[i] >> shift) & 0xFF)));
            worst = std::max(worst, d);
            if (d > tolerance)
                ++differing;
        }
        if (differing > maxDiffering)
            problem = std::to_string(differing) + " pixels differ by more than " + std::to_string(tolerance) +
                      " (largest difference " + std::to_string(worst) + ")";
    }
    if (problem.empty())
        return problem;
    // With the error code a folder that can't be made doesn't throw, so the caller still gets the
    // mismatch text.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    WritePng(actual, image);
    return problem + "; the drawn image is " + actual.string();
}

}  // namespace ulvax::test
