# The project's everyday commands. Each installs what it lacks first.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PACKAGES = cmake make g++ libjpeg-dev libpng-dev
TEST_PACKAGES = $(BUILD_PACKAGES) libgtest-dev
EMULATOR_PACKAGES = $(TEST_PACKAGES) chromium p7zip-full cc1541
VICE_CORE = $(BUILD)/vice-core

.PHONY: all build demo test sanitize-test emulator-test memcheck clean

all: build

build:
	./scripts/install-deps.sh $(BUILD_PACKAGES)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tilecast tilecast-view

# Converts the bundled example photo, and draws what the machine will show.
demo: build
	$(BUILD)/tilecast -v < examples/grace_hopper.jpg > grace_hopper.prg
	$(BUILD)/tilecast-view < grace_hopper.prg > docs/grace_hopper.png
	@echo "Wrote grace_hopper.prg (run it on a Commodore 64 or an emulator) and docs/grace_hopper.png."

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
# Chromium), frame by frame. The npm packages are pinned by the lock file.
emulator-test:
	./scripts/install-deps.sh $(EMULATOR_PACKAGES)
	command -v npm >/dev/null 2>&1 || ./scripts/install-deps.sh nodejs npm
	cd tests/emulator && npm ci --ignore-scripts --no-audit --no-fund
	rm -rf $(VICE_CORE)
	7z x -y -o$(VICE_CORE) tests/emulator/node_modules/@emulatorjs/core-vice_x64sc/vice_x64sc-wasm.data > /dev/null
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tilecast tilecast_emulator_tests
	TILECAST_VICE_CORE=$(abspath $(VICE_CORE)) $(BUILD)/tests/tilecast_emulator_tests

# No leak and no invalid access under valgrind, on a success and on a failed write.
memcheck: build
	./scripts/install-deps.sh valgrind
	valgrind -q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all --error-exitcode=9 \
	  $(BUILD)/tilecast < examples/grace_hopper.jpg > /dev/null
	valgrind -q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all --error-exitcode=9 \
	  $(BUILD)/tilecast -q < examples/grace_hopper.jpg > /dev/full; test $$? -eq 1
	$(BUILD)/tilecast < examples/grace_hopper.jpg | valgrind -q --leak-check=full --show-leak-kinds=all \
	  --errors-for-leak-kinds=all --error-exitcode=9 $(BUILD)/tilecast-view > /dev/null

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) grace_hopper.prg
