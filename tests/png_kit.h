// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// PNG files put together chunk by chunk, for pictures whose header says what a case needs.
#include <QByteArray>
#include <QByteArrayView>

namespace halvoro::kit {

// The 8 bytes every PNG file starts with.
QByteArray png_signature();
// `value` as the four bytes PNG stores it in, most significant first.
QByteArray big_endian(quint32 value);
// The CRC-32 that closes a chunk, over its type and data.
quint32 png_crc(QByteArrayView bytes);
// One chunk: length, type, data, CRC.
QByteArray png_chunk(const char* type, const QByteArray& data);

} // namespace halvoro::kit
