// A summary's memory for native tests: the C heap, which answers null when
// it has none.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace grafolin::test {

struct HeapMemory {
    void* allocate(std::size_t bytes) { return std::malloc(bytes); }
    void release(void* block) { std::free(block); }
};

}  // namespace grafolin::test
