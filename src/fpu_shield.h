// Hosts run with floating-point state of their own: some unmask exceptions
// (a NaN step or a zero divisor would then raise one inside the drawing
// call and bring the host down), some choose another rounding mode or flush
// denormals (and the points would no longer be exact). For the length of a
// call the shield puts both units into their default state (every exception
// masked, round to nearest, no flushing) and gives the host's state back,
// flags included, when the call returns.
#pragma once

#include <emmintrin.h>

namespace grafolin {

class FloatingPointShield {
public:
    FloatingPointShield() {
        callerMxcsr_ = _mm_getcsr();
        _mm_setcsr(kDefaultMxcsr);
        // fnstenv stores the x87 environment and masks its exceptions.
        asm volatile("fnstenv %0" : "=m"(callerX87_));
        asm volatile("fldcw %0" : : "m"(kDefaultX87Control));
    }
    ~FloatingPointShield() {
        asm volatile("fldenv %0" : : "m"(callerX87_));
        _mm_setcsr(callerMxcsr_);
    }
    FloatingPointShield(const FloatingPointShield&) = delete;
    FloatingPointShield& operator=(const FloatingPointShield&) = delete;

private:
    static constexpr unsigned kDefaultMxcsr = 0x1F80;  // all masked, nearest, no FTZ/DAZ, no flags
    static constexpr unsigned short kDefaultX87Control = 0x037F;  // all masked, nearest, 64-bit
    unsigned callerMxcsr_;
    unsigned char callerX87_[28];  // the 32-bit protected-mode environment
};

}  // namespace grafolin
