# The front door: make run, make test, make bench, make fuzz.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
DEBUG_DIR := build/debug
RELEASE_DIR := build/release
FUZZ_DIR := build/fuzz
CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
FUZZ_SECONDS ?= 60
# Paths relative to the checkout in ccache's keys, so every clone shares the cache.
export CCACHE_BASEDIR := $(CURDIR)
# Debug builds carry -g; without this ccache keys them by the build folder and two clones
# never share a cached object.
export CCACHE_NOHASHDIR := true

.PHONY: all deps run test bench fuzz build-release build-debug clean

all: build-release

deps:
	@scripts/install-deps

build-release: deps
	@cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DGATELOG_TESTS=OFF -DGATELOG_BENCH=ON >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

build-debug: deps
	@cmake -S . -B $(DEBUG_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DGATELOG_SANITIZE=ON >/dev/null
	@cmake --build $(DEBUG_DIR) -j $(JOBS)

run: build-release
	@scripts/run-gatelog $(RELEASE_DIR) $(ARGS)

test: build-debug
	@cd $(DEBUG_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j $(JOBS)

bench: build-release
	@scripts/run-benchmarks $(RELEASE_DIR)

fuzz:
	@scripts/install-deps fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DGATELOG_FUZZ=ON -DGATELOG_TESTS=OFF -DGATELOG_GUI=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf build
