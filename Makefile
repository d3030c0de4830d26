# Two entry points: `make demo` runs the main job, `make test` runs the whole test suite
# (a normal build, then an AddressSanitizer + UndefinedBehaviorSanitizer build).
JOBS ?= 2
CMAKE_COMMON := -DCORVANE_WERROR=ON

.PHONY: deps demo test test-normal test-sanitize bench clean

deps:
	bash scripts/install-deps.sh

demo: deps
	rm -rf build-demo
	cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF $(CMAKE_COMMON)
	cmake --build build-demo -j$(JOBS) --target corvane-cli
	bash tools/demo.sh build-demo/tools/corvane/corvane

test: deps test-normal test-sanitize

test-normal:
	rm -rf build-test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_COMMON)
	cmake --build build-test -j$(JOBS)
	cd build-test && ctest --output-on-failure

test-sanitize:
	rm -rf build-asan
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF $(CMAKE_COMMON)
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF $(CMAKE_COMMON)
	cmake --build build-bench -j$(JOBS)
	for b in build-bench/bench/*_bench; do $$b; done

clean:
	rm -rf build-demo build-test build-asan build-bench
