# Two commands for a new machine:
#   make run   - installs what is missing, builds the two programs, and starts the trainer in your data folder
#   make test  - installs what is missing, builds everything, and runs the whole test suite
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The trainer's data folder; empty: $XDG_DATA_HOME/leksotron or ~/.local/share/leksotron.
WORKDIR ?=
PROGRAMS := leksotron leksotron-convert

# A build folder that make run configures first leaves the tests out, since they need packages the
# programs do not; make test switches them on, and from then on make run leaves that as it is.
TESTS_UNLESS_CONFIGURED = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DLK_TESTS=OFF)

.PHONY: run test build programs package check-package clean bench

programs:
	@sh tools/install-deps.sh build
	@cmake -S . -B $(BUILD) -G Ninja $(TESTS_UNLESS_CONFIGURED) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

build:
	@sh tools/install-deps.sh build test
	@cmake -S . -B $(BUILD) -G Ninja -DLK_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@sh tools/run-tests.sh $(BUILD) $(JOBS)

run: programs
	@dir="$$(sh tools/prepare-workdir.sh data $(WORKDIR))" && cd "$$dir" && exec "$(CURDIR)/$(BUILD)/leksotron"

# A Debian package of a stripped release build, in $(BUILD)-package/.
package:
	@sh tools/install-deps.sh build package
	@CMAKE_FLAGS="$(CMAKE_FLAGS)" sh tools/package.sh $(BUILD)-package $(JOBS)

# The package checked by lintian, and its programs run from the unpacked package on its own data.
check-package: build package
	@LK_JOBS=$(JOBS) sh tools/check-package.sh "" $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-package

# The benchmarks, in a build folder of their own (never part of make test); figures in
# $(BUILD)-bench/bench-results.md, explained in docs/PERFORMANCE.md.
bench:
	@sh tools/install-deps.sh build
	@sh bench/deps.sh
	@cmake -S bench -B $(BUILD)-bench -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@bash bench/run.sh $(BUILD)-bench
