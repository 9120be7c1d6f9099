# The packages the build needs, by purpose; sourced by ./run, ./test and scripts/build-package.
# shellcheck shell=bash
# libqt6opengl6-dev: Qt 6.4's UiTools needs its CMake files, and qt6-base-dev only recommends it.
# python3 and unicode-data: the text view's Unicode tables, made at build time.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-tools-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  libfontconfig-dev python3 unicode-data)
# What CPack needs to make the .deb and work out its Depends (dpkg-shlibdeps, file).
PACKAGE_PACKAGES=(dpkg-dev file)
# The Windows build: MinGW-w64 with POSIX threads, NSIS for the installer.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix nsis)
# The end-to-end tests ask the accessibility bus (at-spi2-core, pyatspi) on a
# session bus of their own (dbus-daemon), and run the window under Weston on
# Wayland too (qt6-wayland, wl-clipboard) and find its dialog in a dump of
# the compositor's screen (xwd, from x11-apps); groff-base formats the manual page;
# GNU time reads corvuna-cli's peak memory; acl sets the access control
# lists that -o must keep; Emacs and Vim go to a malformed escape from the
# message that reports it; Wine runs the Windows build and its tests;
# clang-tidy and shellcheck check the core's C++ and the scripts; lintian
# the .deb against Debian's policy.
TEST_PACKAGES=(clang libclang-rt-dev libgtest-dev clang-format clang-tidy shellcheck lintian xvfb xauth openbox wmctrl xdotool xclip x11-utils x11-apps
  python3 python3-pefile desktop-file-utils appstream
  at-spi2-core python3-pyatspi dbus-daemon groff-base time weston qt6-wayland wl-clipboard
  acl emacs-nox vim "${WINDOWS_PACKAGES[@]}" wine wine64)
