#!/usr/bin/env bash
# Installs the build into a staging root and checks what a Linux desktop sees,
# then builds the Debian package and checks what it holds and needs.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
id=com.quenmark.Corvuna

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expected_files() {  # the files an install lays out below a prefix
  local prefix=$1
  echo "$prefix/bin/corvuna"
  echo "$prefix/bin/corvuna-cli"
  echo "$prefix/share/man/man1/corvuna.1.gz"
  echo "$prefix/share/man/man1/corvuna-cli.1.gz"
  echo "$prefix/share/doc/corvuna/changelog.gz"
  echo "$prefix/share/doc/corvuna/copyright"
  echo "$prefix/share/applications/$id.desktop"
  echo "$prefix/share/metainfo/$id.metainfo.xml"
  for size in 16 24 32 48 128; do echo "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"; done
  echo "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
}

cmake --install "$build" --prefix "$work/stage/usr" >/dev/null
(cd "$work/stage" && find . -type f | sed 's|^\./|/|' | sort) >"$work/installed"
expected_files /usr | sort >"$work/expected"
diff -u "$work/expected" "$work/installed" || fail "cmake --install laid out other files"
echo "ok: cmake --install lays out the program, desktop entry, metainfo and icons"

for size in 16 24 32 48 128; do
  file "$work/stage/usr/share/icons/hicolor/${size}x$size/apps/$id.png" |
    grep -q "PNG image data, $size x $size" || fail "icon $size is not a $size-pixel PNG"
done
echo "ok: icons have their sizes"

for page in corvuna corvuna-cli; do
  gzip -dc "$work/stage/usr/share/man/man1/$page.1.gz" >"$work/$page.1"
  warnings=$(groff -man -Tutf8 -ww -z "$work/$page.1" 2>&1 || true)
  [ -z "$warnings" ] || fail "the manual page $page(1): $warnings"
done
echo "ok: the manual pages format without a warning"

desktop-file-validate "$work/stage/usr/share/applications/$id.desktop"
echo "ok: desktop-file-validate"
appstreamcli validate --no-net --pedantic "$work/stage/usr/share/metainfo/$id.metainfo.xml"
echo "ok: appstreamcli validate"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null
deb=$(ls "$work/package"/corvuna_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./|/|' | sort >"$work/packaged"
diff -u "$work/expected" "$work/packaged" || fail "the package holds other files"
echo "ok: the package holds the installed files"
[ "$(dpkg-deb -f "$deb" Package)" = corvuna ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0.7.20 ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libqt6uitools6 qt6-qpa-plugins qt6-wayland libc6 libstdc++6; do
  grep -q "$library" <<<"$depends" || fail "package does not depend on $library: $depends"
done
echo "ok: package $(basename "$deb") depends on $depends"
# Debian's policy, as lintian reads it: no error and no warning.
lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' >"$work/lintian" || true
grep -q '^[EW]:' "$work/lintian" && fail "lintian: $(cat "$work/lintian")"
echo "ok: lintian finds no error and no warning"
