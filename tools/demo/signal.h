// The demo's embedded data: a deterministic, realistic signal (a drifting
// baseline with noise, peaks above it and dips below it) in three segments
// with different sample spacings and a gap between the first two.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "grafolin.h"

namespace demo {

struct Signal {
    std::vector<std::int32_t> samples;
    std::vector<std::uint16_t> samples16;  // the same values clamped to 0..65535
    std::vector<unsigned char> table;      // a SegmentTable of three records
    std::int32_t lastPos = 0;

    const SegmentTable* segments() const { return reinterpret_cast<const SegmentTable*>(table.data()); }
};

// A small deterministic generator for the noise.
class Noise {
public:
    double next() {  // uniform in -1..1
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    std::uint64_t state_ = 0x5EED;
};

inline Signal makeSignal(std::int32_t total) {
    Signal signal;
    signal.samples.resize(static_cast<std::size_t>(total));
    Noise noise;
    for (std::int32_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / total;
        double v = 12000 + 3000 * std::sin(t * 2 * 3.14159265358979 * 3) + 400 * noise.next();
        const std::int32_t peakPhase = i % 7919;  // a peak every 7919 samples
        if (peakPhase < 60) v += 16000 * (1 - std::abs(peakPhase - 30) / 30.0);
        const std::int32_t dipPhase = (i + 3000) % 12007;  // a dip every 12007
        if (dipPhase < 80) v -= 14500 * (1 - std::abs(dipPhase - 40) / 40.0);
        signal.samples[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(v);
    }
    for (std::int32_t v : signal.samples) {
        signal.samples16.push_back(static_cast<std::uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v));
    }

    // 45 % of the samples one position apart, a gap, 30 % half a position
    // apart, then 25 % two and a half apart. Odd counts keep every span whole.
    const std::int32_t countA = (total * 45 / 100) | 1;
    const std::int32_t countB = (total * 30 / 100) | 1;
    const std::int32_t countC = ((total - countA - countB) - 1) | 1;
    struct Run {
        std::int32_t count;
        double step;
        std::int32_t gapBefore;
    };
    const Run runs[] = {{countA, 1.0, 0}, {countB, 0.5, total / 20}, {countC, 2.5, 0}};
    signal.table.assign(GRAFOLIN_SEGMENT_TABLE_SIZE(3), 0);
    auto* table = reinterpret_cast<SegmentTable*>(signal.table.data());
    table->count = 3;
    std::int32_t index = 0;
    std::int32_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        pos += runs[k].gapBefore;
        TraceSegment& s = table->segments[k];
        s.step = runs[k].step;
        s.firstIndex = index;
        s.lastIndex = index + runs[k].count - 1;
        s.startPos = pos;
        s.endPos = pos + static_cast<std::int32_t>((runs[k].count - 1) * runs[k].step);
        index = s.lastIndex + 1;
        pos = s.endPos + 1;
    }
    signal.lastPos = table->segments[2].endPos;
    return signal;
}

// A quiet line in one segment, one position per sample, with one-sample
// spikes up and down at irregular places: what a thinning walk misses.
inline Signal makeSpikySignal(std::int32_t total) {
    Signal signal;
    Noise noise;
    for (std::int32_t i = 0; i < total; ++i) {
        double v = 12000 + 600 * noise.next();
        const double pick = noise.next();
        if (pick > 0.99996) v += 14000;
        if (pick < -0.99996) v -= 9000;
        signal.samples.push_back(static_cast<std::int32_t>(v));
        signal.samples16.push_back(static_cast<std::uint16_t>(v < 0 ? 0 : v));
    }
    signal.table.assign(GRAFOLIN_SEGMENT_TABLE_SIZE(1), 0);
    auto* table = reinterpret_cast<SegmentTable*>(signal.table.data());
    table->count = 1;
    table->segments[0] = TraceSegment{1.0, 0, total - 1, 0, total - 1};
    signal.lastPos = total - 1;
    return signal;
}

}  // namespace demo
