# Front-end to CMake presets. `make test` is what CI runs.
.PHONY: all build test run asan tsan bench clean bootstrap

PRESET ?= default
LABEL ?=

all: build

# The presets for the phone's processors need the cross packages as well.
CROSS_PRESETS := aarch64 armhf

bootstrap:
	@tools/bootstrap $(if $(filter $(PRESET),$(CROSS_PRESETS)),--cross)

build: bootstrap
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET) $(if $(LABEL),-L $(LABEL))

run: build
	@tools/run-demo build/$(PRESET)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

tsan:
	@$(MAKE) --no-print-directory test PRESET=tsan

bench: build
	@bench/run build/$(PRESET)

clean:
	rm -rf build
