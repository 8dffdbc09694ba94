#pragma once

// Flushes denormals to zero while in scope, exactly as the plug-in's audio callback does. The
// offline render runs under the same guard so that it reproduces the live engine bit for bit,
// and so that decaying tails do not crawl through the slow denormal range.

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define BREWLINGER_DENORMALS_VIA_MXCSR 1
#elif defined(__aarch64__)
 #include <cstdint>
 #define BREWLINGER_DENORMALS_VIA_FPCR 1
#endif

namespace brewlinger
{

class ScopedFlushDenormals
{
public:
#if BREWLINGER_DENORMALS_VIA_MXCSR
    // Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
    ScopedFlushDenormals() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }
#elif BREWLINGER_DENORMALS_VIA_FPCR
    ScopedFlushDenormals() noexcept
    {
        asm volatile ("mrs %0, fpcr" : "=r"(saved));
        const std::uint64_t flushing = saved | (1u << 24);
        asm volatile ("msr fpcr, %0" : : "r"(flushing));
    }
    ~ScopedFlushDenormals() { asm volatile ("msr fpcr, %0" : : "r"(saved)); }
#else
    ScopedFlushDenormals() noexcept = default;
#endif

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if BREWLINGER_DENORMALS_VIA_MXCSR
    unsigned int saved;
#elif BREWLINGER_DENORMALS_VIA_FPCR
    std::uint64_t saved;
#endif
};

} // namespace brewlinger
