# Two commands for a new machine:
#   make run   - installs what is missing, builds, and starts the trainer in your data folder
#   make test  - installs what is missing, builds, and runs the whole test suite
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
DATA_HOME := $(if $(XDG_DATA_HOME),$(XDG_DATA_HOME),$(HOME)/.local/share)
WORKDIR ?= $(DATA_HOME)/leksotron

.PHONY: run test build deps configure clean bench

deps:
	@sh tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@sh tools/prepare-workdir.sh "$(WORKDIR)" data
	@cd "$(WORKDIR)" && exec "$(CURDIR)/$(BUILD)/leksotron"

clean:
	rm -rf $(BUILD)

# The benchmarks, in a build folder of their own (never part of make test); figures in
# $(BUILD)-bench/bench-results.md, explained in docs/PERFORMANCE.md.
bench: deps
	@sh bench/deps.sh
	@cmake -S bench -B $(BUILD)-bench -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@bash bench/run.sh $(BUILD)-bench
