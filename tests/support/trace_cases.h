// Drawing cases shared by the native build and the hosted tests: the same
// table is drawn by the native core into a recording device and by the DLL
// into an enhanced metafile, and the two call sequences must be identical.
// Generated cases use integer arithmetic only, so both builds produce the
// very same inputs.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grafolin.h"
#include "plot/segment_table.h"
#include "plot/settings.h"
#include "plot/trace_request.h"

namespace grafolin::test {

struct TraceCase {
    std::string name;
    PlotSettings settings;
    TraceRequest request;
    std::vector<std::int32_t> samples;
    std::vector<SegmentRecord> segments;
    std::int32_t count;  // the table's count field, normally segments.size()
    // The samples for the 16-bit entry point; empty when the case is drawn
    // with 32-bit samples only.
    std::vector<std::uint16_t> samples16 = {};
};

// A case's samples as signed 16-bit ones, clamped to their range.
inline std::vector<std::int16_t> signed16Of(const std::vector<std::int32_t>& samples) {
    std::vector<std::int16_t> out;
    out.reserve(samples.size());
    for (const std::int32_t v : samples) out.push_back(static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v));
    return out;
}

// Whether every difference the 32-bit rules form of a case's samples and
// band limits fits 32 bits: there the double rules give the same calls.
inline bool differencesFit(const TraceCase& c) {
    std::int64_t low = c.request.valueTop < c.request.valueBottom ? c.request.valueTop : c.request.valueBottom;
    std::int64_t high = c.request.valueTop < c.request.valueBottom ? c.request.valueBottom : c.request.valueTop;
    for (const std::int32_t v : c.samples) {
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    return high - low <= INT32_MAX;
}

// The segment table in the byte layout hosts pass.
inline std::vector<unsigned char> segmentTableBytes(const std::vector<SegmentRecord>& segments, std::int32_t count) {
    std::vector<unsigned char> bytes(GRAFOLIN_SEGMENT_TABLE_SIZE(segments.size()), 0);
    std::memcpy(bytes.data(), &count, 4);
    for (std::size_t k = 0; k < segments.size(); ++k) {
        unsigned char* record = bytes.data() + 8 + 24 * k;
        std::memcpy(record + 0, &segments[k].step, 8);
        std::memcpy(record + 8, &segments[k].firstIndex, 4);
        std::memcpy(record + 12, &segments[k].lastIndex, 4);
        std::memcpy(record + 16, &segments[k].startPos, 4);
        std::memcpy(record + 20, &segments[k].endPos, 4);
    }
    return bytes;
}

// A segment table in that layout, kept alive for as long as it is used.
class CaseTable {
public:
    explicit CaseTable(const TraceCase& c) : CaseTable(c.segments, c.count) {}
    CaseTable(const std::vector<SegmentRecord>& segments, std::int32_t count)
        : bytes_(segmentTableBytes(segments, count)) {}
    const SegmentTable* get() const { return reinterpret_cast<const SegmentTable*>(bytes_.data()); }

private:
    std::vector<unsigned char> bytes_;
};

// A small deterministic generator (splitmix64).
class CaseRandom {
public:
    explicit CaseRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in lo..hi, both included.
    std::int32_t between(std::int32_t lo, std::int32_t hi) {
        const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
        return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(next() % span));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    std::uint64_t state_;
};

inline constexpr PlotSettings kDefaults = kInitialPlotSettings;

// Direct mode, band 0..100 on a 101-row plot, unit step: the band examples.
inline TraceCase bandCase(std::string name, std::vector<std::int32_t> samples) {
    const auto last = static_cast<std::int32_t>(samples.size()) - 1;
    return {std::move(name), kDefaults, {0, 100, 100, 0, 101, 101, 0, kDirectScaleMode}, std::move(samples),
            {{1.0, 0, last, 0, last}}, 1};
}

// The same with 16-bit samples and a band of the caller's choosing.
inline TraceCase bandCase16(std::string name, std::int32_t valueBottom, std::vector<std::uint16_t> samples) {
    const auto last = static_cast<std::int32_t>(samples.size()) - 1;
    return {std::move(name), kDefaults, {0, 100, valueBottom + 100, valueBottom, 101, 101, 0, kDirectScaleMode},
            {}, {{1.0, 0, last, 0, last}}, 1, std::move(samples)};
}

inline std::vector<TraceCase> handPicked16Cases() {
    return {
        bandCase16("16-bit excursion above, fractional crossings", 0, {50, 150, 50}),
        bandCase16("16-bit 0 stands for a negative bottom", -10, {40, 0, 40}),
        bandCase16("16-bit 0 under a positive bottom is below", 5, {40, 0, 40}),
        bandCase16("16-bit first 0 is below, bottom 0", 0, {0, 40}),
        bandCase16("16-bit first 0 is below, crossing from the raw 0", -10, {0, 40}),
        bandCase16("16-bit two zeros on a bottom of 0", 0, {0, 0, 0, 30, 0}),
        bandCase16("16-bit 65535 is above, never -1", 0, {50, 65535, 50, 65535}),
        bandCase16("16-bit zeros around a negative bottom", -50, {0, 0, 70, 0, 65535, 0}),
    };
}

inline std::vector<TraceCase> handPickedCases() {
    std::vector<TraceCase> cases = {
        bandCase("inside", {10, 20, 30}),
        bandCase("excursion above and back", {50, 150, 50}),
        bandCase("all above", {150, 160, 170}),
        bandCase("jumps across the whole band", {150, -50, 150}),
        bandCase("from below into the band", {-20, 40}),
        bandCase("values on the limits", {100, 101, 100, 0, -1, 0}),
        bandCase("extreme values", {INT_MIN, INT_MAX, INT_MIN, 50, INT_MAX}),
    };
    std::vector<std::int32_t> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int32_t>((i * 37) % 1200) - 100;

    cases.push_back({"layout mode, default grid", kDefaults, {0, 4999, 1000, 0, 1001, 401, 0, 0}, ramp,
                     {{1.0, 0, 4999, 0, 4999}}, 1});
    cases.push_back({"layout mode, 640 x 480 grid", {640, 480, 0, 0}, {0, 4999, 1000, 0, 800, 600, 0, 2}, ramp,
                     {{1.0, 0, 4999, 0, 4999}}, 1});
    cases.push_back({"mirrored with offset", {kDefaults.resoX, kDefaults.resoY, 7, -3}, {0, 4999, 1000, 0, 500, 300, 1, kDirectScaleMode},
                     ramp, {{1.0, 0, 4999, 0, 4999}}, 1});
    cases.push_back({"sparse steps, segments reaching past both view edges", {kDefaults.resoX, kDefaults.resoY, -10, 5},
                     {100, 200, 900, 100, 640, 200, 0, kDirectScaleMode}, ramp,
                     {{10.0, 0, 30, 75, 375}, {7.5, 40, 80, 120, 420}}, 2});
    cases.push_back({"dense fractional step with a gap", kDefaults, {0, 1000, 800, 200, 300, 200, 0, kDirectScaleMode},
                     ramp, {{0.37, 0, 1000, 0, 370}, {0.37, 2000, 4000, 500, 1240}}, 2});
    cases.push_back({"segment ending exactly at viewStart", kDefaults, {100, 200, 1000, 0, 101, 101, 0, 1}, ramp,
                     {{1.0, 0, 100, 0, 100}, {1.0, 0, 99, 0, 99}}, 2});
    cases.push_back({"negative count", kDefaults, {0, 100, 100, 0, 101, 101, 0, 1}, ramp, {{1.0, 0, 10, 0, 10}}, -1});
    cases.push_back({"inverted band", kDefaults, {0, 10, 0, 100, 101, 101, 0, 1}, {50, 50, 50, 120, -3, 50}, 
                     {{1.0, 0, 5, 0, 5}}, 1});
    return cases;
}

// Many varied drawings: dense and sparse, both modes, mirrored, offset, with
// bands that clip and the odd inverted one.
inline std::vector<TraceCase> generatedCases(int howMany) {
    CaseRandom random(20261223);
    std::vector<TraceCase> cases;
    for (int n = 0; n < howMany; ++n) {
        TraceCase c;
        c.name = "generated " + std::to_string(n);
        const bool direct = random.chance(50);
        c.settings = {random.chance(20) ? 501 : random.between(2, 1500), random.chance(20) ? 201 : random.between(2, 900),
                      random.between(-50, 50), random.between(-50, 50)};
        const std::int32_t viewStart = random.between(-20000, 20000);
        const std::int32_t viewEnd = viewStart + random.between(1, 30000);
        const std::int32_t valueBottom = random.chance(10) ? 0 : random.between(-5000, 5000);
        const std::int32_t valueTop = random.chance(5) ? valueBottom - random.between(1, 300)
                                                       : valueBottom + random.between(1, 8000);
        c.request = {viewStart,
                     viewEnd,
                     valueTop,
                     valueBottom,
                     static_cast<std::int16_t>(random.between(2, 1600)),
                     static_cast<std::int16_t>(random.between(2, 900)),
                     static_cast<std::int16_t>(random.chance(30) ? 1 : 0),
                     static_cast<std::int16_t>(direct ? kDirectScaleMode : random.between(-2, 3) == 1 ? 0 : 2)};

        // Samples: a noisy baseline with peaks that leave the band.
        const std::int32_t centre = valueBottom / 2 + valueTop / 2;
        const std::int32_t spread = valueTop > valueBottom ? (valueTop - valueBottom) : 1000;
        std::int32_t value = centre;
        const std::int32_t total = random.between(1, 6000);
        for (std::int32_t i = 0; i < total; ++i) {
            value += random.between(-spread / 20 - 1, spread / 20 + 1);
            if (value > centre + spread || value < centre - spread) value = centre;
            c.samples.push_back(random.chance(3) ? value + random.between(-2 * spread, 2 * spread) : value);
        }

        // Segments over disjoint runs of the samples; the last position of
        // each lies within a step of the true one, as with real data.
        const std::int32_t segmentCount = random.between(1, 4);
        std::int32_t index = 0;
        std::int32_t position = viewStart - random.between(0, 3000);
        for (std::int32_t s = 0; s < segmentCount && index < total; ++s) {
            const std::int32_t length = random.between(1, total - index);
            const std::int32_t num = random.between(1, 3000);
            const std::int32_t den = random.between(1, 300);
            const double step = static_cast<double>(num) / static_cast<double>(den);
            const std::int64_t span = static_cast<std::int64_t>(length - 1) * num / den;
            c.segments.push_back({step, index, index + length - 1, position, position + static_cast<std::int32_t>(span)});
            index += length;
            position += static_cast<std::int32_t>(span) + random.between(1, 2000);
        }
        c.count = static_cast<std::int32_t>(c.segments.size());

        // The same trace as 16-bit samples, with zeros and full-scale values
        // mixed in.
        for (std::int32_t v : c.samples) {
            const std::int32_t clamped = v < 0 ? 0 : v > 65535 ? 65535 : v;
            c.samples16.push_back(static_cast<std::uint16_t>(random.chance(4) ? 0 : random.chance(1) ? 65535 : clamped));
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

inline std::vector<TraceCase> crossBuildCases() {
    std::vector<TraceCase> cases = handPickedCases();
    for (TraceCase& c : handPicked16Cases()) cases.push_back(std::move(c));
    for (TraceCase& c : generatedCases(400)) cases.push_back(std::move(c));
    return cases;
}

}  // namespace grafolin::test
