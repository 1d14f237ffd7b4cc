// Writes the runner's photo fixtures: a portrait picture stored on its side
// with the EXIF orientation 6 (as a phone held upright writes it), and a PNG
// with a transparent part. Built by hand when the fixtures change:
//
//   g++ -std=c++20 -O1 make-fixtures.cpp -ljpeg -lpng -o /tmp/make-fixtures
//   /tmp/make-fixtures ../lumora-app/fixtures
#include <jpeglib.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <string>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// The upright scene: sky over grass, a sun at the top right, a red arrow
// pointing up in the middle; no symmetry, so a wrong turn shows.
Rgb scene(int x, int y, int w, int h) {
    const int cx = x - w * 3 / 4, cy = y - h / 6;
    if (cx * cx + cy * cy < (w / 10) * (w / 10)) return {250, 210, 40};
    const int mid = w / 2;
    if (y > h / 4 && y < h * 3 / 5) {
        const int half = (y - h / 4) / 2;
        if (y < h / 4 + w / 4 && x > mid - half && x < mid + half) return {210, 30, 30};
        if (y >= h / 4 + w / 4 && x > mid - w / 20 && x < mid + w / 20) return {210, 30, 30};
    }
    if (y < h * 2 / 3) return {110, 170, 235};
    return {60, 150, 60};
}

void writeJpegExif6(const std::string& path) {
    const int uw = 360, uh = 480;  // upright
    const int sw = uh, sh = uw;    // stored, turned a quarter anticlockwise
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(sw) * sh * 3);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const Rgb c = scene(uw - 1 - y, x, uw, uh);
            auto* p = &rgb[(static_cast<std::size_t>(y) * sw + x) * 3];
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
    FILE* out = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = sw;
    info.image_height = sh;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // EXIF: big-endian TIFF with one entry, Orientation (0x0112) = 6.
    const std::uint8_t exif[] = {'E',  'x',  'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                                 0x01, 0x12, 0,   3,   0, 0, 0,   1,   0, 6,  0, 0, 0, 0, 0, 0};
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * sw * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

void writePngWithAlpha(const std::string& path) {
    const int w = 400, h = 300;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = scene(x, y, w, h);
            auto* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
            // The left third fades to nothing: printed, it must be white.
            p[3] = x < w / 3 ? static_cast<std::uint8_t>(255 * x / (w / 3)) : 255;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    writeJpegExif6(folder + "/portrait-exif6.jpg");
    writePngWithAlpha(folder + "/landscape-alpha.png");
    return 0;
}
