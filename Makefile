# The project's everyday commands. Each installs what it lacks first.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PACKAGES = cmake make g++ libjpeg-dev
TEST_PACKAGES = $(BUILD_PACKAGES) libgtest-dev

.PHONY: all demo test sanitize-test clean

all: $(BUILD)/tilecast

$(BUILD)/tilecast: FORCE
	./scripts/install-deps.sh $(BUILD_PACKAGES)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTILECAST_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target tilecast

# Converts the bundled example photo.
demo: $(BUILD)/tilecast
	$(BUILD)/tilecast -v < examples/grace_hopper.jpg > grace_hopper.prg
	@echo "Wrote grace_hopper.prg: LOAD it on a Commodore 64 (or autostart it in an emulator) and RUN."

test:
	./scripts/install-deps.sh $(TEST_PACKAGES)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTILECAST_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test:
	./scripts/install-deps.sh $(TEST_PACKAGES)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTILECAST_TESTS=ON -DTILECAST_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) grace_hopper.prg

FORCE:
