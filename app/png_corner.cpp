// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/png_corner.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace halvoro {

namespace {

constexpr int png_signature_bytes = 8;
constexpr int rgba_bytes = 4;
constexpr png_byte opaque_alpha = 0xff;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng's reader and its two info blocks, freed together.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    Reader() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // libpng leaves its failures by a long jump back to the setjmp of the running step; both
    // handlers keep it from printing anything on the way.
    [[noreturn]] static void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void on_warning(png_structp, png_const_charp) {}
};

struct Layout {
    png_uint_32 width;
    png_uint_32 height;
    bool interlaced;
};

// The long jumps land in the two functions below. Neither holds an object with a destructor
// that a jump could skip, and neither reads after a jump what it changed before.

// Reads the header and asks for every kind of pixel as 8-bit RGBA.
bool read_header(png_structp png, png_infop info, std::FILE* file, Layout* layout) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_sig_bytes(png, png_signature_bytes);
    png_set_user_limits(png, png_max_width_px, PNG_UINT_31_MAX);
    png_read_info(png, info);
    png_set_expand(png); // palette and grey below 8 bits to 8 bits, transparency to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, opaque_alpha, PNG_FILLER_AFTER); // only where there is no alpha
    png_read_update_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != rgba_bytes)
        return false;
    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    layout->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

// Decodes rows into `row` one at a time and copies what falls in the corner into `corner`.
// Without libpng's interlace handling an interlaced picture comes as its seven passes, each a
// smaller picture whose pixels this places itself: that needs one row of memory, not the rows of
// the whole corner at full width.
bool decode_corner(png_structp png, const Layout* layout, png_bytep row, QImage* corner) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int passes = layout->interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1;
    const auto corner_width = static_cast<png_uint_32>(corner->width());
    const auto corner_height = static_cast<png_uint_32>(corner->height());
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 rows =
            layout->interlaced ? PNG_PASS_ROWS(layout->height, pass) : layout->height;
        const png_uint_32 columns =
            layout->interlaced ? PNG_PASS_COLS(layout->width, pass) : layout->width;
        if (rows == 0 || columns == 0)
            continue; // libpng skips a pass without pixels too
        const bool last_pass = pass == passes - 1;
        for (png_uint_32 r = 0; r < rows; ++r) {
            const png_uint_32 y = layout->interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
            if (y >= corner_height && last_pass)
                return true; // nothing after this row reaches the corner
            png_read_row(png, row, nullptr);
            if (y >= corner_height)
                continue;
            uchar* line = corner->scanLine(static_cast<int>(y));
            for (png_uint_32 c = 0; c < columns; ++c) {
                const png_uint_32 x = layout->interlaced ? PNG_COL_FROM_PASS_COL(c, pass) : c;
                if (x >= corner_width)
                    break;
                std::copy_n(row + std::size_t{c} * rgba_bytes, rgba_bytes,
                            line + std::size_t{x} * rgba_bytes);
            }
        }
    }
    return true;
}

} // namespace

QImage read_png_corner(const QByteArray& path, QSize corner) {
    const File file(std::fopen(path.constData(), "rbe"));
    struct stat info {};
    if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    png_byte signature[png_signature_bytes];
    if (std::fread(signature, 1, png_signature_bytes, file.get()) != png_signature_bytes ||
        png_sig_cmp(signature, 0, png_signature_bytes) != 0)
        return {};

    const Reader reader;
    Layout layout{};
    if (!reader.info || !read_header(reader.png, reader.info, file.get(), &layout))
        return {};
    QImage image(static_cast<int>(std::min<qint64>(layout.width, corner.width())),
                 static_cast<int>(std::min<qint64>(layout.height, corner.height())),
                 QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    std::vector<png_byte> row(png_get_rowbytes(reader.png, reader.info));
    if (!decode_corner(reader.png, &layout, row.data(), &image))
        return {};
    return image;
}

} // namespace halvoro
