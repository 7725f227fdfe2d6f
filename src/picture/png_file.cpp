/*
 * Turns an RgbFrame into the bytes of a PNG file held in memory. EncodePng turns away an empty
 * frame, then Encode drives libpng, whose write callback Append grows the caller's vector, and
 * writes one row for each line of the frame. When libpng fails, the bytes written so far are
 * cleared, so the caller gets either a whole file or nothing plus a reason.
 */
#include "picture/png_file.h"

#include <png.h>

namespace rastel {

namespace {
// libpng passes each piece of encoded output here, in order. The io pointer is the vector that
// Encode registered, so the pieces are appended one after another.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// The output goes to memory, so there is nothing to flush.
void Flush(png_structp) {}

// libpng reports its errors by longjmp, so the bytes live in the caller's
// frame: a local changed after setjmp would be indeterminate after the jump.
bool Encode(const RgbFrame& frame, std::vector<std::uint8_t>& out, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = "libpng could not encode the frame";
        return false;
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        // Pixel(0, y) is the start of line y. A line has no padding, so each row is exactly width
        // * 3 bytes, which matches the 8-bit RGB header written above.
        png_write_row(png, const_cast<png_bytep>(frame.Pixel(0, y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbFrame& frame, std::string* error) {
    std::vector<std::uint8_t> out;
    if (frame.Empty()) {
        if (error) *error = "no picture to write";
        return out;
    }
    // Encode may have appended part of a file before libpng failed. Clearing it keeps the rule
    // that an empty result means failure.
    if (!Encode(frame, out, error)) out.clear();
    return out;
}

}  // namespace rastel
