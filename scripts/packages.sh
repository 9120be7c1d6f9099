# The packages the build needs, by purpose; sourced by ./run and ./test.
# shellcheck shell=bash
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-tools-dev qt6-svg-dev libgl-dev)
TEST_PACKAGES=(clang libclang-rt-dev libgtest-dev clang-format xvfb xauth openbox wmctrl xdotool xclip x11-utils
  file python3 python3-pefile g++-mingw-w64-x86-64-posix desktop-file-utils appstream dpkg-dev)
