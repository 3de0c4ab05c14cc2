// Hosts run with floating-point state of their own: some unmask exceptions
// (a NaN step or a zero divisor would then raise one inside the drawing
// call and bring the host down), some choose another rounding mode or
// precision, or flush denormals (and the points, or what GDI works out from
// them, such as a metafile's bounds, would no longer be exact). For the
// length of a call the shield puts both units into their default state: SSE,
// where all of the library's arithmetic runs, with every exception masked,
// rounding to nearest and no flushing; the x87 unit, which GDI may use, with
// every exception masked, 53-bit precision and rounding to nearest. It gives
// the host's state back, flags included, when the call returns.
#pragma once

#include <emmintrin.h>

namespace grafolin {

class FloatingPointShield {
public:
    FloatingPointShield() {
        callerMxcsr_ = _mm_getcsr();
        _mm_setcsr(kDefaultMxcsr);
        // fnstenv stores the x87 environment (and masks its exceptions);
        // fldcw then sets the default precision and rounding.
        asm volatile("fnstenv %0\n\tfldcw %1" : "=m"(callerX87_) : "m"(kDefaultX87Control));
    }
    ~FloatingPointShield() {
        asm volatile("fldenv %0" : : "m"(callerX87_));
        _mm_setcsr(callerMxcsr_);
    }
    FloatingPointShield(const FloatingPointShield&) = delete;
    FloatingPointShield& operator=(const FloatingPointShield&) = delete;

private:
    static constexpr unsigned kDefaultMxcsr = 0x1F80;  // all masked, nearest, no FTZ/DAZ, no flags
    static constexpr unsigned short kDefaultX87Control = 0x027F;  // all masked, 53-bit, nearest
    unsigned callerMxcsr_;
    unsigned char callerX87_[28];  // the 32-bit protected-mode environment
};

}  // namespace grafolin
