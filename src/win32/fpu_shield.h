// Hosts run with floating-point state of their own: some unmask exceptions
// (a NaN step or a zero divisor would then raise one inside the drawing
// call and bring the host down), some choose another rounding mode or flush
// denormals (and the points would no longer be exact). For the length of a
// call the shield puts SSE, where all of the library's arithmetic runs, into
// its default state (every exception masked, round to nearest, no flushing),
// masks the x87 unit's exceptions and leaves its precision and rounding as
// the host has them (the library's rare x87 conversion sets its own
// rounding, and GDI keeps working as it does for the host), and gives the
// host's state back, flags included, when the call returns.
#pragma once

#include <emmintrin.h>

namespace grafolin {

class FloatingPointShield {
public:
    FloatingPointShield() {
        callerMxcsr_ = _mm_getcsr();
        _mm_setcsr(kDefaultMxcsr);
        // fnstenv stores the x87 environment, then masks its exceptions.
        asm volatile("fnstenv %0" : "=m"(callerX87_));
    }
    ~FloatingPointShield() {
        asm volatile("fldenv %0" : : "m"(callerX87_));
        _mm_setcsr(callerMxcsr_);
    }
    FloatingPointShield(const FloatingPointShield&) = delete;
    FloatingPointShield& operator=(const FloatingPointShield&) = delete;

private:
    static constexpr unsigned kDefaultMxcsr = 0x1F80;  // all masked, nearest, no FTZ/DAZ, no flags
    unsigned callerMxcsr_;
    unsigned char callerX87_[28];  // the 32-bit protected-mode environment
};

}  // namespace grafolin
