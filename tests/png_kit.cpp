// SPDX-License-Identifier: GPL-3.0-or-later
#include "png_kit.h"

namespace halvoro::kit {

namespace {

constexpr quint32 crc_polynomial = 0xedb88320u; // CRC-32 as zlib and PNG use it, bits reversed
constexpr int bits_in_byte = 8;

} // namespace

QByteArray png_signature() {
    return QByteArray::fromHex("89504e470d0a1a0a");
}

QByteArray big_endian(quint32 value) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= bits_in_byte)
        bytes.append(static_cast<char>((value >> shift) & 0xffu));
    return bytes;
}

quint32 png_crc(QByteArrayView bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < bits_in_byte; ++bit)
            crc = (crc >> 1) ^ (crc_polynomial & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray png_chunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    return big_endian(static_cast<quint32>(data.size())) + typed + big_endian(png_crc(typed));
}

} // namespace halvoro::kit
