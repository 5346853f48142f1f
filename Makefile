# The two commands a sysop needs: `make demo` and `make test`.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

# Debian packages the build and the tests need.
PACKAGES = g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           libtelnet-dev libvterm-dev faketime clang libclang-rt-14-dev \
           clang-16 libclang-rt-16-dev

.PHONY: all deps configure build test demo bench fuzz sanitize clean format

all: build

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
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

demo: build
	@sh tools/demo.sh $(BUILD)

bench: build
	@if [ -x $(BUILD)/bin/tovri4_bench ]; then $(BUILD)/bin/tovri4_bench; \
	else echo "No benchmarks in this tree yet (bench/*.cpp)."; fi

# The fuzz targets, each for FUZZ_SECONDS, under ASan and UBSan (clang 16: the
# first Debian clang with std::source_location on libstdc++).
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 \
	  -DCMAKE_CXX_COMPILER=clang++-16 -DTOVRI_FUZZ=ON -DTOVRI_TESTS=OFF -DTOVRI_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers -- --no-print-directory
	@sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

sanitize:
	@$(MAKE) test BUILD=build-asan BUILD_TYPE=Debug CMAKE_ARGS="-DTOVRI_SANITIZE=ON -DTOVRI_BENCH=OFF"

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-asan build-fuzz
