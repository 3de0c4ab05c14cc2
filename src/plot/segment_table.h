// Reads the caller's segment table by its byte layout: a 32-bit count at 0,
// records of 24 bytes from offset 8. Fields are copied out byte-wise, so the
// table needs no particular alignment and no record beyond the first is ever
// reached through the header's one-element array.
#pragma once

#include <cstdint>
#include <cstring>

#include "grafolin.h"

namespace grafolin {

struct SegmentRecord {
    double step;
    std::int32_t firstIndex;
    std::int32_t lastIndex;
    std::int32_t startPos;
    std::int32_t endPos;
};

class SegmentTableView {
public:
    explicit SegmentTableView(const SegmentTable* table) : bytes_(reinterpret_cast<const unsigned char*>(table)) {}

    std::int32_t count() const { return read<std::int32_t>(offsetof(SegmentTable, count)); }

    SegmentRecord record(std::int32_t k) const {
        const std::size_t base = offsetof(SegmentTable, segments) + sizeof(TraceSegment) * static_cast<std::size_t>(k);
        return SegmentRecord{
            read<double>(base + offsetof(TraceSegment, step)),
            read<std::int32_t>(base + offsetof(TraceSegment, firstIndex)),
            read<std::int32_t>(base + offsetof(TraceSegment, lastIndex)),
            read<std::int32_t>(base + offsetof(TraceSegment, startPos)),
            read<std::int32_t>(base + offsetof(TraceSegment, endPos)),
        };
    }

private:
    template <typename T>
    T read(std::size_t offset) const {
        T value;
        std::memcpy(&value, bytes_ + offset, sizeof value);
        return value;
    }

    const unsigned char* bytes_;
};

}  // namespace grafolin
