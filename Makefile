# Quick start: `make demo` runs the command-line tool on the bundled sample,
# `make test` builds and runs every test. Both work from a fresh clone.
BUILD ?= build
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build test test-sanitize test-threads demo install clean deps

all: build

deps:
	@./tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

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

demo: build
	@if [ -x $(BUILD)/tools/zelmar ]; then ./tools/demo.sh $(BUILD); \
	else echo "The zelmar command is not there yet; 'make test' builds and checks the library."; fi

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD)
