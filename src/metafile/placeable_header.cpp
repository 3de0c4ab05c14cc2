#include "metafile/placeable_header.h"

namespace grafolin {
namespace {

void put16(PlaceableHeaderBytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<unsigned char>(value & 0xFF);
    bytes[offset + 1] = static_cast<unsigned char>(value >> 8);
}

void put32(PlaceableHeaderBytes& bytes, std::size_t offset, std::uint32_t value) {
    put16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::uint16_t unitsPerInch(std::int32_t tenInchesInPixels) {
    // The sum wraps in 32 bits rather than overflow, whatever the screen
    // answers; integer division truncates toward zero, as the rounding rule
    // expects.
    const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(tenInchesInPixels) + 5u);
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(sum / 10));
}

PlaceableHeaderBytes placeableHeader(const PlaceableBox& box, std::uint16_t inch) {
    PlaceableHeaderBytes bytes{};
    put32(bytes, 0, kPlaceableKey);
    put16(bytes, 4, 0);  // Hmf: no handle in a file
    put16(bytes, 6, static_cast<std::uint16_t>(box.left));
    put16(bytes, 8, static_cast<std::uint16_t>(box.top));
    put16(bytes, 10, static_cast<std::uint16_t>(box.right));
    put16(bytes, 12, static_cast<std::uint16_t>(box.bottom));
    put16(bytes, 14, inch);
    put32(bytes, 16, 0);  // Reserved
    std::uint16_t checksum = 0;
    for (std::size_t offset = 0; offset < 20; offset += 2) {
        checksum ^= static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
    }
    put16(bytes, 20, checksum);
    return bytes;
}

}  // namespace grafolin
