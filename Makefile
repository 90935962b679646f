# SPDX-License-Identifier: MIT
# Quick start: `make demo` runs the command-line tool on the bundled sample,
# `make test` builds and runs every test. Both work from a fresh clone.
BUILD ?= build
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: abi-update deb all build test test-sanitize test-threads demo install clean deps fuzz windows test-windows bench bench-peers

all: build

deps:
	@./tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

# build compiles only; test and demo install the Debian packages first.
build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	@$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Debian packages (libzelmar0, libzelmar-dev, zelmar-tools,
# gstreamer1.0-zelmar, python3-zelmar) from the committed tree, into
# build-deb/, then checked: lintian, and each package at work unpacked.
DEB_BUILD ?= build-deb
deb: deps
	$(call install_missing,debhelper dh-python lintian)
	sh tools/packaging/build_packages.sh $(abspath $(DEB_BUILD))
	sh tools/packaging/check_packages.sh $(DEB_BUILD)

# Records the built library's ABI as the one the tests hold it to, after a
# change to the exported calls or types made on purpose.
abi-update: deps
	@$(MAKE) --no-print-directory build
	abidw --headers-dir include/zelmar --drop-private-types --no-show-locs --no-corpus-path \
	  $(BUILD)/libzelmar.so > tests/abi/libzelmar.abi

$(SAN_BUILD)/build.ninja:
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELMAR_SANITIZE=ON $(CMAKE_FLAGS)

test-sanitize: deps $(SAN_BUILD)/build.ninja
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# The tests that run scalers on several threads, under ThreadSanitizer.
$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELMAR_SANITIZE_THREAD=ON $(CMAKE_FLAGS)

test-threads: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target zelmar_tests
	$(TSAN_BUILD)/tests/zelmar_tests --gtest_filter='*Concurrent*:*Thread*'

# Fuzz targets (clang, libFuzzer, ASan + UBSan) in a build of their own:
# replay the committed corpus, then fuzz each target for FUZZ_TIME seconds.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60

fuzz: deps
	./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TIME)

demo: deps
	@$(MAKE) --no-print-directory build
	@./tools/demo.sh $(BUILD)

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))
	@prefix="$(PREFIX)"; [ -n "$$prefix" ] || prefix=$$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' $(BUILD)/CMakeCache.txt); \
	  echo "The zelmar command is $$prefix/bin/zelmar"

# zelmar.dll for 32- and 64-bit Windows, cross-built with MinGW-w64; the
# compilers are installed when missing. test-windows checks both DLLs and
# runs a host program against them under Wine.
WIN32_BUILD ?= build-win32
WIN64_BUILD ?= build-win64

$(WIN32_BUILD)/build.ninja:
	cmake -S . -B $(WIN32_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMAR_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake

$(WIN64_BUILD)/build.ninja:
	cmake -S . -B $(WIN64_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMAR_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake

windows: deps
	@./windows/install-deps.sh build
	@$(MAKE) --no-print-directory $(WIN32_BUILD)/build.ninja $(WIN64_BUILD)/build.ninja
	cmake --build $(WIN32_BUILD) -j $(JOBS) --target zelmar
	cmake --build $(WIN64_BUILD) -j $(JOBS) --target zelmar

test-windows: windows
	@$(MAKE) --no-print-directory build
	./windows/test-windows.sh $(BUILD) $(WIN32_BUILD) $(WIN64_BUILD)

# Installs the Debian packages named in $(1) that are missing.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

# Frame timings of the public API beside a memory floor (Google Benchmark,
# installed when missing; medians of five runs). BENCH_ARGS adds benchmark
# flags, e.g. BENCH_ARGS=--benchmark_filter=scale/1920x1080.
BENCH_ARGS ?=
bench: deps
	$(call install_missing,libbenchmark-dev)
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target zelmar_bench
	$(BUILD)/bench/zelmar_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true $(BENCH_ARGS)

# The same size pairs through OpenCV, libswscale and libyuv (installed when
# missing), one thread each. Not part of `make test`.
bench-peers: deps
	$(call install_missing,libbenchmark-dev libopencv-dev libswscale-dev libyuv-dev)
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target zelmar_bench_peers
	$(BUILD)/bench/zelmar_bench_peers

# zelmarscale against GStreamer's videoscale (catrom and its default method)
# on the same pre-made BGRx, I420 and NV12 buffers, one thread and eight,
# with the element's cost over a bare zelmarScalePlanes, then whole decode,
# scale and x264enc pipelines. BENCH_GST_ARGS sets more properties of the
# element, e.g. BENCH_GST_ARGS=filter=fixed-cubic. Not part of `make test`.
BENCH_GST_ARGS ?=
.PHONY: bench-gst
bench-gst: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target zelmarscale_bench
	$(BUILD)/gst/bench/zelmarscale_bench $(BENCH_GST_ARGS)

# The zelmar command's frames per second through pipes beside bare pipes,
# and a folder of camera-sized JPEGs beside vipsthumbnail (Debian package
# libvips-tools, installed when missing). ROUNDS rounds, medians.
.PHONY: bench-cli
ROUNDS ?= 5
bench-cli: deps
	$(call install_missing,libvips-tools)
	@$(MAKE) --no-print-directory build
	./bench/cli_bench.sh $(BUILD) $(ROUNDS)

# The Python module beside cv2.resize and PIL.Image.resize: ms per frame on
# one core and with threads, and the cost of a Python call. Not part of
# `make test`.
.PHONY: bench-python
bench-python: deps
	@$(MAKE) --no-print-directory build
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/python_peers.py

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WIN32_BUILD) $(WIN64_BUILD)
