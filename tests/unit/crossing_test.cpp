// The crossing as a pure function: for every change of band, what it emits
// for each sample type (32-bit samples cross on whole columns, 16-bit ones
// keep their fractions), worked out by hand on a band of 1000..1100 over
// rows 0..101, from column 10 to column 11.7 a column step of 1 apart.
#include <gtest/gtest.h>

#include "plot/thinned/band.h"
#include "plot/sample_kinds.h"

namespace grafolin {
namespace {

constexpr BandState kBelow = BandState::Below;
constexpr BandState kInside = BandState::Inside;
constexpr BandState kAbove = BandState::Above;

struct Expected {
    bool moves;
    double moveColumn;
    std::int32_t moveRow;
    double lineColumn;
    std::int32_t lineRow;
};

struct CrossingCase {
    const char* why;
    BandGeometry band;
    BandState from, to;
    std::int32_t q, p;  // the previous value, the current one
    Expected wide, narrow;
};

void expectEmission(const CrossingEmission& got, const Expected& want, const std::string& why) {
    EXPECT_EQ(got.moves, want.moves) << why;
    if (want.moves) {
        EXPECT_EQ(got.move.column, want.moveColumn) << why;
        EXPECT_EQ(got.move.row, want.moveRow) << why;
    }
    EXPECT_EQ(got.line.column, want.lineColumn) << why;
    EXPECT_EQ(got.line.row, want.lineRow) << why;
}

TEST(CrossEdges, EmitsWhatEveryChangeOfBandDrawsForBothSampleTypes) {
    const BandGeometry band{1100, 1000, 101, 1.0};
    const BandGeometry inverted{1000, 1100, 101, 1.0};
    const CrossingCase cases[] = {
        // The edges are met where the line from q to p crosses them: the
        // bottom at 10 + (1000 - q) / (p - q), the top at 10 + (1100 - q) / (p - q).
        {"below to inside", band, kBelow, kInside, 950, 1050, {true, 10, 0, 11, 50}, {true, 10.5, 0, 11.7, 50}},
        {"below to above", band, kBelow, kAbove, 950, 1150, {true, 10, 0, 10, 101}, {true, 10.25, 0, 10.75, 101}},
        {"inside to below", band, kInside, kBelow, 1050, 950, {false, 0, 0, 10, 0}, {false, 0, 0, 10.5, 0}},
        {"inside to above", band, kInside, kAbove, 1050, 1150, {false, 0, 0, 10, 101}, {false, 0, 0, 10.5, 101}},
        {"above to inside", band, kAbove, kInside, 1150, 1050, {true, 10, 101, 11, 50}, {true, 10.5, 101, 11.7, 50}},
        {"above to below", band, kAbove, kBelow, 1150, 950, {true, 10, 101, 10, 0}, {true, 10.25, 101, 10.75, 0}},
        // Equal values in different bands have no slope: both edges are met
        // at the previous column, not at a column a division by zero gives.
        {"equal values, below to above in an inverted band", inverted, kBelow, kAbove, 1050, 1050,
         {true, 10, 0, 10, 101}, {true, 10, 0, 10, 101}},
        {"equal values, above to below in an inverted band", inverted, kAbove, kBelow, 1050, 1050,
         {true, 10, 101, 10, 0}, {true, 10, 101, 10, 0}},
    };
    for (const CrossingCase& c : cases) {
        expectEmission(crossEdges<Int32Samples>(c.band, c.from, c.to, c.p, c.q, 10.0, 11.7, 1.0), c.wide,
                       std::string(c.why) + ", 32-bit");
        expectEmission(crossEdges<UInt16Samples>(c.band, c.from, c.to, c.p, c.q, 10.0, 11.7, 1.0), c.narrow,
                       std::string(c.why) + ", 16-bit");
    }
}

}  // namespace
}  // namespace grafolin
