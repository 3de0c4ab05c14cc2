// Runs of numbers as values: the extent of a run met a stretch at a time,
// and the union of whole runs' values in a fixed room of pieces, merged
// where they share a value. What a column holding a gap draws from (the
// rows of a value interval are an interval, the row rule being monotone,
// so the union's pieces set exactly its runs' rows) and what a summary
// keeps of an entry's runs.
#pragma once

#include <cstdint>

namespace grafolin {

// A run of numbers: its least and greatest value, and how many it holds.
template <typename Value>
struct RunExtent {
    Value least{}, greatest{};
    std::int64_t length = 0;

    // n (at least 1) numbers from low to high, after those taken so far.
    void take(Value low, Value high, std::int64_t n) {
        if (length == 0) {
            least = low;
            greatest = high;
        } else {
            least = low < least ? low : least;
            greatest = high > greatest ? high : greatest;
        }
        length += n;
    }
};

// The union of value intervals, at most K pieces, lowest first, each apart
// from the next (sharing no value).
template <typename Value, int K>
class ValueUnion {
public:
    // Adds least..greatest: the pieces it shares a value with merge into
    // it. False, with the union as it was, when it shares none and the
    // room is full.
    bool add(Value least, Value greatest) {
        int first = 0;
        while (first < count_ && greatest_[first] < least) ++first;
        int last = first;
        while (last < count_ && least_[last] <= greatest) {
            least = least_[last] < least ? least_[last] : least;
            greatest = greatest_[last] > greatest ? greatest_[last] : greatest;
            ++last;
        }
        const int merged = last - first;  // pieces the new one takes in
        if (merged == 0 && count_ == K) return false;
        if (merged == 0) {
            for (int k = count_; k > first; --k) least_[k] = least_[k - 1], greatest_[k] = greatest_[k - 1];
        } else {
            for (int k = last; k < count_; ++k) least_[k - merged + 1] = least_[k], greatest_[k - merged + 1] = greatest_[k];
        }
        count_ += 1 - merged;
        least_[first] = least;
        greatest_[first] = greatest;
        return true;
    }

    int count() const { return count_; }
    Value least(int k) const { return least_[k]; }
    Value greatest(int k) const { return greatest_[k]; }
    void clear() { count_ = 0; }

private:
    int count_ = 0;
    // One beyond the room, which no piece takes: the compiler cannot see
    // that count_ stays within K, so the shifts' bounds hold for K + 1.
    Value least_[K + 1] = {}, greatest_[K + 1] = {};
};

}  // namespace grafolin
