# The two commands of the README. Both install what is missing, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test clean screenshot bench install package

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

# `make install DESTDIR=/tmp/stage` or as root into /usr/local; `make package` builds the .deb.
install: build
	cmake --install $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
