// Closes the region that TargetBegin.h opened.
#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#undef CORVUNA_PRAGMA
#undef CORVUNA_STRINGIFY
#undef CORVUNA_KERNEL_TARGET
