// The rules in which the sample types differ, read by the one band-logic
// algorithm in band.h:
//   Value                       what a sample stands for: a 32-bit integer,
//                               or a double for floating-point samples
//   widen                       how a stored sample becomes its value
//   isBelowAtStart              a first sample that counts as Below whatever the band
//   standIn                     what a current sample stands for in the band logic
//   kWholeColumnCrossings       crossing columns truncated to whole grid columns
//   kWholeColumnAfterExcursion  an Inside point right after an excursion drawn
//                               at its column truncated, not at its own column
//   kKind                       the kind's name where a type is not at hand (a
//                               summary behind its handle)
#pragma once

#include <concepts>
#include <cstdint>

#include "plot/scan/sample_extremes.h"

namespace grafolin {

// Every sample kind, by name; None for no summary at all.
enum class SampleKind : std::uint8_t { None, Int32, UInt16, Int16, Float32, Float64 };

template <typename T>
concept SampleTraits = requires(typename T::Sample stored, typename T::Value value) {
    { T::widen(stored) } -> std::same_as<typename T::Value>;
    { T::isBelowAtStart(value) } -> std::same_as<bool>;
    { T::standIn(value, value) } -> std::same_as<typename T::Value>;
    { T::kWholeColumnCrossings } -> std::convertible_to<bool>;
    { T::kWholeColumnAfterExcursion } -> std::convertible_to<bool>;
    { T::kKind } -> std::convertible_to<SampleKind>;
};

struct Int32Samples {
    using Sample = std::int32_t;
    using Value = std::int32_t;
    static constexpr std::int32_t widen(Sample s) { return s; }
    static constexpr bool isBelowAtStart(std::int32_t) { return false; }
    static constexpr std::int32_t standIn(std::int32_t value, std::int32_t) { return value; }
    static constexpr bool kWholeColumnCrossings = true;
    static constexpr bool kWholeColumnAfterExcursion = true;
    static constexpr SampleKind kKind = SampleKind::Int32;
};

// Unsigned 16-bit samples, where 0 is set apart: a first 0 is Below whatever
// the band, and a later 0 stands for a negative valueBottom. The previous
// sample read back for a crossing is used as stored, 0 included. Crossings
// and the point after an excursion keep their fractional columns.
struct UInt16Samples {
    using Sample = std::uint16_t;
    using Value = std::int32_t;
    static constexpr std::int32_t widen(Sample s) { return static_cast<std::int32_t>(s); }  // 65535 is never -1
    static constexpr bool isBelowAtStart(std::int32_t value) { return value == 0; }
    static constexpr std::int32_t standIn(std::int32_t value, std::int32_t valueBottom) {
        return value == 0 && valueBottom < 0 ? valueBottom : value;
    }
    static constexpr bool kWholeColumnCrossings = false;
    static constexpr bool kWholeColumnAfterExcursion = false;
    static constexpr SampleKind kKind = SampleKind::UInt16;
};

// Signed 16-bit samples: exactly 32-bit samples of the same values.
struct Int16Samples : Int32Samples {
    using Sample = std::int16_t;
    static constexpr std::int32_t widen(Sample s) { return s; }
    static constexpr SampleKind kKind = SampleKind::Int16;
};

// Floating-point samples: DrawGraph's rules on doubles, an infinity drawn
// as its type's greatest or least finite value, not a number a gap (see
// sample_extremes.h).
struct Float64Samples {
    using Sample = double;
    using Value = double;
    static constexpr Value widen(Sample s) { return SampleValue<Sample>::of(s); }
    static constexpr bool isBelowAtStart(Value) { return false; }
    static constexpr Value standIn(Value value, Value) { return value; }
    static constexpr bool kWholeColumnCrossings = true;
    static constexpr bool kWholeColumnAfterExcursion = true;
    static constexpr SampleKind kKind = SampleKind::Float64;
};
struct Float32Samples : Float64Samples {
    using Sample = float;
    static constexpr Value widen(Sample s) { return SampleValue<Sample>::of(s); }
    static constexpr SampleKind kKind = SampleKind::Float32;
};

// Calls f(Traits{}) with the traits of a kind named at run time; false for
// None. The one place a kind's name turns back into its type.
template <typename F>
bool withTraitsOf(SampleKind kind, F f) {
    switch (kind) {
        case SampleKind::Int32: f(Int32Samples{}); return true;
        case SampleKind::UInt16: f(UInt16Samples{}); return true;
        case SampleKind::Int16: f(Int16Samples{}); return true;
        case SampleKind::Float32: f(Float32Samples{}); return true;
        case SampleKind::Float64: f(Float64Samples{}); return true;
        case SampleKind::None: break;
    }
    return false;
}

static_assert(SampleTraits<Int32Samples> && SampleTraits<UInt16Samples> && SampleTraits<Int16Samples> &&
              SampleTraits<Float32Samples> && SampleTraits<Float64Samples>);

}  // namespace grafolin
