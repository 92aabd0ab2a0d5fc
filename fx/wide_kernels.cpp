/*
 * Answers whether the AVX2 effect forms run: the processor is checked once, the test switch on
 * every call.
 */
#include "fx/wide_kernels.h"

namespace {

bool ProcessorHasAvx2() {
#if WIDE_KERNELS_BUILT
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool allowed = true;

}  // namespace

bool WideKernels() {
  static const bool available = ProcessorHasAvx2();
  return available && allowed;
}

void AllowWideKernels(bool allow) {
  allowed = allow;
}
