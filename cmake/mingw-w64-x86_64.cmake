# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-
# x86-64-posix, whose std::thread the codec's two halves need), and runs what
# it builds under Wine: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# The executables import nothing but Windows' own DLLs: the C++ library,
# libgcc and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# Windows keeps its stack aligned to 16 bytes, and GCC spills AVX registers
# to it with aligned moves (GCC bug 54412): the assembler writes unaligned
# moves instead, which cost nothing where the address happens to be aligned.
set(CMAKE_CXX_FLAGS_INIT -Wa,-muse-unaligned-vector-move)
