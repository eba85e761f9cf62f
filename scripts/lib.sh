# SPDX-License-Identifier: MIT
# Shared by scripts/run and scripts/test: progress lines and Debian packages.

say() { printf '==> %s\n' "$*"; }
fail() {
  printf 'error: %s\n' "$*" >&2
  exit 1
}
# The comment at the top of the script $1, without its '#' marks: what the
# script's --help prints.
script_help() { sed -n '2,/^[^#]/{/^# SPDX-License-Identifier:/d;/^#/s/^# \{0,1\}//p}' "$1"; }

# Installs whichever of the given Debian packages are not installed yet,
# through sudo when not root.
need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  command -v apt-get >/dev/null || fail "apt-get not found; install these packages by hand: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || fail "not root and no sudo; install these packages by hand: ${missing[*]}"
    sudo=(sudo)
  fi
  say "Installing Debian packages: ${missing[*]}"
  # Another apt-get (a second script of ours, say) may hold the package
  # lock: wait for it rather than fail.
  local lock=(-o DPkg::Lock::Timeout=900)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" update -q >/dev/null ||
    fail "apt-get update failed"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing[@]}" ||
    fail "could not install: ${missing[*]}"
}

# Adds Debian's i386 architecture to dpkg unless it is there, saying first
# what that does: Wine's 32-bit half, wine32, is built for i386 only.
need_i386_architecture() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || fail "not root and no sudo; run 'dpkg --add-architecture i386' as root"
    sudo=(sudo)
  fi
  say "Adding Debian's i386 architecture to dpkg (dpkg --add-architecture i386): the 32-bit Windows" \
    "program's tests run under Wine's 32-bit half, the package wine32, which Debian builds for i386 only." \
    "apt-get then reads the i386 package lists too, and installing wine32 puts i386 libraries beside the" \
    "amd64 ones; amd64 libraries that have an i386 twin (libc6, zlib1g and others) are upgraded to the" \
    "archive's version where they are older, since both halves of a library must be the same version." \
    "'dpkg --remove-architecture i386' undoes it once no i386 package is left."
  "${sudo[@]}" dpkg --add-architecture i386 || fail "could not add the i386 architecture (dpkg --add-architecture i386)"
}

# The build dependencies that debian/control names (Build-Depends), one
# package a line: "debian_build_depends program" those of the program,
# "debian_build_depends tests" those that the tests need beyond them (the
# ones of the build profile nocheck), each by its name (python3:any is
# python3). debhelper-compat is left out: it stands for debhelper, which
# only the Debian package's build needs.
debian_build_depends() {
  local control
  control=$(dirname "${BASH_SOURCE[0]}")/../debian/control
  [ -f "$control" ] || fail "no $control"
  awk '/^[^ \t#]/ { on = /^Build-Depends:/; sub(/^Build-Depends:/, "") } on && !/^#/ { print }' "$control" |
    tr ',' '\n' | sed -E 's/^[[:space:]]+//; s/[[:space:]]+$//' | grep -v -e '^$' -e '^debhelper-compat' |
    if [ "$1" = tests ]; then grep '<!nocheck>'; else grep -v '<!nocheck>'; fi | sed 's/[ (<:[].*//'
}

# What building the program, the library and knobstrip needs: the compiler
# and Ninja (the presets' build tool) beside the build dependencies of
# debian/control (CMake, SDL2, Xlib, which the Linux program uses beneath
# SDL2, and knobstrip's stb_image and zlib).
mapfile -t BUILD_PACKAGES < <(debian_build_depends program)
BUILD_PACKAGES=(ninja-build g++ libc6-dev "${BUILD_PACKAGES[@]}")
# What showing it on a virtual display needs.
XVFB_PACKAGES=(xvfb xauth libx11-dev libxtst-dev zlib1g-dev)
# What the tests need beyond building: the build dependencies of
# debian/control's tests (Google Test, the high-precision reference MPFR for
# the sine and cosine, XTest, Python); the benchmarks that are built with them,
# the sanitizer build, giflib for the animation of a drag (dragshot), and the
# window manager that the end-to-end tests close the program through.
mapfile -t TEST_PACKAGES < <(debian_build_depends tests)
TEST_PACKAGES+=(libgmock-dev googletest libbenchmark-dev clang libclang-rt-14-dev clang-format xdotool libgif-dev
  openbox)
# What the tests of the Linux window on every display need beyond those: a
# headless Wayland compositor (sway, run as an unprivileged user) and its
# screenshots (grim); libwayland, its protocol compiler and pkg-config for
# the tests' virtual pointer; Mesa's software OpenGL, through which SDL
# draws where it has no window surface (on Wayland through EGL, on a 30-bit
# X screen and when SDL_FRAMEBUFFER_ACCELERATION asks for it through GLX).
DISPLAY_TEST_PACKAGES=(sway grim libwayland-dev pkg-config libgl1-mesa-dri libglx-mesa0 libegl-mesa0)
# What the fuzz targets need: Clang and its libFuzzer runtime, and stb_image
# for knobstrip's PNG reader.
FUZZ_PACKAGES=(clang libclang-rt-14-dev libstb-dev)
# What the Windows build needs: the MinGW-w64 cross compiler and resource
# compiler, and for knobstrip.exe zlib built for Windows and stb_image; and
# its runs under Wine: Wine, and a reader of PE files.
WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev libstb-dev)
WINDOWS_PACKAGES=("${WINDOWS_BUILD_PACKAGES[@]}" wine64 wine python3-pefile)
# What the Linux builds for other processors (aarch64, s390x, armhf, i686)
# and their runs under an emulator need: the cross compilers (each with the
# target's C and C++ libraries) and qemu-user; Google Test is built for the
# target from the sources of the package googletest.
CROSS_PACKAGES=(g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu qemu-user)
# What the 32-bit Windows build needs: MinGW-w64's i686 compiler and
# resource compiler; and its runs under Wine: Wine's 32-bit half, a package
# of Debian's i386 architecture (need_i386_architecture first).
WINDOWS_I686_PACKAGES=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine32:i386)
# What making the packages needs beyond the builds (scripts/package):
# dpkg-shlibdeps and file for the .deb's dependencies, rpmbuild (rpm) for the
# RPM, debhelper and build-essential (which every Debian build assumes) for
# the Debian source package's build, makensis for the installer, unzip to
# check the zip.
PACKAGE_PACKAGES=(dpkg-dev file rpm debhelper build-essential nsis unzip)
# What checking the packages needs (tests/package): their linters, and
# pkg-config for the programs built against the installed library and cpio
# to unpack the RPMs.
PACKAGE_TEST_PACKAGES=(lintian rpmlint desktop-file-utils appstream pkg-config cpio)
# The libraries the renderer is compared with in scripts/bench, and what
# the strip's benchmark needs beside them (ImageMagick's Magick++, and
# knobstrip's stb_image).
BENCH_PACKAGES=(qtbase5-dev libpixman-1-dev libcairo2-dev libopencv-dev python3 libmagick++-dev libstb-dev)
# What scripts/bench-x11 needs beyond the tests: Qt 5 Widgets for its peer
# program and the X DAMAGE extension's library to watch the frames.
X11_BENCH_PACKAGES=(qtbase5-dev libxdamage-dev)
