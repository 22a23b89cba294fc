# The two commands of the README. Both install what is missing, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test clean screenshot bench install package fuzz

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./vesmark

# The suite three times: as built, the whole of it under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the tests that decode on other threads under ThreadSanitizer
# (the list VESMARK_THREAD_TESTS in tests/CMakeLists.txt). Any sanitizer report fails the test.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
SANITIZER_FLAGS = -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" -DVESMARK_BUILD_BENCH=OFF
export ASAN_OPTIONS = halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1
export UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS = halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan.supp
export LSAN_OPTIONS = suppressions=$(CURDIR)/scripts/lsan.supp

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) $(SANITIZER_FLAGS) -DVESMARK_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(TSAN_BUILD) $(SANITIZER_FLAGS) -DVESMARK_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target vesmark_thread_tests
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

screenshot: build
	./scripts/screenshot

bench: build
	cd $(BUILD) && for b in ./vesmark_bench_*; do echo "== $$b"; $$b; done

# `make install DESTDIR=/tmp/stage` or as root into /usr/local; `make package` builds the .deb.
install: build
	cmake --install $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)

# libFuzzer targets and their seed corpus, in a build folder of their own (clang).
# Run one with e.g.: cd build-fuzz && ./vesmark_fuzz_load_image corpus/load_image -max_total_time=600
FUZZ_BUILD ?= build-fuzz
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESMARK_FUZZ=ON \
	  -DVESMARK_BUILD_TESTS=OFF -DVESMARK_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vesmark_fuzz_load_image vesmark_fuzz_intake \
	  vesmark_fuzz_exif_date vesmark_fuzz_caption vesmark_fuzz_corpus
