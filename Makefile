# The two commands a sysop needs: `make demo` and `make test`.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

# The Debian packages each target needs; `deps` installs the missing ones.
# The programs: the compiler, CMake and libtelnet.
BUILD_PACKAGES = g++ cmake make pkg-config libtelnet-dev
# The tests besides: GoogleTest, the terminal emulator the end-to-end tests
# read the local terminal through, and libfaketime for the clock tests.
TEST_PACKAGES  = $(BUILD_PACKAGES) libgtest-dev libvterm-dev faketime
# The fuzz targets: clang 16 with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES  = cmake make pkg-config libtelnet-dev clang-16 libclang-rt-16-dev
FORMAT_PACKAGES = clang-format
# The launcher's shell checked by shellcheck.
LINT_PACKAGES = shellcheck

# What `configure` builds: everything, unless a target asks for less.
PACKAGES = $(TEST_PACKAGES)
SUITES   = -DTOVRI_TESTS=ON -DTOVRI_BENCH=ON

.PHONY: all deps configure build test demo bench fuzz sanitize clean format lint

all: build

# The demo and the benchmarks need the programs, not the tests.
demo bench: PACKAGES = $(BUILD_PACKAGES)
demo: SUITES = -DTOVRI_TESTS=OFF -DTOVRI_BENCH=OFF
bench: SUITES = -DTOVRI_TESTS=OFF -DTOVRI_BENCH=ON
fuzz: PACKAGES = $(FUZZ_PACKAGES)
format: PACKAGES = $(FORMAT_PACKAGES)
lint: PACKAGES = $(LINT_PACKAGES)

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

lint: deps
	@shellcheck -s sh installer/tovri.sh.in tools/*.sh

format: deps
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-asan build-fuzz
