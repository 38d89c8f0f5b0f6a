# One-command set-up, build and test on Debian 12.
BUILD_DIR   ?= build
ASAN_DIR    ?= build-asan
FUZZ_DIR    ?= build-fuzz
BUILD_TYPE  ?= RelWithDebInfo
PREFIX      ?= /usr/local
JOBS        ?= $(shell nproc)
WERROR      ?= ON

# Everything building, running and testing needs, from Debian's packages only.
DEB_PACKAGES := \
	build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format \
	qt6-base-dev libjpeg62-turbo-dev libjpeg-turbo-progs fonts-liberation2 \
	libgtest-dev libbenchmark-dev \
	xvfb xauth xdotool x11-utils imagemagick poppler-utils \
	cups cups-client cups-bsd printer-driver-cups-pdf \
	desktop-file-utils appstream dpkg-dev file time python3

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test test-asan fuzz bench install package clean format

all: build

deps:
	@missing=""; \
	for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing Debian packages:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	else \
	  echo "All required Debian packages are installed."; \
	fi

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DBIORHYTHM_WERROR=$(WERROR)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/app/biorhythm

# The core and chart code again under AddressSanitizer and UndefinedBehaviorSanitizer, plus the fuzzers.
$(ASAN_DIR)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DBIORHYTHM_SANITIZE=ON -DBIORHYTHM_FUZZ=ON -DBIORHYTHM_WERROR=$(WERROR)

test-asan: deps $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

test: build test-asan
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIORHYTHM_BENCH=ON -DBIORHYTHM_WERROR=$(WERROR)
	cmake --build build-bench -j $(JOBS)
	./scripts/run-benchmarks build-bench

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	cd $(BUILD_DIR) && cpack -G DEB

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) build-bench
