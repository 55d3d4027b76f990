# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_TSAN ?= build-tsan
FUZZ_SECONDS ?= 20
PROGRAM ?= livestage

.PHONY: all deps build build-asan build-fuzz build-tsan run test unit-test asan-test tsan-test fuzz-test e2e-test emu-test bench clean

all: build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Release -DLIVESTAGE_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS) --target unit_tests

build-tsan: deps
	cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=Release -DLIVESTAGE_TSAN=ON
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target sound_tsan_tests

build-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=Release -DLIVESTAGE_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers

run: build
	bash scripts/run-show $(BUILD) $(PROGRAM)

unit-test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same unit tests under AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
asan-test: build-asan
	cd $(BUILD_ASAN) && ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The sound tests, whose mixing and decoding threads run beside the program thread, under
# ThreadSanitizer; any report fails.
tsan-test: build-tsan
	TSAN_OPTIONS=halt_on_error=1 $(BUILD_TSAN)/sound_tsan_tests

# Every file reader's fuzz target, for a bounded time each, from its seed corpus.
fuzz-test: build-fuzz
	bash tests/fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

# The effect and kit tests on emulated processors: a baseline x86-64 one (Nehalem), where every
# kernel runs its portable form, and an AVX2 one (Haswell), where the AVX2 forms are held to the
# portable ones. Each run checks that the processor check picks the form it should. The tests are
# those of effect_tests, every test in tests/effects/ (see CMakeLists.txt), so a new suite there
# runs too. Emulation makes them slow (about 5 minutes under Nehalem and 6 to 7 under Haswell
# here), so `make test` leaves them out.
emu-test: build
	cd $(BUILD) && LIVESTAGE_EXPECTED_LANES=Portable qemu-x86_64 -cpu Nehalem ./effect_tests --gtest_brief=1
	cd $(BUILD) && LIVESTAGE_EXPECTED_LANES=Avx2 qemu-x86_64 -cpu Haswell ./effect_tests --gtest_brief=1

e2e-test: build
	bash tests/e2e/sound.sh $(BUILD)
	bash tests/e2e/run.sh $(BUILD)
	bash tests/e2e/showfiles.sh $(BUILD)
	bash tests/e2e/sources.sh $(BUILD)
	bash tests/e2e/effects.sh $(BUILD)
	bash tests/e2e/panel.sh $(BUILD)
	bash tests/e2e/editing.sh $(BUILD)
	bash tests/e2e/parambox.sh $(BUILD)
	bash tests/e2e/wayout.sh $(BUILD)
	bash tests/e2e/quitdialogs.sh $(BUILD)
	bash tests/e2e/slowexit.sh $(BUILD)
	bash tests/e2e/fusefat.sh $(BUILD)
	bash tests/e2e/latency.sh $(BUILD)

test: unit-test asan-test tsan-test fuzz-test e2e-test

bench: build
	$(BUILD)/benchmarks

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_TSAN)
