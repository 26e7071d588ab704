#include "png_io.h"

#include <png.h>

bool ReadPng(const std::string& path, RgbaImage& out, std::string* why)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        if (why)
            *why = png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    out.Width = int(png.width);
    out.Height = int(png.height);
    out.Pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, out.Pixels.data(), 0, nullptr)) {
        if (why)
            *why = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const RgbaImage& image, std::string* why)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.Width);
    png.height = png_uint_32(image.Height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.Pixels.data(), 0, nullptr)) {
        if (why)
            *why = png.message;
        return false;
    }
    return true;
}
