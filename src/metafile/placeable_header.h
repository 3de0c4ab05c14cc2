// The 22-byte header that makes a Windows metafile a placeable one: a key,
// the bounding box, the metafile units per inch and a checksum. Pure
// functions; the bytes are laid out explicitly, little-endian, so no
// compiler's struct packing is involved.
#pragma once

#include <array>
#include <cstdint>

namespace grafolin {

inline constexpr std::size_t kPlaceableHeaderSize = 22;
inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

using PlaceableHeaderBytes = std::array<unsigned char, kPlaceableHeaderSize>;

struct PlaceableBox {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};

// Units per inch from the device x of the point (1000, 1000) in hundredths
// of an inch: ten inches in pixels, divided by ten and rounded to nearest.
std::uint16_t unitsPerInch(std::int32_t tenInchesInPixels);

// The header for a box and resolution, checksum included.
PlaceableHeaderBytes placeableHeader(const PlaceableBox& box, std::uint16_t inch);

}  // namespace grafolin
