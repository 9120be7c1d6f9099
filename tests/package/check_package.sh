#!/usr/bin/env bash
# The Debian package on a clean system. Meant for a fresh machine, run from the
# project's root:
#   ../shared/tools/fresh-machine tests/package/check_package.sh
# It runs the README's "Installing on Linux" commands as they stand: the first
# builds the .deb; then every package the build brought is purged again, so
# that the .deb is installed on a system with no build packages; the last
# installs it. Then it checks that nothing the program loads is missing and
# that its window maps under Xvfb with its title.
# "check && echo ok || fail": an echo that failed is a failure too.
# shellcheck disable=SC2015
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || { echo "check_package.sh: run it as root on a system you can spare" >&2; exit 2; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The README's install commands: the first shell block under its heading.
mapfile -t commands < <(awk '/^## Installing on Linux/{section=1} section && /^```sh/{block=1; next}
  block && /^```/{exit} block && NF' README.md)
[ ${#commands[@]} -ge 2 ] || fail "README has no install commands"
echo "README's install commands:"
printf '  %s\n' "${commands[@]}"

export DEBIAN_FRONTEND=noninteractive
# apt asks before it installs; a person answers yes.
echo 'APT::Get::Assume-Yes "true";' >/etc/apt/apt.conf.d/90corvuna-check
installed_packages() { dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" {print $2}' | sort; }
installed_packages >/tmp/packages-before

# Root needs no sudo; a minimal system does not have it.
run_line() {
  if [ "$(id -u)" -eq 0 ] && ! command -v sudo >/dev/null; then
    bash -c "sudo() { \"\$@\"; }; $1"
  else
    bash -c "$1"
  fi
}

for line in "${commands[@]:0:${#commands[@]}-1}"; do
  echo "+ $line"
  run_line "$line"
done

# Back to a system without the build's packages.
installed_packages >/tmp/packages-after
mapfile -t brought < <(comm -13 /tmp/packages-before /tmp/packages-after)
echo "Purging the ${#brought[@]} packages the build brought"
apt-get purge -qq "${brought[@]}" >/dev/null
installed_packages >/tmp/packages-clean
diff -u /tmp/packages-before /tmp/packages-clean || fail "the build's packages are not all gone"
! command -v g++ >/dev/null && ! command -v cmake >/dev/null || fail "build tools are still here"

install_line=${commands[-1]}
echo "+ $install_line"
run_line "$install_line"

missing=$( { ldd /usr/bin/corvuna; ldd /usr/lib/*/qt6/plugins/platforms/libqxcb.so
             ldd /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so; } | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries missing: $missing"
echo "ok: every library of the program and of Qt's X11 and Wayland platforms is there"
fonts=$(find /usr/share/fonts -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.pfb' \) | wc -l)
[ "$fonts" -gt 0 ] || fail "no font to draw text with"
echo "ok: $fonts font files"

# The tools for looking at the window come only now, so they cannot stand in
# for something the package lacks.
apt-get install -qq --no-install-recommends xvfb xauth x11-utils >/dev/null
exec 3>/tmp/display
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s /tmp/display ] && break; sleep 0.05; done
DISPLAY=":$(head -n1 /tmp/display)"
export DISPLAY
corvuna >/tmp/corvuna.log 2>&1 &
app_pid=$!
trap 'kill $app_pid $xvfb_pid 2>/dev/null || true' EXIT
state=""
for _ in $(seq 100); do
  state=$(xwininfo -name "Corvuna - Quenmark" 2>/dev/null | awk '/Map State:/{print $3}' || true)
  [ "$state" = IsViewable ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$state" != IsViewable ]; then
  sed 's/^/  | /' /tmp/corvuna.log >&2
  fail "the window \"Corvuna - Quenmark\" did not map"
fi
echo "ok: the installed corvuna maps its window \"Corvuna - Quenmark\""
[ "$(printf 'a b' | corvuna-cli encode --type string)" = "a+b" ] || fail "corvuna-cli does not encode"
[ -s /usr/share/man/man1/corvuna-cli.1.gz ] || fail "no manual page for corvuna-cli"
echo "ok: corvuna-cli and its manual page are installed"
[ ! -s /tmp/corvuna.log ] || { echo "what the program printed:"; sed 's/^/  | /' /tmp/corvuna.log; }
echo "package check: all passed"
