// The sample kinds, one row each: what a stored sample is, the value every
// rule works on (a 32-bit integer, or a double for floating-point samples)
// and how a sample becomes it, whether the kind has gaps, the rules the
// band logic reads, and the kind's number in the interface. Adding a kind
// is its row here, its lane type in the scans, its export rows and its test
// rows.
//   Sample                      the stored type
//   Value                       what a sample stands for
//   widen                       the value rule: how a stored sample becomes its value
//   kHasGaps                    whether a sample may be a gap (not a number)
//   row                         the peak mode's row rule (exactRow for the kind's values)
//   isBelowAtStart              a first sample that counts as Below whatever the band
//   standIn                     what a current sample stands for in the band logic
//   kWholeColumnCrossings       crossing columns truncated to whole grid columns
//   kWholeColumnAfterExcursion  an Inside point right after an excursion drawn
//                               at its column truncated, not at its own column
//   kKind                       the kind's number (GRAFOLIN_INT32 ..), where a
//                               type is not at hand (a summary behind its handle)
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "grafolin.h"
#include "plot/arith.h"

namespace grafolin {

// Every sample kind, by its number in the interface; None for no summary
// at all, and for any number that names no kind.
enum class SampleKind : std::uint8_t {
    None = 0,
    Int32 = GRAFOLIN_INT32,
    UInt16 = GRAFOLIN_UINT16,
    Int16 = GRAFOLIN_INT16,
    Float32 = GRAFOLIN_FLOAT,
    Float64 = GRAFOLIN_DOUBLE,
};

// Whether a value is a gap: never for integers.
template <typename Value>
constexpr bool isGap(Value v) {
    if constexpr (std::is_floating_point_v<Value>) {
        return v != v;
    } else {
        return false;
    }
}

template <typename T>
concept SampleTraits = requires(typename T::Sample stored, typename T::Value value) {
    { T::widen(stored) } -> std::same_as<typename T::Value>;
    { T::kHasGaps } -> std::convertible_to<bool>;
    { T::row(value, value, 1.0, 1.0) } -> std::same_as<double>;
    { T::isBelowAtStart(value) } -> std::same_as<bool>;
    { T::standIn(value, value) } -> std::same_as<typename T::Value>;
    { T::kWholeColumnCrossings } -> std::convertible_to<bool>;
    { T::kWholeColumnAfterExcursion } -> std::convertible_to<bool>;
    { T::kKind } -> std::convertible_to<SampleKind>;
};

// The rules of a kind of whole numbers: DrawGraph's, on 32-bit values.
template <typename S, SampleKind K>
struct WholeNumberKind {
    using Sample = S;
    using Value = std::int32_t;
    static constexpr SampleKind kKind = K;
    static constexpr bool kHasGaps = false;
    static constexpr Value widen(Sample s) { return static_cast<Value>(s); }  // an unsigned 65535 is never -1
    static double row(Value v, Value valueBottom, double rowsPerValue, double) {
        return exactRow(v, valueBottom, rowsPerValue);
    }
    static constexpr bool isBelowAtStart(Value) { return false; }
    static constexpr Value standIn(Value value, Value) { return value; }
    static constexpr bool kWholeColumnCrossings = true;
    static constexpr bool kWholeColumnAfterExcursion = true;
};

// The rules of a floating-point kind: DrawGraph's rules on doubles, an
// infinity drawn as its own type's greatest or least finite value (so its
// line runs off the band's edge, cut like any far point), not a number a
// gap.
template <typename S, SampleKind K>
struct FloatingPointKind {
    using Sample = S;
    using Value = double;
    static constexpr SampleKind kKind = K;
    static constexpr bool kHasGaps = true;
    static constexpr Value widen(Sample s) {
        constexpr Value kMax = std::numeric_limits<Sample>::max();
        return s > kMax ? kMax : s < -kMax ? -kMax : s;
    }
    static double row(Value v, Value valueBottom, double rowsPerValue, double valueScale) {
        return exactRow(v, valueBottom, rowsPerValue, valueScale);
    }
    static constexpr bool isBelowAtStart(Value) { return false; }
    static constexpr Value standIn(Value value, Value) { return value; }
    static constexpr bool kWholeColumnCrossings = true;
    static constexpr bool kWholeColumnAfterExcursion = true;
};

struct Int32Samples : WholeNumberKind<std::int32_t, SampleKind::Int32> {};

// Unsigned 16-bit samples, where 0 is set apart: a first 0 is Below whatever
// the band, and a later 0 stands for a negative valueBottom. The previous
// sample read back for a crossing is used as stored, 0 included. Crossings
// and the point after an excursion keep their fractional columns.
struct UInt16Samples : WholeNumberKind<std::uint16_t, SampleKind::UInt16> {
    static constexpr bool isBelowAtStart(Value value) { return value == 0; }
    static constexpr Value standIn(Value value, Value valueBottom) {
        return value == 0 && valueBottom < 0 ? valueBottom : value;
    }
    static constexpr bool kWholeColumnCrossings = false;
    static constexpr bool kWholeColumnAfterExcursion = false;
};

// Signed 16-bit samples: exactly 32-bit samples of the same values.
struct Int16Samples : WholeNumberKind<std::int16_t, SampleKind::Int16> {};

struct Float32Samples : FloatingPointKind<float, SampleKind::Float32> {};
struct Float64Samples : FloatingPointKind<double, SampleKind::Float64> {};

static_assert(SampleTraits<Int32Samples> && SampleTraits<UInt16Samples> && SampleTraits<Int16Samples> &&
              SampleTraits<Float32Samples> && SampleTraits<Float64Samples>);

// The kind of a stored type (each kind stores a type of its own).
template <typename Sample>
struct KindOfSample;
template <> struct KindOfSample<std::int32_t> { using Traits = Int32Samples; };
template <> struct KindOfSample<std::uint16_t> { using Traits = UInt16Samples; };
template <> struct KindOfSample<std::int16_t> { using Traits = Int16Samples; };
template <> struct KindOfSample<float> { using Traits = Float32Samples; };
template <> struct KindOfSample<double> { using Traits = Float64Samples; };

template <typename Sample>
using TraitsOf = typename KindOfSample<Sample>::Traits;

// What a stored sample stands for, by the value rule of its kind.
template <typename Sample>
using ValueOf = typename TraitsOf<Sample>::Value;
template <typename Sample>
constexpr ValueOf<Sample> valueOf(Sample s) {
    return TraitsOf<Sample>::widen(s);
}
template <typename Sample>
inline constexpr bool kHasGaps = TraitsOf<Sample>::kHasGaps;

// Every kind's stored type, in the kinds' order: what a table with a row
// per kind is made from (the scan kernels').
template <template <typename...> class Table>
using WithEverySampleType = Table<std::int32_t, std::uint16_t, std::int16_t, float, double>;

// Calls f(Traits{}) with the traits of a kind named at run time, by its
// number in the interface or its SampleKind; false for one that names no
// kind. The one place a kind's number turns back into its type. f is taken
// by reference: taken by value, the x64 module's view query cost a third
// more a call.
template <typename F>
bool withTraitsOf(SampleKind kind, F&& f) {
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
template <typename F>
bool withTraitsOf(std::int32_t kindNumber, F&& f) {
    return kindNumber >= GRAFOLIN_INT32 && kindNumber <= GRAFOLIN_DOUBLE &&
           withTraitsOf(static_cast<SampleKind>(kindNumber), f);
}

}  // namespace grafolin
