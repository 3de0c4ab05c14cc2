// The rules of the peak-preserving walk for one device column, as pure
// functions: which of its samples a column keeps, and which the segment's
// last column keeps (where a column's samples end is columns.h's). Within one device column every
// line of the trace is vertical, so a few samples give the pixels of all.
#pragma once

#include <cstdint>
#include <optional>

#include "plot/extremes.h"

namespace grafolin {

// The samples a column keeps, in the order they are drawn: at most five,
// the column's first sample first.
struct KeptSamples {
    std::int32_t at[5];
    int count = 0;

    void add(std::int32_t index) { at[count++] = index; }
};

// Samples a..b (a < b) of a column that is not the segment's last: the
// first, the least and the greatest value at their first occurrences
// (offsets from a in e), in order, and the last. The value's extremes are
// the rows' extremes; which of the two comes first changes no pixel, as the
// line leaving the column's last point draws its own.
template <typename Value>
KeptSamples columnKept(std::int32_t a, std::int32_t b, const ExtremesOf<Value>& e) {
    KeptSamples kept;
    kept.add(a);
    if (e.least != e.greatest) {
        const auto leastAt = static_cast<std::int32_t>(a + static_cast<std::int64_t>(e.leastAt));
        const auto greatestAt = static_cast<std::int32_t>(a + static_cast<std::int64_t>(e.greatestAt));
        const std::int32_t j1 = leastAt < greatestAt ? leastAt : greatestAt;
        const std::int32_t j2 = leastAt < greatestAt ? greatestAt : leastAt;
        if (j1 != a && j1 != b) kept.add(j1);
        if (j2 != a && j2 != b) kept.add(j2);
    }
    kept.add(b);
    return kept;
}

// Whether a vertical line from row `from` to row `to` draws row `row`: GDI
// draws a line's first pixel and every pixel up to its last, never the last
// itself.
constexpr bool drawsRow(double from, double to, double row) {
    // Without branches: in a noisy column the direction of each line is
    // data, and a pass over a long column would pay for every guess.
    const bool up = (row >= from) & (row < to);
    const bool down = (row <= from) & (row > to);
    return (from != to) & (from < to ? up : down);
}

// The last column's samples in order: the first, the lowest and the highest
// row's first samples in order, the last; no sample twice.
inline KeptSamples lastColumnExtremes(std::int32_t a, std::int32_t lowest, std::int32_t highest, std::int32_t b) {
    KeptSamples kept;
    for (std::int32_t j : {a, lowest < highest ? lowest : highest, lowest < highest ? highest : lowest, b}) {
        if (kept.count == 0 || kept.at[kept.count - 1] != j) kept.add(j);
    }
    return kept;
}

// Where the trace ends on a row it left and no kept line draws that row:
// the sample that leaves it goes after the first kept sample on it.
template <typename RowOf>
void keepLeaving(KeptSamples& kept, double endRow, std::int32_t leaving, RowOf rowOf) {
    for (int k = 0; k + 1 < kept.count; ++k) {
        if (drawsRow(rowOf(kept.at[k]), rowOf(kept.at[k + 1]), endRow)) return;
    }
    for (int k = 0; k < kept.count; ++k) {
        if (rowOf(kept.at[k]) != endRow) continue;
        for (int m = kept.count; m > k + 1; --m) kept.at[m] = kept.at[m - 1];
        kept.at[k + 1] = leaving;
        ++kept.count;
        return;
    }
}

// Samples a..b (a < b, rowOf(a) and rowOf(b) finite) of the segment's last
// column, where no line leaves the last point: the first, the lowest and the
// highest row at their first occurrences in order, the last; and where the
// trace ends on a row it left earlier that none of those lines draw, the
// sample where it first leaves that row, after the first kept sample on it,
// so that the row's pixel is drawn. rowOf(j) is sample j's clamped device
// row; one pass over the column.
template <typename RowOf>
KeptSamples lastColumnKept(std::int32_t a, std::int32_t b, RowOf rowOf) {
    const double endRow = rowOf(b);
    std::int32_t lowest = a, highest = a;
    std::int64_t leaving = INT64_MIN;  // the first sample after one on endRow that is not (none yet)
    double lowRow = rowOf(a), highRow = lowRow, previous = lowRow;
    bool wholeDraws = false;
    // Chosen without branches, as the rows of a noisy column are data.
    for (std::int64_t next = static_cast<std::int64_t>(a) + 1; next <= b; ++next) {
        const auto j = static_cast<std::int32_t>(next);
        const double y = rowOf(j);
        const bool lower = y < lowRow, higher = y > highRow;
        lowRow = lower ? y : lowRow;
        lowest = lower ? j : lowest;
        highRow = higher ? y : highRow;
        highest = higher ? j : highest;
        const bool draws = drawsRow(previous, y, endRow);
        wholeDraws |= draws;
        leaving = (draws & (previous == endRow) & (leaving == INT64_MIN)) ? next : leaving;
        previous = y;
    }
    KeptSamples kept = lastColumnExtremes(a, lowest, highest, b);
    if (wholeDraws && leaving != INT64_MIN) keepLeaving(kept, endRow, static_cast<std::int32_t>(leaving), rowOf);
    return kept;
}

// The same samples as lastColumnKept, from extremes and first-where
// queries instead of a pass: for a long last column of a summarised record.
// e holds the extremes of a..b; rowOfValue must be monotone in the value
// (either way) and finite, as the clamped device row is wherever the scales
// are finite numbers; valueAt(j) is sample j's value; firstWhere(from, to,
// holds, mayHold) gives the first sample of from..to whose value holds,
// mayHold(least, greatest) telling whether a run of samples has one. A
// predicate on the row of a value is a threshold in the value, so a run has
// a value that meets it exactly when one of its two extremes does.
//
// Within one column the line between the lowest and the highest row draws
// every row strictly between them, so only a trace that ends on its lowest
// or its highest row can need the extra sample: the first that leaves that
// row after the trace first reaches it.
template <typename Value, typename RowOfValue, typename ValueAt, typename FirstWhere>
KeptSamples lastColumnKeptByQueries(std::int32_t a, std::int32_t b, const ExtremesOf<Value>& e, RowOfValue rowOfValue,
                                    ValueAt valueAt, FirstWhere firstWhere) {
    auto first = [&](std::int32_t from, auto rowHolds) {
        return firstWhere(
            from, b, [=](Value v) { return rowHolds(rowOfValue(v)); },
            [=](Value least, Value greatest) {
                return rowHolds(rowOfValue(least)) || rowHolds(rowOfValue(greatest));
            });
    };
    auto rowOf = [&](std::int32_t j) { return rowOfValue(valueAt(j)); };
    const double leastRow = rowOfValue(e.least), greatestRow = rowOfValue(e.greatest);
    const double lowRow = leastRow < greatestRow ? leastRow : greatestRow;
    const double highRow = leastRow < greatestRow ? greatestRow : leastRow;
    const std::int32_t lowest = *first(a, [=](double row) { return row <= lowRow; });
    const std::int32_t highest = *first(a, [=](double row) { return row >= highRow; });
    KeptSamples kept = lastColumnExtremes(a, lowest, highest, b);
    const double endRow = rowOf(b);
    if (lowRow == highRow || (endRow != lowRow && endRow != highRow)) return kept;
    // The trace ends on an extreme row: the lines that draw it are those
    // that leave it, and the first leaves it after the first sample on it.
    const bool onLowest = endRow == lowRow;
    const std::int32_t reached = onLowest ? lowest : highest;
    if (reached >= b) return kept;
    const std::optional<std::int32_t> leaving =
        onLowest ? first(reached + 1, [=](double row) { return row > endRow; })
                 : first(reached + 1, [=](double row) { return row < endRow; });
    if (leaving) keepLeaving(kept, endRow, *leaving, rowOf);
    return kept;
}

}  // namespace grafolin
