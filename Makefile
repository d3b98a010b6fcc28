# Front-end to CMake presets. `make test` is what CI runs.
.PHONY: all configure build test run install package asan tsan bench fuzz clean bootstrap

PRESET ?= default
LABEL ?=
PREFIX ?= /usr/local
DESTDIR ?=
SECONDS ?= 60
FUZZ_JOBS ?= $(shell nproc)
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
             -fno-omit-frame-pointer -g

all: build

# The presets for the phone's processors need the cross packages as well.
CROSS_PRESETS := aarch64 armhf

bootstrap:
	@tools/bootstrap $(if $(filter $(PRESET),$(CROSS_PRESETS)),--cross)

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET) $(if $(LABEL),-L '$(LABEL)')

configure: bootstrap
	@cmake --preset $(PRESET) >/dev/null

# Only what the demo runs: a first `make run` need not build every test and benchmark.
run: configure
	@cmake --build --preset $(PRESET) --target run_deps
	@tools/run-demo build/$(PRESET)

# The installed tree under PREFIX (below DESTDIR when set, as for a staged installation):
# builds what it installs, and only that.
install: configure
	@cmake --build --preset $(PRESET) --target install_deps
	@DESTDIR="$(DESTDIR)" cmake --install build/$(PRESET) --prefix "$(PREFIX)"

# The Debian package of the desktop build, checked with lintian where the distribution has it.
package: configure
	@tools/bootstrap --package
	@cmake --build --preset $(PRESET)
	@cd build/$(PRESET) && cpack --config CPackConfig.cmake >/dev/null
	@deb=$$(ls build/$(PRESET)/package/*.deb) && echo "package: $$deb" && \
	  if command -v lintian >/dev/null; then lintian --fail-on error,warning "$$deb"; fi

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

tsan:
	@$(MAKE) --no-print-directory test PRESET=tsan

bench: build
	@bench/run build/$(PRESET)

# libFuzzer targets, built with clang into build/fuzz, each fuzzed for SECONDS seconds.
fuzz: bootstrap
	@cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVEX_LIBFUZZER=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	@cmake --build build/fuzz --target fuzz_targets
	@fuzz/run build/fuzz $(SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf build
