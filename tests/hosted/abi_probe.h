// Calls an entry point with raw argument slots, as a host's binding that
// got its declarations a little wrong would. On 32-bit x86 the slots are the
// 4-byte stack slots of a stdcall call, pushed right to left, and the stack
// pointer is measured across the call, which the compiler would otherwise
// hide: a stdcall callee must remove exactly its own arguments. On x64 they
// are the 8-byte registers and slots of the one calling convention, whose
// bits above an argument's own width may hold anything.
#pragma once

#include <cstdint>

namespace hosted {

using Slot = std::uintptr_t;

struct ProbeResult {
    std::uint32_t eax;        // the low 32 bits of the result
    std::int32_t stackDrift;  // bytes the stack pointer moved; 0 when balanced (always 0 on x64)
};

// A 32-bit argument whose slot holds `garbage` above it (only x64 slots
// have room above), and a 16-bit argument with `garbage` above its 16 bits.
inline Slot slot32(std::uint32_t value, std::uint32_t garbage) {
#if defined(_WIN64)
    return static_cast<Slot>(garbage) << 32 | value;
#else
    (void)garbage;
    return value;
#endif
}
inline Slot slot16(std::int16_t value, std::uint32_t garbage) {
#if defined(_WIN64)
    return (static_cast<Slot>(garbage) << 32 | static_cast<Slot>(garbage & 0xFFFF) << 16) |
           static_cast<std::uint16_t>(value);
#else
    return static_cast<Slot>(garbage & 0xFFFF) << 16 | static_cast<std::uint16_t>(value);
#endif
}
inline Slot pointerSlot(const void* p) { return reinterpret_cast<Slot>(p); }

// slots[0] is the first argument.
inline ProbeResult callWithSlots(const void* function, const Slot* slots, int count) {
#if defined(_WIN64)
    using S = Slot;
    const S* a = slots;
    S r = 0;
    switch (count) {
        case 0: r = reinterpret_cast<S (*)()>(function)(); break;
        case 2: r = reinterpret_cast<S (*)(S, S)>(function)(a[0], a[1]); break;
        case 6: r = reinterpret_cast<S (*)(S, S, S, S, S, S)>(function)(a[0], a[1], a[2], a[3], a[4], a[5]); break;
        case 11:
            r = reinterpret_cast<S (*)(S, S, S, S, S, S, S, S, S, S, S)>(function)(a[0], a[1], a[2], a[3], a[4], a[5],
                                                                                    a[6], a[7], a[8], a[9], a[10]);
            break;
        default: return {0xFFFFFFFFu, -1};
    }
    return {static_cast<std::uint32_t>(r), 0};
#else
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
#endif
}

}  // namespace hosted
