# Shared by the scripts: locations, quiet package installation, builds.
set -euo pipefail

KOVREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
KOVREL_BUILD="${KOVREL_BUILD:-$KOVREL_ROOT/build}"
KOVREL_JOBS="${KOVREL_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# No locale at all (LANG and LC_ALL unset or empty, as in a minimal Debian
# root): C.UTF-8, which glibc always has, for the tools and every host
# start (toolbox/tools/fresh-home.sh gives one to each host by itself too).
if [ -z "${LC_ALL:-}" ] && [ -z "${LANG:-}" ]; then
  export LANG=C.UTF-8
fi

say() { printf '== %s\n' "$*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_i386_arch: the 32-bit multiarch packages (wine32, :i386 libraries)
# need the i386 architecture in dpkg.
ensure_i386_arch() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture to dpkg"
    as_root dpkg --add-architecture i386
    KOVREL_APT_UPDATED=
  fi
}

# ensure_packages PKG...: installs the Debian packages that are missing and
# says nothing when all are present.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  if [ -z "${KOVREL_APT_UPDATED:-}" ]; then
    as_root apt-get update -q >/dev/null
    KOVREL_APT_UPDATED=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

KOVREL_BASE_PACKAGES=(cmake make g++ g++-multilib pkg-config libgtest-dev googletest libbenchmark-dev libmpfr-dev gettext)
# The host for the toolbox: scilab-cli runs its tests, the full host (scilab,
# with Java) builds its help under xvfb-run (xvfb, xauth); the package
# tests list the help jar with unzip and read the gateway with readelf.
KOVREL_HOST_PACKAGES=(scilab-cli scilab-include scilab xvfb xauth unzip binutils)

# configure_build NAME [cmake args...]: configures build/NAME (again only
# when the arguments change) and builds it.
configure_build() {
  local name="$1"; shift
  local dir="$KOVREL_BUILD/$name"
  local stamp="$dir/.kovrel-args" args="$*"
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$args" ]; then
    rm -rf "$dir"
    cmake -S "$KOVREL_ROOT" -B "$dir" "$@" >"$KOVREL_BUILD/$name.configure.log" 2>&1 \
      || { cat "$KOVREL_BUILD/$name.configure.log"; return 1; }
    printf '%s' "$args" >"$stamp"
  fi
  cmake --build "$dir" -j "$KOVREL_JOBS" >"$KOVREL_BUILD/$name.build.log" 2>&1 \
    || { tail -n 60 "$KOVREL_BUILD/$name.build.log"; return 1; }
}

run_ctest() {
  local name="$1"; shift
  (cd "$KOVREL_BUILD/$name" && ctest --output-on-failure -j "$KOVREL_JOBS" "$@")
}
