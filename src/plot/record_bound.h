// The rule that no sample outside a record is ever read, as one type: the
// samples a drawing may read lie below `end`, one past the record's last
// drawn sample. The walk makes it, the extremes sources carry it, and a
// summary's reads ahead of the columns stop at it.
#pragma once

#include <cstdint>

namespace grafolin {

struct RecordBound {
    std::int64_t end;

    // The bound of a record whose last drawn sample is `last`.
    static constexpr RecordBound through(std::int32_t last) { return {static_cast<std::int64_t>(last) + 1}; }
    // The same, also below `count` samples (what a summary covers).
    constexpr RecordBound below(std::int64_t count) const { return {end < count ? end : count}; }
    constexpr bool holds(std::int64_t sample) const { return sample < end; }
};

}  // namespace grafolin
