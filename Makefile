# One-command set-up, build and test on Debian 12.
BUILD_DIR   ?= build
ASAN_DIR    ?= build-asan
BENCH_DIR   ?= build-bench
BUILD_TYPE  ?= RelWithDebInfo
PREFIX      ?= /usr/local
JOBS        ?= $(shell nproc)
WERROR      ?= ON
# The one version, as CMakeLists.txt's project() names it.
VERSION     := $(shell sed -n 's/^project.biorhythm VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
DIST_DIR    ?= $(BUILD_DIR)

# Debian's packages only, in four sets, so that a first `make run` installs the least.
# Building and running the programs (Boost.Beast's headers for the HTTP service).
RUN_PACKAGES := \
	build-essential cmake ninja-build pkg-config \
	qt6-base-dev libjpeg62-turbo-dev libcsv-dev libfontconfig-dev fonts-liberation2 \
	qt6-translations-l10n libboost-dev
# `make package`: dpkg-shlibdeps works out Depends; CPack's DEB generator finds binaries with file.
PACKAGE_PACKAGES := dpkg-dev file
# `make test`: GoogleTest, clang for the sanitizer build and the fuzzers, clang-format, an X
# server and tools to drive it, image and PDF tools (qpdf checks a PDF's cross-references), a
# private CUPS with a PDF printer, the accessibility bus and the screen reader itself (with its
# speech server and a window manager to give it an active window), a Wayland compositor with
# Qt's Wayland plugin, GNOME's Adwaita styles, time zones for the PDF dates, the desktop entry
# checker, AppStream's validator and catalog composer, manual-page and Debian package checkers,
# GNU parallel for the sharded batch, strace for the order of its writes, acl and attr for the
# ACLs and extended attributes a replaced file keeps, gdb to change a batch file between its
# two readings, bindfs for a file system (FUSE) without files that have no name, curl, the HTTP
# service's client, PyYAML to read its Kubernetes manifest, Python's icalendar and khal to read the
# calendar files back, and Chromium with Node.js for the page's browser test (its npm packages
# come from tests/serve/browser/'s lockfile).
TEST_PACKAGES := \
	$(PACKAGE_PACKAGES) \
	libgtest-dev clang libclang-rt-14-dev clang-format libjpeg-turbo-progs \
	xvfb xauth xdotool x11-utils python3 imagemagick poppler-utils qpdf \
	cups cups-client cups-bsd printer-driver-cups-pdf \
	dbus at-spi2-core systemd tzdata \
	orca speech-dispatcher openbox weston qt6-wayland adwaita-qt6 \
	desktop-file-utils appstream appstream-compose groff-base lintian parallel strace acl attr gdb \
	bindfs curl python3-yaml python3-icalendar khal chromium nodejs
# `make bench`: Google Benchmark, GNU time for the peak memory of whole processes, wrk, the HTTP
# service's load, aiohttp with Pillow (and DejaVu's TrueType fonts) for the service a user would
# write instead, and XCB's DAMAGE extension for the timer that sees the window's first paint from
# outside the program.
BENCH_PACKAGES := libbenchmark-dev time wrk python3-aiohttp python3-pil fonts-dejavu-core \
	libxcb-damage0-dev

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Installs those of the packages $(1) that are missing, with one apt-get call.
define install-missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing Debian packages:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	else \
	  echo "All required Debian packages are installed."; \
	fi
endef

CMAKE_CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	-DCMAKE_INSTALL_PREFIX=$(PREFIX) -DBIORHYTHM_WERROR=$(WERROR)

.PHONY: all deps deps-run deps-package deps-test deps-bench deps-npm configure configure-light programs \
	build run check test test-asan bench install package dist clean format

all: build

# Everything every target below needs.
deps:
	$(call install-missing,$(RUN_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES))

deps-run:
	$(call install-missing,$(RUN_PACKAGES))

deps-package:
	$(call install-missing,$(RUN_PACKAGES) $(PACKAGE_PACKAGES))

deps-test:
	$(call install-missing,$(RUN_PACKAGES) $(TEST_PACKAGES))

deps-bench:
	$(call install-missing,$(RUN_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES))

# The browser test's npm packages (puppeteer-core, axe-core) in the build tree, exactly as the
# lockfile names them; no package downloads a browser, the test drives Debian's chromium.
NPM_DIR := $(BUILD_DIR)/npm
deps-npm: $(NPM_DIR)/node_modules/.package-lock.json

$(NPM_DIR)/node_modules/.package-lock.json: tests/serve/browser/package.json tests/serve/browser/package-lock.json
	@command -v npm >/dev/null || { echo "Installing Debian's npm"; $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends npm; }
	mkdir -p $(NPM_DIR)
	cp tests/serve/browser/package.json tests/serve/browser/package-lock.json $(NPM_DIR)/
	cd $(NPM_DIR) && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund
	touch $@

# A tree without tests, unless one is configured already (then it stays as it is).
configure-light:
	@[ -f $(BUILD_DIR)/build.ninja ] || $(CMAKE_CONFIGURE) -DBUILD_TESTING=OFF

# The same tree with every test; a light tree is switched over.
configure:
	@grep -qx 'BUILD_TESTING:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt 2>/dev/null && \
	  [ -f $(BUILD_DIR)/build.ninja ] || $(CMAKE_CONFIGURE) -DBUILD_TESTING=ON

# Only the window and the command-line renderer.
programs: deps-run configure-light
	cmake --build $(BUILD_DIR) -j $(JOBS) --target biorhythm biorhythm-render

run: programs
	./$(BUILD_DIR)/app/biorhythm

# Everything, tests included, warnings as errors.
build: deps-test configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The core and chart code again under AddressSanitizer and UndefinedBehaviorSanitizer, plus the fuzzers.
$(ASAN_DIR)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DBIORHYTHM_SANITIZE=ON -DBIORHYTHM_FUZZ=ON -DBIORHYTHM_WERROR=$(WERROR) \
	  -DBIORHYTHM_NPM_MODULES=$(abspath $(NPM_DIR))/node_modules

test-asan: deps-test deps-npm $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# The fast loop: the unit and style tests of the normal tree, about half a minute on 2 cores.
check: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L '^(unit|style)$$'

# The whole suite, as CI runs it.
test: build test-asan deps-npm
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Unhardened, as the figures in docs/performance.md were measured.
bench: deps-bench
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIORHYTHM_BENCH=ON \
	  -DBIORHYTHM_HARDENING=OFF -DBIORHYTHM_WERROR=$(WERROR)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	./scripts/run-benchmarks $(BENCH_DIR)

# The programs, their manual pages and the desktop files; no tests needed.
install: deps-run configure-light
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: deps-package configure-light
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && cpack -G DEB

# The source release of the commit checked out: only what is committed, under one folder
# biorhythm-VERSION/, with the commit's date on every member; gzip -n stores no name or time.
dist:
	@[ -n "$(VERSION)" ] || { echo "make dist: no version in CMakeLists.txt's project()" >&2; exit 1; }
	@git diff-index --quiet HEAD -- || echo "make dist: uncommitted changes are left out" >&2
	mkdir -p $(DIST_DIR)
	git -c tar.umask=0022 archive --format=tar --prefix=biorhythm-$(VERSION)/ HEAD | gzip -9 -n >$(DIST_DIR)/biorhythm-$(VERSION).tar.gz.tmp
	mv $(DIST_DIR)/biorhythm-$(VERSION).tar.gz.tmp $(DIST_DIR)/biorhythm-$(VERSION).tar.gz
	cd $(DIST_DIR) && sha256sum biorhythm-$(VERSION).tar.gz >SHA256SUMS.tmp && mv SHA256SUMS.tmp SHA256SUMS
	@echo "$(DIST_DIR)/biorhythm-$(VERSION).tar.gz and $(DIST_DIR)/SHA256SUMS written"

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(BENCH_DIR)
