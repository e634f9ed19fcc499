# The two set-up commands: `make run` builds and starts PELK, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# Compiler results are shared between clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

SANITIZED_BUILD ?= build-sanitized
# Tests of the readers of outside input, run again under the sanitizers.
INPUT_TESTS := ^(JsonInput|SampleCatalog|SamplePoints|SafeFile|ProjectFuzz|ProjectJson|ProjectFile|ElementJson|PatternJson|PortJson|RegionJson|VolumeMaterialJson|TracingHex|AntennaPatternFile|WorkspaceLimits|SettingsJson|SavedCoverageJson|MaterialJson|VolumeGridJson|SavedLocalRegions)[.]
# The worker-thread bodies of the coupled-region studies, run under the same sanitizers.
THREAD_TESTS := ^(ExchangeJobs)[.]
# The CPU engine of the local field and the worker pool that runs its rows, under the same
# sanitizers.
ENGINE_TESTS := ^(VolumeCpuEngine|StepVolumeCpu|VolumePhysics|WorkerPool|StepBatchRunner)[.]

.PHONY: run test test-sanitized check-layers deps build soak

# Only the program and what it runs with (its help documents; the samples are linked when the build
# folder is configured): the tests are built by `make test`.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target pelk pelk_docs -j $(JOBS)
	cd $(BUILD) && ./pelk

# The window tests need a display: without one, the tests run under a private virtual X server.
test: check-layers build test-sanitized
	bash scripts/check-run-tests $(BUILD)
	bash scripts/with-display ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# An hour of the session-reliability run; its figures land in build/validation-runs/Soak/.
soak: build
	bash scripts/with-display $(BUILD)/pelk --ui-test-session-reliability --soak-seconds=3600 \
	  --validation-dir=$(CURDIR)/$(BUILD)/validation-runs/Soak

# No source file includes a folder of a higher layer.
check-layers:
	@bash scripts/check-layers

test-sanitized: deps $(SANITIZED_BUILD)/build.ninja
	cmake --build $(SANITIZED_BUILD) --target pelk_platform_tests pelk_core_tests -j $(JOBS)
	ctest --test-dir $(SANITIZED_BUILD) -R '$(INPUT_TESTS)|$(THREAD_TESTS)|$(ENGINE_TESTS)' --output-on-failure -j $(JOBS)

$(SANITIZED_BUILD)/build.ninja:
	cmake -S . -B $(SANITIZED_BUILD) -G Ninja -DPELK_SANITIZE=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

deps:
	@bash scripts/install-deps
