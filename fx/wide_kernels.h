#pragma once
// Whether the effects run their AVX2 forms: only on a processor that has AVX2, and only
// while allowed (tests turn them off to hold the plain forms to the same results).

bool WideKernels();
void AllowWideKernels(bool allowed);

#if defined(__x86_64__) || defined(__i386__)
#define WIDE_KERNELS_BUILT 1
#define WIDE_KERNEL __attribute__((target("avx2")))
#else
#define WIDE_KERNELS_BUILT 0
#endif
