# The packages the build needs, by purpose; sourced by ./run and ./test.
# shellcheck shell=bash
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-tools-dev libgl-dev)
TEST_PACKAGES=(clang libclang-rt-dev libgtest-dev clang-format xvfb xauth openbox wmctrl xdotool xclip x11-utils)
