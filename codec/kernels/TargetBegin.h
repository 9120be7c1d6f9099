// Compiles the functions that follow, up to TargetEnd.h, for the instruction
// sets that CORVUNA_KERNEL_TARGET names (for example "avx2"), and nothing else
// of the program: a kernel's code can only run once dispatch has checked the
// processor. Deliberately without an include guard: each kernel opens one
// region of its own.
#ifndef CORVUNA_KERNEL_TARGET
#error "Define CORVUNA_KERNEL_TARGET before including TargetBegin.h"
#endif

#define CORVUNA_STRINGIFY(...) #__VA_ARGS__
#define CORVUNA_PRAGMA(...) _Pragma(CORVUNA_STRINGIFY(__VA_ARGS__))

#if defined(__clang__)
CORVUNA_PRAGMA(clang attribute push(__attribute__((target(CORVUNA_KERNEL_TARGET))),
                                    apply_to = function))
#elif defined(__GNUC__)
CORVUNA_PRAGMA(GCC push_options)
CORVUNA_PRAGMA(GCC target(CORVUNA_KERNEL_TARGET))
#endif
