// The benchmarks' data: one dense run of samples with noise and regular
// peaks that rise over the band's top, so that every drawing clips.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

inline constexpr std::int32_t kBandBottom = 0;
inline constexpr std::int32_t kBandTop = 10000;

inline std::vector<std::int32_t> benchSamples(std::int32_t count) {
    std::vector<std::int32_t> samples(static_cast<std::size_t>(count));
    std::uint32_t noise = 12345;
    for (std::int32_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        std::int32_t v = 5000 + static_cast<std::int32_t>(noise >> 22) - 512;  // +-512 of noise
        const std::int32_t phase = i % 97;  // a peak in every 97 samples: some columns pick it
        if (phase < 8) v += 1500 * phase;
        samples[static_cast<std::size_t>(i)] = v;
    }
    return samples;
}

inline std::vector<std::uint16_t> benchSamples16(const std::vector<std::int32_t>& samples) {
    return std::vector<std::uint16_t>(samples.begin(), samples.end());
}

}  // namespace bench
