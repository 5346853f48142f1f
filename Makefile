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
# for trying it by hand, and ansilove for the pictures of the screens.
TEST_PACKAGES  = $(BUILD_PACKAGES) libgtest-dev libvterm-dev faketime man-db groff-base \
                 file dpkg-dev socat systemd telnet ansilove
# The Debian package: dpkg-shlibdeps finds what the installer links.
DEB_PACKAGES   = $(BUILD_PACKAGES) dpkg-dev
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

# What `configure` builds: everything, unless a target asks for less.
PACKAGES = $(TEST_PACKAGES)
SUITES   = -DTOVRI_TESTS=ON -DTOVRI_BENCH=ON

# Where `make install` puts the programs, their manual pages and the
# documentation (PREFIX/bin, PREFIX/share/man, PREFIX/share/doc/tovri4),
# below DESTDIR when that is set.
PREFIX  ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build test demo bench fuzz sanitize clean format lint install deb screenshots \
        windows windows-test windows32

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

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing Debian packages. Run:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(SUITES) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

demo: build
	@sh tools/demo.sh $(BUILD)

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

# The Debian package of the same files under /usr, built in build-deb/.
deb: PACKAGES = $(DEB_PACKAGES)
deb: deps
	@cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTOVRI_TESTS=OFF -DTOVRI_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	@cmake --build build-deb -j $(JOBS) --target tovri4 tovri4-install manpages -- --no-print-directory
	@cd build-deb && cpack -G DEB >/dev/null && ls -1 "$$PWD"/tovri4_*.deb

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

# The Windows tests under wine, in the build tree's own wine prefix.
windows-test: windows
	@cd $(WINDOWS_BUILD) && sh $(CURDIR)/tools/wine.sh "$$PWD/wine" session \
	  ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

lint: deps
	@shellcheck -s sh installer/tovri.sh.in tools/*.sh contrib/*.sh tests/package/*.sh tests/docs/*.sh

format: deps
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-deb build-windows build-windows32 build-sources
