# The two commands of the README. Both install what is missing, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test clean screenshot bench fuzz

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./vesmark

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

screenshot: build
	./scripts/screenshot

bench: build
	cd $(BUILD) && for b in ./vesmark_bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)

# libFuzzer targets and their seed corpus, in a build folder of their own (clang).
# Run one with e.g.: cd build-fuzz && ./vesmark_fuzz_load_image corpus/load_image -max_total_time=600
FUZZ_BUILD ?= build-fuzz
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESMARK_FUZZ=ON \
	  -DVESMARK_BUILD_TESTS=OFF -DVESMARK_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vesmark_fuzz_load_image vesmark_fuzz_exif_date \
	  vesmark_fuzz_caption vesmark_fuzz_corpus
