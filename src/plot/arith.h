// The arithmetic every drawing call is built from. Points must come out bit
// for bit the same on every build, so each rule lives here once: how a double
// becomes a 32-bit integer, how 32-bit differences wrap, and the rounding
// biases, which are always added explicitly rather than left to a rounding
// mode.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace grafolin {

// Rounding a double to device units, to rows and to sample indices.
inline constexpr double kDeviceRoundingBias = 0.5;
inline constexpr double kRowRoundingBias = 0.49;
// Picks the next sample once a fractional position is 0.499 past an index.
inline constexpr double kSampleRoundingBias = 0.501;

// 32-bit sums and differences wrap around instead of overflowing: callers may
// pass any positions, values and offsets, and signed overflow would be
// undefined behaviour.
constexpr std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The wrapped 32-bit difference a - b as a double, the form every divisor and
// interpolation distance takes before it meets floating point.
constexpr double differenceAsDouble(std::int32_t a, std::int32_t b) {
    return static_cast<double>(wrapSub(a, b));
}

// Truncation toward zero to 32 bits. A value whose truncation fits in a
// signed 64-bit integer keeps the low 32 bits of that integer; a value that
// is not a number, an infinity or of magnitude 2^63 or more gives 0. Every
// conversion below is in range, so none is undefined.
constexpr std::int32_t truncToInt32Exact(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) {
        return static_cast<std::int32_t>(value);
    }
    if (value > -9223372036854775808.0 && value < 9223372036854775808.0) {
        const auto wide = static_cast<std::int64_t>(value);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
    }
    return 0;
}

// The same, at the cost of one instruction where the value fits: SSE2's
// truncating conversion is exact in range and answers INT32_MIN for
// anything out of it, so only INT32_MIN needs the full rule. Every point
// goes through here three times.
inline std::int32_t truncToInt32(double value) {
#if defined(__SSE2__)
    const std::int32_t fast = _mm_cvttsd_si32(_mm_set_sd(value));
    if (fast != INT32_MIN) return fast;
#endif
    return truncToInt32Exact(value);
}

// Truncation toward zero kept as a double, without the 32-bit wrap: for
// coordinates that may lie far beyond the device, which must stay far. One
// conversion where the value fits in 32 bits (a -0 becoming +0 there
// changes no point: it is only ever scaled and offset by a bias).
inline double truncTowardZero(double value) {
    if (value > -2147483648.0 && value < 2147483648.0) return static_cast<double>(static_cast<std::int32_t>(value));
    return std::trunc(value);
}

// The row of a value, by two rules that differ on purpose; neither may be
// made the other.
//
// The thinning mode's band works on 32-bit differences throughout, as its
// crossings do: v - valueBottom wraps in 32 bits before it meets floating
// point, and the row is truncated to 32 bits.
inline std::int32_t wrappedRow(std::int32_t value, std::int32_t valueBottom, double rowsPerValue) {
    return truncToInt32(differenceAsDouble(value, valueBottom) * rowsPerValue + kRowRoundingBias);
}

// The peak mode draws the exact picture of every sample: v - valueBottom is
// formed exactly in double and the row is not wrapped, so a value far
// outside the band stays far outside it, where the far-point rule cuts it.
inline double exactRow(std::int32_t value, std::int32_t valueBottom, double rowsPerValue) {
    return truncTowardZero((static_cast<double>(value) - static_cast<double>(valueBottom)) * rowsPerValue +
                           kRowRoundingBias);
}

// The same rules with the scale a band of doubles forms its differences by
// (see valueSpan), which 32-bit values never need: one call for every kind.
inline std::int32_t wrappedRow(std::int32_t value, std::int32_t valueBottom, double rowsPerValue, double) {
    return wrappedRow(value, valueBottom, rowsPerValue);
}

// The same two rules for values that are doubles (floating-point samples),
// with differences formed in double, never wrapped. valueScale is 1, or
// 0.5 for a band whose span overflows a double (its rowsPerValue then
// counts rows per two values): halving is exact, so a scale of 1 gives
// exactly the 32-bit rules' rows wherever their differences fit 32 bits.
inline double scaledDifference(double value, double valueBottom, double valueScale) {
    return value * valueScale - valueBottom * valueScale;
}
inline std::int32_t wrappedRow(double value, double valueBottom, double rowsPerValue, double valueScale) {
    return truncToInt32(scaledDifference(value, valueBottom, valueScale) * rowsPerValue + kRowRoundingBias);
}

// A row beyond 2^62 is taken as 2^62 (or -2^62): so far beyond any reach
// that its line leaves the same pixels, and every coordinate worked out from
// it stays a finite number. A row that is not a number, or infinite from
// an infinite rowsPerValue (a band of no height), stays as it is: left out,
// as the 32-bit rule leaves it out.
inline constexpr double kFarRow = 4611686018427387904.0;  // 2^62
inline double exactRow(double value, double valueBottom, double rowsPerValue, double valueScale) {
    // A difference that overflows is formed from the halves, and the row
    // doubled back (exact): far values keep their true rows, up to 2^62.
    const double difference = scaledDifference(value, valueBottom, valueScale);
    double row = std::isinf(difference) ? scaledDifference(value, valueBottom, valueScale * 0.5) * rowsPerValue * 2.0
                                        : difference * rowsPerValue;
    row += kRowRoundingBias;
    if (std::isfinite(rowsPerValue)) row = row > kFarRow ? kFarRow : row < -kFarRow ? -kFarRow : row;
    return truncTowardZero(row);
}

// The span of a band of doubles, and the scale its differences take: the
// difference itself, or the difference of the halves where it overflows.
struct ValueSpan {
    double span;
    double valueScale;
};
inline ValueSpan valueSpan(double valueTop, double valueBottom) {
    const double span = valueTop - valueBottom;
    if (std::isinf(span) && std::isfinite(valueTop) && std::isfinite(valueBottom)) {
        return {valueTop * 0.5 - valueBottom * 0.5, 0.5};
    }
    return {span, 1.0};
}
inline ValueSpan valueSpan(std::int32_t valueTop, std::int32_t valueBottom) {
    return {differenceAsDouble(valueTop, valueBottom), 1.0};
}

// Truncation toward zero for a count of samples that is added to an index:
// not reduced to 32 bits, so that an index sum near either end of the 32-bit
// range is worked out whole and limited only once it is known to fit. Counts
// beyond 2^40 (far more than any index range) are held at 2^40; not a number
// gives 0.
constexpr std::int64_t truncToIndexCount(double value) {
    constexpr double kLimit = 1099511627776.0;  // 2^40
    if (value > -kLimit && value < kLimit) return static_cast<std::int64_t>(value);
    if (value >= kLimit) return static_cast<std::int64_t>(kLimit);
    if (value <= -kLimit) return -static_cast<std::int64_t>(kLimit);
    return 0;
}

// The low 16 bits of a 32-bit value read as a signed 16-bit value.
constexpr std::int16_t low16(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace grafolin
