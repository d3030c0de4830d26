# Two entry points: `make demo` runs the main job, `make test` runs the whole test suite
# (a normal build with GCC, then an AddressSanitizer + UndefinedBehaviorSanitizer build with Clang
# that also runs every fuzz target for a few seconds over its saved corpus, then the thread tests
# alone in a ThreadSanitizer build with Clang, with a check of the Debian package between the first
# two). `make fuzz` runs the fuzz targets for longer (FUZZ_SECONDS each). `make install` installs
# into PREFIX (DESTDIR honoured), `make deb` builds the Debian package into build-deb.
JOBS ?= 2
PREFIX ?= /usr/local
RELEASE := -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF
CMAKE_COMMON := -DCORVANE_WERROR=ON
FUZZ_SECONDS ?= 180
FUZZ_TARGETS := registry_file elf_version numeric_text message_format store_file

.PHONY: deps demo install deb test test-normal test-deb test-sanitize test-thread bench fuzz stress clean

deps:
	bash scripts/install-deps.sh

demo: deps
	rm -rf build-demo
	cmake -S . -B build-demo $(RELEASE) $(CMAKE_COMMON)
	cmake --build build-demo -j$(JOBS) --target corvane-cli
	bash tools/demo.sh build-demo/tools/corvane/corvane

# The build directory is kept between runs; configuring it again follows a changed PREFIX. The
# loader's cache is refreshed when installing for real as root.
install: deps
	cmake -S . -B build-install $(RELEASE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_COMMON)
	cmake --build build-install -j$(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install build-install
	if [ -z "$(DESTDIR)" ] && [ "$$(id -u)" -eq 0 ]; then ldconfig; fi

deb: deps
	cmake -S . -B build-deb $(RELEASE) -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_COMMON)
	cmake --build build-deb -j$(JOBS)
	cd build-deb && cpack -G DEB

test: deps test-normal test-deb test-sanitize test-thread

test-normal:
	rm -rf build-test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_COMMON)
	cmake --build build-test -j$(JOBS)
	cd build-test && ctest --output-on-failure

# Installs the package, checks it, removes it and checks it is gone (needs root or sudo; skipped
# with a message otherwise).
test-deb: deb
	bash scripts/test-deb.sh build-deb

test-sanitize:
	rm -rf build-asan
	CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON \
	  -DCORVANE_FUZZ=ON -DCORVANE_BENCH=OFF -DCORVANE_PYTHON=ON $(CMAKE_COMMON)
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure

# Only the thread tests and what they link are built, to keep the run short: they are the tests
# that use the library on several threads at once.
test-thread:
	rm -rf build-tsan
	CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_TSAN=ON \
	  -DCORVANE_BENCH=OFF $(CMAKE_COMMON)
	cmake --build build-tsan -j$(JOBS) --target threads_tests
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest -R '^threads_tests$$' --no-tests=error --output-on-failure

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF $(CMAKE_COMMON)
	cmake --build build-bench -j$(JOBS)
	failed=0; for b in build-bench/bench/*_bench; do $$b || { echo "$$b: FAILED"; failed=1; }; done; \
	  /usr/bin/python3 bench/python_store_bench.py build-bench || { echo "python_store_bench: FAILED"; failed=1; }; \
	  exit $$failed

# Kills a writer in the middle of saving, a thousand times, and checks the file stays whole.
stress:
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_COMMON)
	cmake --build build-test -j$(JOBS) --target platform_tests store_tests
	KILL_TRIALS=1000 build-test/tests/platform_tests --gtest_filter='*Kill*'
	KILL_TRIALS=1000 build-test/tests/store_tests --gtest_filter='*Kill*'

# New inputs a run finds are kept in build-fuzz/fuzz/corpus/<target>; copy the ones worth keeping
# into fuzz/corpus/<target> so that every test run replays them.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON \
	  -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF $(CMAKE_COMMON)
	cmake --build build-fuzz -j$(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	for t in $(FUZZ_TARGETS); do \
	  dict=; if [ -f fuzz/$$t.dict ]; then dict=-dict=../../fuzz/$$t.dict; fi; \
	  mkdir -p build-fuzz/fuzz/corpus/$$t && \
	  (cd build-fuzz/fuzz && ./$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	    -rss_limit_mb=4096 $$dict corpus/$$t ../../fuzz/corpus/$$t) || exit 1; \
	done

clean:
	rm -rf build-demo build-install build-deb build-test build-asan build-tsan build-bench build-fuzz
