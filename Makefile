# The two set-up commands: `make run` builds and starts PELK, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# Compiler results are shared between clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: run test deps build

run: build
	cd $(BUILD) && ./pelk

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

deps:
	@bash scripts/install-deps
