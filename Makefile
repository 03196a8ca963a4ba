# The two commands of the README, and a few more for developers.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test run bench package clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure

# Only what the demo needs, so the first start does not wait for the tests.
run: configure
	cmake --build $(BUILD_DIR) --target quillbrook quillbrook-standin-engine
	@scripts/run-demo.sh $(BUILD_DIR)

bench: configure
	cmake --build $(BUILD_DIR) --target quillbrook-bench
	tests/on-framed-display.sh $(BUILD_DIR)/bench/quillbrook-bench

# The Debian package, as $(BUILD_DIR)/quillbrook_<version>_<architecture>.deb.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR)
