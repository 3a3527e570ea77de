# make demo: set up, build and run the example; make test: set up, build and run every test.
BUILD := build
CONFIGURE := cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release

.PHONY: setup build test demo bench screenshots clean

setup:
	@bash scripts/setup.sh

# Set-up first even under make -j: configuring needs the cross compiler.
build: setup
	@[ -f $(BUILD)/CMakeCache.txt ] || $(CONFIGURE)
	cmake --build $(BUILD) -j$$(nproc)

test: build
	bash scripts/run-tests.sh

demo: build
	bash scripts/demo.sh

# Speed beside reference tools; on demand only, never part of test.
# Each bench script prints its figures and a table of its goals; the goals of all again at the end.
bench: build
	@rows=$$(mktemp) && trap 'rm -f "$$rows"' EXIT && \
	for script in bench/*.sh; do echo "== $$script, load $$(cut -d' ' -f1-3 /proc/loadavg)"; \
	  BENCH_ROWS=$$rows bash "$$script" || exit 1; done && \
	echo && echo "== every goal of this run, load $$(cut -d' ' -f1-3 /proc/loadavg)" && cat "$$rows"

# Pictures of the configuration dialogs in build/screenshots.
screenshots: build
	bash scripts/screenshots.sh

clean:
	bash scripts/stop-wine.sh
	rm -rf $(BUILD)
