#include "metafile/placeable_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace grafolin {
namespace {

TEST(PlaceableHeader, UnitsPerInchRoundsTenInchesToNearest) {
    struct Case {
        std::int32_t tenInches;
        std::uint16_t inch;
    };
    const Case cases[] = {{960, 96}, {1004, 100}, {1005, 101}, {1200, 120}, {0, 0}, {-960, 65441}};  // -955 / 10 truncates to -95
    for (const Case& c : cases) EXPECT_EQ(unitsPerInch(c.tenInches), c.inch) << c.tenInches;
}

TEST(PlaceableHeader, BytesAreLittleEndianWithTheChecksumLast) {
    struct Case {
        const char* why;
        PlaceableBox box;
        std::uint16_t inch;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"box (0, 0, 1000, 500) at 96 per inch",
         {0, 0, 1000, 500},
         96,
         {0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe8, 0x03,
          0xf4, 0x01, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6d, 0x55}},
        // 70000 reaches the box as its low 16 bits, 4464 (0x1170); -5 as fb ff.
        {"box values kept as their low 16 bits",
         {static_cast<std::int16_t>(4464), -5, 0, 0},
         120,
         {0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x70, 0x11, 0xfb, 0xff, 0x00, 0x00,
          0x00, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe2, 0xb9}},
        // Every bit of the words in play, worked out by hand: the checksum
        // is the exclusive or of the ten words before it.
        {"extreme box and resolution",
         {-32768, 32767, 12345, -1},
         65535,
         {0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x00, 0x80, 0xff, 0x7f, 0x39, 0x30,
          0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xd7, 0x98}},
    };
    for (const Case& c : cases) {
        const auto header = placeableHeader(c.box, c.inch);
        EXPECT_EQ(std::vector<unsigned char>(header.begin(), header.end()), c.bytes) << c.why;
    }
}

}  // namespace
}  // namespace grafolin
