// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace halvoro {

// The widest picture read: libpng's own default bound. Rows are decoded whole, so a read needs a
// few rows of at most this width (some 24 MB at 16 bits a channel) and the corner, whatever the
// picture's height.
inline constexpr int png_max_width_px = 1'000'000;

// The top-left part of the PNG file at `path` (bytes, as the system names the file), at most
// `corner` in size, unscaled, as 8-bit RGBA. Rows are decoded one at a time and none below the
// corner (an interlaced picture has to be read through its earlier passes first), so a picture
// far larger than the corner costs little memory and no more work than the corner needs.
// A null image when the path is no regular file, the file is no PNG, its data ends before the
// corner does (as when its header claims a size its data does not hold), or it is wider than
// png_max_width_px. Writes nothing, on any stream.
QImage read_png_corner(const QByteArray& path, QSize corner);

} // namespace halvoro
