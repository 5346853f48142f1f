# The two commands a sysop needs: `make demo` and `make test`.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

# The Debian packages each target needs; `deps` installs the missing ones.
# The programs: the compiler, CMake and libtelnet.
BUILD_PACKAGES = g++ cmake make pkg-config libtelnet-dev
# The tests besides: GoogleTest, the terminal emulator the end-to-end tests
# read the local terminal through, libfaketime for the clock tests; for the
# install's check man and groff, file and the Debian package's tools; socat
# and systemd's socket activation for the test call over telnet, telnet
# for trying it by hand, ansilove for the pictures of the screens, and zip
# and unzip for the Windows release archive (when build-windows/ is there).
TEST_PACKAGES  = $(BUILD_PACKAGES) libgtest-dev libvterm-dev faketime man-db groff-base \
                 file dpkg-dev socat systemd telnet ansilove zip unzip
# The Debian package: dpkg-shlibdeps finds what the installer links.
DEB_PACKAGES   = $(BUILD_PACKAGES) dpkg-dev
# The release archives: zip packs the Windows one.
DIST_PACKAGES  = $(BUILD_PACKAGES) zip
# The fuzz targets: clang 16 with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES  = cmake make pkg-config libtelnet-dev clang-16 libclang-rt-16-dev
FORMAT_PACKAGES = clang-format
# The Windows programs: mingw-w64 with the POSIX thread model, libtelnet's
# source package unpacked by dpkg-source, GoogleTest's sources, and wine to
# run the tests (64-bit; Debian's wine64).
WINDOWS_PACKAGES = cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
                   dpkg-dev libgtest-dev wine wine64
# The launcher's shell checked by shellcheck.
LINT_PACKAGES = shellcheck

# Other machines: 64- and 32-bit ARM Linux, as on a Raspberry Pi
# (MACHINE=aarch64 or armhf; empty for this one). Debian's cross compiler
# (cmake/MACHINE.cmake) builds against the target's own libraries,
# installed beside this machine's with dpkg's multiarch (libtelnet-dev:arm64
# ...), and qemu-user runs the target's programs here for the tests.
MACHINE =
ARCH_aarch64    = arm64
TRIPLET_aarch64 = aarch64-linux-gnu
QEMU_aarch64    = qemu-aarch64
ARCH_armhf      = armhf
TRIPLET_armhf   = arm-linux-gnueabihf
QEMU_armhf      = qemu-arm
ARCH    = $(ARCH_$(MACHINE))
QEMU    = $(QEMU_$(MACHINE))
MACHINE_ARGS = $(if $(MACHINE),-DCMAKE_TOOLCHAIN_FILE=cmake/$(MACHINE).cmake)
# The cross compiler and the target's libraries of the programs for a
# machine, and of the tests besides, with qemu-user to run them.
cross_packages = g++-$(TRIPLET_$(1)) $(addsuffix :$(ARCH_$(1)),libtelnet-dev zlib1g-dev libstdc++6)
CROSS_PACKAGES      = $(if $(MACHINE),$(call cross_packages,$(MACHINE)))
CROSS_TEST_PACKAGES = $(if $(MACHINE),$(CROSS_PACKAGES) qemu-user-static \
                        $(addsuffix :$(ARCH),libgtest-dev libvterm-dev libfaketime))

# What `configure` builds: everything, unless a target asks for less.
PACKAGES = $(TEST_PACKAGES)
SUITES   = -DTOVRI_TESTS=ON -DTOVRI_BENCH=ON

# Where `make install` puts the programs, their manual pages and the
# documentation (PREFIX/bin, PREFIX/share/man, PREFIX/share/doc/tovri4),
# below DESTDIR when that is set.
PREFIX  ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build programs test demo bench fuzz sanitize clean format lint install deb screenshots \
        aarch64 armhf deb-aarch64 deb-armhf binfmt dist windows windows-test windows32

all: build

# The demo and the benchmarks need the programs, not the tests; the
# benchmarks count the system calls of a screen with strace.
demo: PACKAGES = $(BUILD_PACKAGES)
bench: PACKAGES = $(BUILD_PACKAGES) strace
demo: SUITES = -DTOVRI_TESTS=OFF -DTOVRI_BENCH=OFF
bench: SUITES = -DTOVRI_TESTS=OFF -DTOVRI_BENCH=ON
fuzz: PACKAGES = $(FUZZ_PACKAGES)
format: PACKAGES = $(FORMAT_PACKAGES)
lint: PACKAGES = $(LINT_PACKAGES)
windows windows-test windows32: PACKAGES = $(WINDOWS_PACKAGES)

# Another machine's libraries need its architecture added to dpkg's (ARCH).
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	foreign=""; for a in $(ARCH); do \
	  dpkg --print-foreign-architectures | grep -qx $$a || foreign="$$foreign $$a"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    for a in $$foreign; do dpkg --add-architecture $$a; done; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing Debian packages. Run:"; \
	    for a in $$foreign; do echo "  sudo dpkg --add-architecture $$a"; done; \
	    [ -z "$$foreign" ] || echo "  sudo apt-get update"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(SUITES) $(MACHINE_ARGS) $(CMAKE_ARGS) >/dev/null

# TARGETS builds only those (and what they need), for a subset of the tests.
build: configure
	@cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS)) -- --no-print-directory

test: build binfmt
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# The ARM builds and their tests, in build-aarch64/ and build-armhf/. The
# tests run under qemu-user, which the kernel's binfmt_misc starts for every
# ARM program, also one that a test's shell starts (tools/binfmt.sh
# registers it where it is missing).
aarch64: MACHINE = aarch64
armhf: MACHINE = armhf
aarch64 armhf: BUILD = build-$(MACHINE)
aarch64 armhf: PACKAGES = $(TEST_PACKAGES) $(CROSS_TEST_PACKAGES)
aarch64 armhf: test

binfmt:
	@[ -z "$(QEMU)" ] || sh tools/binfmt.sh $(QEMU)

demo: build
	@sh tools/demo.sh $(BUILD)

# The two programs and their manual pages alone, without the tests.
programs: PACKAGES = $(BUILD_PACKAGES)
programs: SUITES = -DTOVRI_TESTS=OFF -DTOVRI_BENCH=OFF
programs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tovri4 tovri4-install manpages -- --no-print-directory

# The README's pictures of the screens (docs/screen-*.png), drawn afresh
# from a real run of the door.
screenshots: build
	@sh tools/screenshots.sh $(BUILD) docs

# A tree built before is installed as it is (so that `sudo make install`
# after `make` builds nothing as root); the prefix is set first, since the
# manual pages name the installed README.
install: PACKAGES = $(BUILD_PACKAGES)
install: SUITES = -DTOVRI_TESTS=OFF -DTOVRI_BENCH=OFF
install: $(if $(wildcard $(BUILD)/CMakeCache.txt),,deps)
	@cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(SUITES)) \
	  -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target tovri4 tovri4-install manpages -- --no-print-directory
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --strip

# The Debian package of the same files under /usr, built in build-deb/;
# `make deb-aarch64` and `make deb-armhf` build the ARM ones (arm64, armhf)
# in build-deb-aarch64/ and build-deb-armhf/.
deb-aarch64: MACHINE = aarch64
deb-armhf: MACHINE = armhf
deb-aarch64 deb-armhf: deb
deb: PACKAGES = $(DEB_PACKAGES) $(CROSS_PACKAGES)
deb: deps
	@cmake -S . -B build-deb$(MACHINE:%=-%) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTOVRI_TESTS=OFF \
	  -DTOVRI_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr $(MACHINE_ARGS) >/dev/null
	@cmake --build build-deb$(MACHINE:%=-%) -j $(JOBS) --target tovri4 tovri4-install manpages -- \
	  --no-print-directory
	@cd build-deb$(MACHINE:%=-%) && cpack -G DEB >/dev/null && ls -1 "$$PWD"/tovri4_*.deb

# The release archives in dist/, one for each machine:
# tovri4-VERSION-linux-x86_64.tar.gz, -linux-aarch64.tar.gz and
# -linux-armhf.tar.gz, built here in build-dist-MACHINE/, and
# -windows-x64.zip when build-windows/ holds the Windows build; each with
# the programs, the README and its docs, the manual pages (Linux) and
# FILE_ID.DIZ; and dist/SHA256SUMS over them (tools/dist.sh).
DIST_MACHINES = aarch64 armhf
dist: ARCH = $(foreach m,$(DIST_MACHINES),$(ARCH_$(m)))
dist: PACKAGES = $(DIST_PACKAGES) $(foreach m,$(DIST_MACHINES),$(call cross_packages,$(m)))
dist: deps
	@for m in x86_64 $(DIST_MACHINES); do \
	  cmake -S . -B build-dist-$$m -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTOVRI_TESTS=OFF -DTOVRI_BENCH=OFF \
	    $$([ $$m = x86_64 ] || echo -DCMAKE_TOOLCHAIN_FILE=cmake/$$m.cmake) >/dev/null && \
	  cmake --build build-dist-$$m -j $(JOBS) --target tovri4 tovri4-install manpages -- \
	    --no-print-directory || exit 1; \
	done
	@sh tools/dist.sh dist linux-x86_64=build-dist-x86_64 $(foreach m,$(DIST_MACHINES),linux-$(m)=build-dist-$(m)) \
	  $(if $(wildcard build-windows/bin/tovri4.exe),windows-x64=build-windows)

bench: build
	@$(BUILD)/bin/tovri4_bench

# The fuzz targets, each for FUZZ_SECONDS, under ASan and UBSan, built with
# clang 16 (Debian's default clang 14 cannot compile std::source_location).
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 \
	  -DCMAKE_CXX_COMPILER=clang++-16 -DTOVRI_FUZZ=ON -DTOVRI_TESTS=OFF -DTOVRI_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers -- --no-print-directory
	@sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

sanitize:
	@$(MAKE) test BUILD=build-asan BUILD_TYPE=Debug SUITES="-DTOVRI_TESTS=ON -DTOVRI_BENCH=OFF" \
	  CMAKE_ARGS="-DTOVRI_SANITIZE=ON"

# The Windows programs, cross-built into build-windows/bin (64-bit) or
# build-windows32/bin (32-bit), linked statically; libtelnet is built from
# Debian's source package, unpacked once into build-sources/.
WINDOWS_BUILD ?= build-windows
WINDOWS_TOOLCHAIN ?= cmake/mingw-x86_64.cmake
LIBTELNET_SOURCE = $(CURDIR)/build-sources/libtelnet
windows: deps
	@sh tools/libtelnet_source.sh $(LIBTELNET_SOURCE)
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/$(WINDOWS_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTOVRI_LIBTELNET_SOURCE=$(LIBTELNET_SOURCE) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) -- --no-print-directory

windows32:
	@$(MAKE) windows WINDOWS_BUILD=build-windows32 WINDOWS_TOOLCHAIN=cmake/mingw-i686.cmake \
	  CMAKE_ARGS="-DTOVRI_TESTS=OFF"

# The Windows tests under wine, in the build tree's own wine prefix: the
# platform-free suites built for Windows, then the end-to-end tests, which
# the Linux build's harness plays as the caller of the Windows programs.
WINE = sh $(CURDIR)/tools/wine.sh $(CURDIR)/$(WINDOWS_BUILD)/wine session
windows-test: windows
	@cd $(WINDOWS_BUILD) && $(WINE) ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)
	@$(MAKE) --no-print-directory configure CMAKE_ARGS="-DTOVRI_WINDOWS_BUILD=$(CURDIR)/$(WINDOWS_BUILD)"
	@cmake --build $(BUILD) -j $(JOBS) --target windows_e2e_tests -- --no-print-directory
	@cd $(BUILD) && $(WINE) ctest --output-on-failure -j $(JOBS) -L windows $(CTEST_ARGS)

lint: deps
	@shellcheck -s sh installer/tovri.sh.in tools/*.sh contrib/*.sh tests/package/*.sh tests/docs/*.sh

format: deps
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-deb build-deb-* build-aarch64 build-armhf build-dist-* dist \
	  build-windows build-windows32 build-sources
