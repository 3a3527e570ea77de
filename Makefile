# make demo: set up, build and run the example; make test: set up, build and run every test.
BUILD := build

.PHONY: setup build test demo bench clean

setup:
	bash scripts/setup.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$$(nproc)

test: build
	bash scripts/run-tests.sh

demo: build
	bash scripts/demo.sh

clean:
	bash scripts/stop-wine.sh
	rm -rf $(BUILD)
