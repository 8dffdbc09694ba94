# Brewlinger: `make run` builds, installs the plug-ins for this user and starts the app;
# `make test` builds and runs every test; `make package` builds the Debian package. All install
# missing Debian packages first.

BUILD_DIR  ?= build
BUILD_TYPE ?= Release
JOBS       ?= $(shell nproc)
ARTEFACTS  := $(BUILD_DIR)/Brewlinger_artefacts/$(BUILD_TYPE)
VST3_DIR   ?= $(HOME)/.vst3
LV2_DIR    ?= $(HOME)/.lv2

# GUI tests need a display; without one they run inside a virtual X server.
ifeq ($(strip $(DISPLAY)),)
WITH_DISPLAY := xvfb-run -a -s "-screen 0 1920x1200x24"
else
WITH_DISPLAY :=
endif

# The preview bars the tests render go to a cache folder in the build tree, not the user's.
TEST_CACHE := XDG_CACHE_HOME=$(CURDIR)/$(BUILD_DIR)/test-cache

SANITIZE_DIR ?= $(BUILD_DIR)-tsan
SAN_DIR      ?= $(BUILD_DIR)-san
# How long `make fuzz` runs each harness, and how long `make test` does.
FUZZ_SECONDS       ?= 600
FUZZ_CHECK_SECONDS ?= 15
FUZZERS := state-text encoded-state audio-reader

# The sanitizers' run-time options live in tests/sanitizers/options.sh; every AddressSanitizer
# and UBSan report of `make asan` is also written to $(SANITIZER_REPORTS).
SHELL := /bin/bash
SANITIZER_REPORTS := $(CURDIR)/$(SAN_DIR)/sanitizer-reports
SANITIZER_OPTIONS := . $(CURDIR)/tests/sanitizers/options.sh
# Left out of the sanitizer run (it runs in the plain build): the core alone has no editor to
# answer the host's question for.
ASAN_EXCLUDED := AudioCallback.AnswersTheHostWithFixedValues

.PHONY: all deps configure build check test tsan-build sanitize san-build asan clang fuzz fuzz-check bench run install package clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# The inner loop: rebuilds only what changed and runs the plain build's unit tests in one program
# (the hosts, the packages, the sanitizers and the fuzzers stay with `make test`).
$(BUILD_DIR)/CMakeCache.txt:
	$(MAKE) configure

check: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target brewlinger-tests
	$(TEST_CACHE) $(WITH_DISPLAY) $(BUILD_DIR)/tests/brewlinger-tests --gtest_brief=1

# The thread stress test and the loop recorder's hand-over, built alone under ThreadSanitizer on
# the core, and the stress test again with the window opening and closing.
tsan-build: $(if $(NO_DEPS),,deps)
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREWLINGER_SANITIZER=thread \
		-DBREWLINGER_BUILD_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) --parallel $(JOBS) --target brewlinger-stress-tests brewlinger-stress-window-tests

sanitize: $(if $(NO_BUILD),,tsan-build)
	$(SANITIZER_OPTIONS) && $(TEST_CACHE) $(SANITIZE_DIR)/tests/brewlinger-stress-tests --gtest_brief=1
	$(SANITIZER_OPTIONS) && $(TEST_CACHE) $(WITH_DISPLAY) $(SANITIZE_DIR)/tests/brewlinger-stress-window-tests --gtest_brief=1

# One clang tree with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage serves
# three checks: the engine built with a second compiler (make clang), the core's unit tests and
# the renderer under the sanitizers (make asan), and the fuzz harnesses (make fuzz-check, make
# fuzz). It builds only those programs: the window, the standalone app and the LV2 bundle are
# checked by the plain build.
san-build: $(if $(NO_DEPS),,deps)
	CC=clang CXX=clang++ cmake -S . -B $(SAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DBREWLINGER_SANITIZER=address,undefined -DBREWLINGER_FUZZ=ON -DBREWLINGER_BUILD_BENCHMARKS=OFF
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(SAN_DIR) --parallel $(JOBS) --target brewlinger-engine-tests \
		brewlinger-core-tests brewlinger-render $(addprefix brewlinger-fuzz-,$(FUZZERS))

# The engine and its tests built with clang: its own maths must give GCC's bits (the identity
# and regression tests hold the recorded ones).
clang: $(if $(NO_BUILD),,san-build)
	$(SANITIZER_OPTIONS) && $(SAN_DIR)/tests/brewlinger-engine-tests --gtest_brief=1

# The unit tests of the core and the renderer (with its bad-input tests, which start it) under
# AddressSanitizer and UndefinedBehaviorSanitizer, leak checking on, in two halves at once (one a
# core), each with a temporary and cache folder of its own. Any report fails the run, whether or not the
# test that caused it saw it.
ASAN_SHARDS := 0 1
asan: $(if $(NO_BUILD),,san-build)
	rm -rf $(SANITIZER_REPORTS) $(SAN_DIR)/asan-shard-* && mkdir -p $(SANITIZER_REPORTS)
	$(SANITIZER_OPTIONS) $(SANITIZER_REPORTS) && \
	for shard in $(ASAN_SHARDS); do \
		mkdir -p $(SAN_DIR)/asan-shard-$$shard.tmp; \
		TMPDIR=$(CURDIR)/$(SAN_DIR)/asan-shard-$$shard.tmp XDG_CACHE_HOME=$(CURDIR)/$(SAN_DIR)/asan-shard-$$shard.tmp GTEST_TOTAL_SHARDS=$(words $(ASAN_SHARDS)) GTEST_SHARD_INDEX=$$shard \
			$(SAN_DIR)/tests/brewlinger-core-tests --gtest_brief=1 --gtest_filter=-$(ASAN_EXCLUDED) \
			> $(SAN_DIR)/asan-shard-$$shard.log 2>&1 & \
	done; \
	failed=0; for job in $$(jobs -p); do wait $$job || failed=1; done; \
	cat $(SAN_DIR)/asan-shard-*.log; \
	if [ $$failed -ne 0 ] || [ -n "$$(ls -A $(SANITIZER_REPORTS))" ]; then cat $(SANITIZER_REPORTS)/* 2>/dev/null; exit 1; fi

# The libFuzzer harnesses (fuzz/). `make fuzz` runs each for FUZZ_SECONDS and keeps what it learns
# in $(SAN_DIR)/corpus; `make fuzz-check` (part of `make test`) replays the committed corpora,
# regression inputs included, and fuzzes each harness briefly.
fuzz: san-build
	bash fuzz/run-fuzzers.sh $(SAN_DIR) $(FUZZ_SECONDS) $(FUZZERS)

fuzz-check: $(if $(NO_BUILD),,san-build)
	bash fuzz/run-fuzzers.sh $(SAN_DIR) $(FUZZ_CHECK_SECONDS) $(FUZZERS)

# Every check, in two lanes once the Release build is done: ctest in the plain build (its timing
# tests allow for a busy machine), and beside it at nice 10, with a temporary folder of its own,
# the sanitizer trees' builds and then their checks. Each step says how long it took; ctest's
# verdict comes last. (NO_BUILD=1 runs a check on the tree as it is; NO_DEPS=1 leaves the packages
# alone, which the Release build installed and the package test meanwhile installs into.)
TEST_LOGS := $(BUILD_DIR)/test-logs
TIMED := bash scripts/timed.sh
test: build
	rm -rf $(TEST_LOGS) $(SAN_DIR)/tmp && mkdir -p $(TEST_LOGS) $(SAN_DIR)/tmp
	( ( export TMPDIR=$(CURDIR)/$(SAN_DIR)/tmp; \
	    nice -n 10 $(TIMED) "ThreadSanitizer build" $(MAKE) -j1 --no-print-directory NO_DEPS=1 tsan-build \
	    && nice -n 10 $(TIMED) "sanitizer build" $(MAKE) -j1 --no-print-directory NO_DEPS=1 san-build \
	    && for check in clang asan fuzz-check sanitize; do \
		nice -n 10 $(TIMED) "make $$check" $(MAKE) -j1 --no-print-directory NO_BUILD=1 $$check || exit 1; done \
	  ) > $(TEST_LOGS)/sanitized.log 2>&1; echo $$? > $(TEST_LOGS)/sanitized.status ) & \
	$(TIMED) ctest bash -c 'cd $(BUILD_DIR) && $(WITH_DISPLAY) ctest --output-on-failure --timeout 600' | tee $(TEST_LOGS)/ctest.log; \
	status=$${PIPESTATUS[0]}; wait; \
	echo "---- the sanitizer trees and their checks:"; cat $(TEST_LOGS)/sanitized.log; \
	grep -h "^make test:" $(TEST_LOGS)/sanitized.log $(TEST_LOGS)/ctest.log; \
	[ "$$(cat $(TEST_LOGS)/sanitized.status)" = 0 ] || { echo "make test: the sanitizer checks failed"; status=1; }; \
	echo "---- ctest:"; grep -E "tests passed|tests failed|Total Test time" $(TEST_LOGS)/ctest.log; \
	exit $$status

bench: build
	$(BUILD_DIR)/bench/brewlinger-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

install: build
	mkdir -p "$(VST3_DIR)" "$(LV2_DIR)"
	rm -rf "$(VST3_DIR)/Brewlinger.vst3" "$(LV2_DIR)/Brewlinger.lv2"
	cp -r "$(ARTEFACTS)/VST3/Brewlinger.vst3" "$(VST3_DIR)/"
	cp -r "$(ARTEFACTS)/LV2/Brewlinger.lv2" "$(LV2_DIR)/"
	@echo "VST3 installed in $(VST3_DIR)/Brewlinger.vst3"
	@echo "LV2 installed in $(LV2_DIR)/Brewlinger.lv2"

# The Debian package, from this build's own artefacts (the same bundles `make install` copies).
package: build
	cmake --build $(BUILD_DIR) --target package
	@echo "Install it with: sudo apt-get install ./$$(ls -1t $(BUILD_DIR)/brewlinger_*.deb | head -n 1)"

run: install
	@if [ -n "$(DISPLAY)" ]; then \
		echo "Starting $(ARTEFACTS)/Standalone/Brewlinger"; \
		"$(ARTEFACTS)/Standalone/Brewlinger"; \
	else \
		echo "No display: the standalone app is $(ARTEFACTS)/Standalone/Brewlinger (start it from a desktop session)."; \
	fi

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(SAN_DIR)
