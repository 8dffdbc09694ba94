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

SANITIZE_DIR ?= $(BUILD_DIR)-tsan
CLANG_DIR    ?= $(BUILD_DIR)-clang
ASAN_DIR     ?= $(BUILD_DIR)-asan
FUZZ_DIR     ?= $(BUILD_DIR)-fuzz
# How long `make fuzz` runs each harness, and how long `make test` does.
FUZZ_SECONDS       ?= 600
FUZZ_CHECK_SECONDS ?= 15
FUZZERS := state-text audio-reader

# Every AddressSanitizer, UndefinedBehaviorSanitizer and leak report is fatal, in the tests and in
# the programs they start, and goes to a file as well, so a report in a child process is not lost
# in the output a test keeps to itself. Only what tests/sanitizers/ubsan.supp names is let pass.
SANITIZER_REPORTS := $(CURDIR)/$(ASAN_DIR)/sanitizer-reports
SANITIZER_ENV := \
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:exitcode=86:log_path=$(SANITIZER_REPORTS)/asan \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=86:log_path=$(SANITIZER_REPORTS)/ubsan:suppressions=$(CURDIR)/tests/sanitizers/ubsan.supp \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp
# Left out of the sanitizer run (it runs in the plain build): the core alone has no editor to
# answer the host's question for.
ASAN_EXCLUDED := AudioCallback.AnswersTheHostWithFixedValues

.PHONY: all deps configure build test sanitize asan clang fuzz-build fuzz fuzz-check bench run install package clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# The thread stress test and the loop recorder's hand-over, built alone under ThreadSanitizer on
# the core, and the stress test again with the window opening and closing.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREWLINGER_SANITIZER=thread \
		-DBREWLINGER_BUILD_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) --parallel $(JOBS) --target brewlinger-stress-tests brewlinger-stress-window-tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(WITH_DISPLAY) $(SANITIZE_DIR)/tests/brewlinger-stress-tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(WITH_DISPLAY) $(SANITIZE_DIR)/tests/brewlinger-stress-window-tests

# The unit tests of the core and the renderer (with its bad-input tests, which start it) under
# AddressSanitizer and UndefinedBehaviorSanitizer, leak checking on. The window, the standalone
# app and the LV2 bundle stay out: building them too would cost CI over an hour.
asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREWLINGER_SANITIZER=address,undefined \
		-DBREWLINGER_BUILD_BENCHMARKS=OFF
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(ASAN_DIR) --parallel $(JOBS) --target brewlinger-core-tests brewlinger-render
	rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS)
	$(SANITIZER_ENV) $(ASAN_DIR)/tests/brewlinger-core-tests --gtest_filter=-$(ASAN_EXCLUDED) \
		|| { cat $(SANITIZER_REPORTS)/* 2>/dev/null; exit 1; }
	@if [ -n "$$(ls -A $(SANITIZER_REPORTS))" ]; then cat $(SANITIZER_REPORTS)/*; exit 1; fi

# The libFuzzer harnesses (fuzz/), built with clang. `make fuzz` runs each for FUZZ_SECONDS and
# keeps what it learns in $(FUZZ_DIR)/corpus; `make fuzz-check` (part of `make test`) replays the
# committed corpora, regression inputs included, and fuzzes each harness briefly.
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREWLINGER_FUZZ=ON \
		-DBREWLINGER_BUILD_TESTS=OFF -DBREWLINGER_BUILD_BENCHMARKS=OFF
	cmake --build $(FUZZ_DIR) --parallel $(JOBS) --target $(addprefix brewlinger-fuzz-,$(FUZZERS))

fuzz: fuzz-build
	bash fuzz/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZERS)

fuzz-check: fuzz-build
	bash fuzz/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_CHECK_SECONDS) $(FUZZERS)

# The engine and its tests built with clang: its own maths must give GCC's bits (the identity
# and regression tests hold the recorded ones).
clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_DIR) -DCMAKE_BUILD_TYPE=Release -DBREWLINGER_BUILD_BENCHMARKS=OFF
	cmake --build $(CLANG_DIR) --parallel $(JOBS) --target brewlinger-engine-tests
	$(CLANG_DIR)/tests/brewlinger-engine-tests

test: build sanitize clang fuzz-check asan
	cd $(BUILD_DIR) && $(WITH_DISPLAY) ctest --output-on-failure --timeout 600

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
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(CLANG_DIR) $(ASAN_DIR) $(FUZZ_DIR)
