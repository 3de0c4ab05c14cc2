// Calls an entry point with raw 32-bit argument slots and measures the stack
// pointer across the call, which the compiler would otherwise hide: a stdcall
// callee must remove exactly its own arguments.
#pragma once

#include <cstdint>

namespace hosted {

struct ProbeResult {
    std::uint32_t eax;
    std::int32_t stackDrift;  // bytes the stack pointer moved; 0 when balanced
};

// slots[0] is the first argument; they are pushed right to left.
inline ProbeResult callWithSlots(const void* function, const std::uint32_t* slots, int count) {
    std::uint32_t eax;
    std::int32_t drift;
    int remaining = count;
    std::uint32_t savedEsp;
    asm volatile(
        "movl %%esp, %%edi\n\t"
        "1:\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "pushl -4(%%esi,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "call *%%ebx\n\t"
        "movl %%esp, %%edx\n\t"
        "subl %%edi, %%edx\n\t"
        "movl %%edi, %%esp\n\t"
        : "=a"(eax), "=d"(drift), "+c"(remaining), "=D"(savedEsp)
        : "S"(slots), "b"(function)
        : "memory", "cc");
    return {eax, drift};
}

}  // namespace hosted
