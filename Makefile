# The project's everyday commands. Each installs what it lacks first.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

BUILD_PACKAGES = cmake make g++ libjpeg-dev libpng-dev
# prepare.sh's: ImageMagick, with the sRGB profile (icc-profiles-free) and a
# standard CMYK one (Ghostscript's, libgs-common) it converts photos through,
# and libheif's own decoder (libheif-examples), which keeps a HEIC's or an
# AVIF's colour profile; its tests make photos in other colour spaces with
# colord-data's profiles.
PREPARE_PACKAGES = imagemagick icc-profiles-free libgs-common libheif-examples
TEST_PACKAGES = $(BUILD_PACKAGES) libgtest-dev nlohmann-json3-dev mandoc $(PREPARE_PACKAGES) colord-data cc1541 strace curl
EMULATOR_PACKAGES = $(TEST_PACKAGES) chromium p7zip-full
VICE_CORE = $(BUILD)/vice-core
DEB_PACKAGES = build-essential debhelper dpkg-dev lintian git
WEB_PACKAGES = emscripten cmake make dpkg-dev p7zip-full imagemagick liblcms2-2 libgs-common
WEB_TEST_PACKAGES = $(TEST_PACKAGES) chromium python3 media-types unzip node-acorn
WEB_PORT ?= 8000

# Windows: mingw-w64 against libraries built from Debian's sources of the
# installed versions (or the nearest that can be fetched); tested under Wine
# (Debian puts its loader off PATH).
WINDOWS_BUILD ?= build-windows
WINDOWS_PACKAGES = $(BUILD_PACKAGES) dpkg-dev g++-mingw-w64-x86-64 nasm
WINDOWS_TEST_PACKAGES = $(TEST_PACKAGES) $(WINDOWS_PACKAGES) wine64 unzip
WINE ?= /usr/lib/wine/wine64
WINDOWS_CMAKE = cmake -S . -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH=$(abspath $(WINDOWS_BUILD))/libs -DTILECAST_TESTS=OFF

.PHONY: all build demo install deb prepare fill-frame test bench sanitize-test emulator-test memcheck windows windows-test windows-zip web web-zip web-serve web-test web-test-repeat fresh-test clean

all: build

build:
	./scripts/install-deps.sh $(BUILD_PACKAGES)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tilecast tilecast-view tilecast-disk

# Converts the bundled example photo, and draws what the machine will show.
demo: build
	$(BUILD)/tilecast -v < examples/grace_hopper.jpg > grace_hopper.prg
	$(BUILD)/tilecast-view < grace_hopper.prg > docs/grace_hopper.png
	@echo "Wrote grace_hopper.prg (run it on a Commodore 64 or an emulator) and docs/grace_hopper.png."

# The programs, their manual pages, the README with the pictures it shows and
# its example scripts, under $(DESTDIR)$(PREFIX): bin, share/man/man1,
# share/doc/tilecast.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package of the last commit, built by dpkg-buildpackage (which runs
# the tests) and checked by lintian: $(BUILD)/deb/tilecast_<version>-1_<arch>.deb.
deb:
	./scripts/install-deps.sh $(DEB_PACKAGES)
	./scripts/build-deb.sh $(BUILD)/deb $(JOBS)

# The example photo prepared (upright, cut to a PAL screen's shape, shrunk to
# 320 by 200), converted and drawn as that screen shows it beside the plain one.
prepare: build
	./scripts/install-deps.sh $(PREPARE_PACKAGES)
	examples/prepare.sh examples/grace_hopper.jpg > $(BUILD)/grace_hopper_prepared.jpg
	$(BUILD)/tilecast < $(BUILD)/grace_hopper_prepared.jpg > $(BUILD)/grace_hopper_prepared.prg
	$(BUILD)/tilecast-view --screen pal < $(BUILD)/grace_hopper_prepared.prg > docs/grace_hopper_prepared.png
	@echo "Wrote docs/grace_hopper_prepared.png."

# The older name: fill-frame.sh is now prepare.sh with its defaults.
fill-frame: prepare

test:
	./scripts/install-deps.sh $(TEST_PACKAGES)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test:
	./scripts/install-deps.sh $(TEST_PACKAGES)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILECAST_TESTS=ON -DTILECAST_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# Every program shown on an emulated C64 (VICE's x64sc core in headless
# Chromium), frame by frame. The browser driver is pinned by the lock file (a
# release that runs on Debian 12's node 18), the core by its checksum.
emulator-test:
	./scripts/install-deps.sh $(EMULATOR_PACKAGES)
	command -v npm >/dev/null 2>&1 || ./scripts/install-deps.sh nodejs npm
	cd tests/emulator && npm ci --ignore-scripts --no-audit --no-fund
	./scripts/vice-core.sh $(VICE_CORE)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tilecast tilecast-disk tilecast_emulator_tests
	TILECAST_VICE_CORE=$(abspath $(VICE_CORE)) $(BUILD)/tests/tilecast_emulator_tests

# Time per call of the stages (Google Benchmark); bench/whole_run.sh times whole runs.
bench:
	./scripts/install-deps.sh $(BUILD_PACKAGES) libbenchmark-dev
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tilecast_bench
	$(BUILD)/bench/tilecast_bench

# No leak and no invalid access under valgrind, on a success and on a failed write.
memcheck: build
	./scripts/install-deps.sh valgrind
	valgrind -q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all --error-exitcode=9 \
	  $(BUILD)/tilecast < examples/grace_hopper.jpg > /dev/null
	valgrind -q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all --error-exitcode=9 \
	  $(BUILD)/tilecast -q < examples/grace_hopper.jpg > /dev/full; test $$? -eq 1
	$(BUILD)/tilecast < examples/grace_hopper.jpg | valgrind -q --leak-check=full --show-leak-kinds=all \
	  --errors-for-leak-kinds=all --error-exitcode=9 $(BUILD)/tilecast-view > /dev/null

# tilecast.exe and tilecast-view.exe, statically linked.
windows:
	./scripts/install-deps.sh $(WINDOWS_PACKAGES)
	./scripts/windows-libraries.sh $(WINDOWS_BUILD)
	$(WINDOWS_CMAKE) -B $(WINDOWS_BUILD)/tilecast
	cmake --build $(WINDOWS_BUILD)/tilecast -j $(JOBS) --target tilecast tilecast-view tilecast-disk

# The Windows programs under Wine against the Linux ones, and their zip; the
# same tests on a build that leaves standard input and output in text mode
# must fail.
windows-test: windows-zip
	./scripts/install-deps.sh $(WINDOWS_TEST_PACKAGES)
	$(WINDOWS_CMAKE) -B $(WINDOWS_BUILD)/text-streams -DTILECAST_BINARY_STREAMS=OFF
	cmake --build $(WINDOWS_BUILD)/text-streams -j $(JOBS) --target tilecast tilecast-view tilecast-disk
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tilecast tilecast-view tilecast-disk tilecast_windows_tests
	./scripts/windows-test.sh $(BUILD)/tests/tilecast_windows_tests $(WINDOWS_BUILD) $(WINE)

windows-zip: windows
	./scripts/install-deps.sh zip
	./scripts/windows-zip.sh $(WINDOWS_BUILD)

# The page that converts in the browser, into build-web/site: emcc builds the
# converter, the viewer and libjpeg-turbo (Debian's source of the installed
# version, or the nearest that can be fetched).
web:
	./scripts/install-deps.sh $(WEB_PACKAGES) libjpeg-dev
	command -v npm >/dev/null 2>&1 || ./scripts/install-deps.sh nodejs npm
	JOBS=$(JOBS) ./scripts/build-web.sh

# The site as a zip for any static server, with its licences and a note on
# serving it: build-web/tilecast-site-<version>.zip.
web-zip: web
	./scripts/install-deps.sh zip
	./scripts/web-zip.sh

web-serve: web
	node web/serve.mjs build-web/site $(WEB_PORT)

# The WebAssembly converter against the native one, and the page in headless
# Chromium against the native programs.
web-test: web-zip
	./scripts/install-deps.sh $(WEB_TEST_PACKAGES)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tilecast tilecast-view tilecast_web_tests
	TILECAST_WEB_SITE=$(abspath build-web/site) TILECAST_WEB_SOURCES=$(abspath build-web/jpeg/source-versions) \
	  $(BUILD)/tests/tilecast_web_tests

# The page's tests N times in a row on one build, each run's passes and
# failures and the total: whether they hold on every run (a busy machine's).
N ?= 10
web-test-repeat: web-zip
	./scripts/install-deps.sh $(WEB_TEST_PACKAGES)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tilecast tilecast-view tilecast_web_tests
	./tests/web/repeat.sh $(N) $(BUILD)/tests/tilecast_web_tests $(abspath build-web/site) $(abspath build-web/jpeg/source-versions)

# The README's commands, as root, on a fresh root file system of this Debian
# release: proves that they install everything they need.
fresh-test:
	./scripts/fresh-test.sh

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD) build-web grace_hopper.prg
