# The two commands of the README, and a plain build.
#   make test   install what is missing, build with the sanitizers, run every test;
#               then check the lock contracts with clang and run the threaded
#               programs under ThreadSanitizer
#   make build  build without sanitizers into build/release
#   make bench  build the benchmarks of bench/ without sanitizers into
#               build/bench and run them all at full size
#   make demo   build without sanitizers, install into build/demo/prefix, build
#               the native client of examples/ against that install alone and
#               run it (make demo URL=... downloads URL instead)
JOBS ?= $(shell nproc)
TEST_DIR := build/sanitize
TSA_DIR := build/clang-tsa
TSAN_DIR := build/tsan
# The test programs whose code runs on more than one thread; only these are
# built under ThreadSanitizer, so ctest skips the others' placeholders, the
# installed-client check, the lunaris scripts and the benchmarks, which need
# the whole library.
TSAN_PROGRAMS := platform_thread_tests platform_message_tests foundation_command_tests \
                 foundation_storage_tests kernel_engine_tests sdk_engine_tests task_fileop_tests
RELEASE_DIR := build/release
DEMO_DIR := build/demo
BENCH_DIR := build/bench
BENCH_PROGRAMS := tessary_bench_startup tessary_bench_commit tessary_bench_tick tessary_bench_sort \
                  tessary_bench_churn tessary_bench_crash_storm tessary_bench_speedlimit tessary_bench_transfer

.PHONY: test build deps demo bench lock-contracts tsan

deps:
	@bash scripts/deps

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest -j $(JOBS) --output-on-failure
	$(MAKE) lock-contracts tsan

# The whole tree under clang with its lock analysis; compiling is the check.
lock-contracts: deps
	cmake -S . -B $(TSA_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
	  "-DCMAKE_CXX_FLAGS=-Wthread-safety -Werror"
	cmake --build $(TSA_DIR) -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARY_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_PROGRAMS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	  ctest -j $(JOBS) --output-on-failure -LE 'examples|scripts|bench' -E '_NOT_BUILT$$'

build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Each start-up size runs in a process of its own, so its memory figure is
# not helped by pages a larger run freed.
bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BENCH_DIR) -j $(JOBS) --target $(BENCH_PROGRAMS)
	for tasks in 10000 100000 1000000; do $(BENCH_DIR)/bin/tessary_bench_startup $$tasks || exit 1; done
	$(BENCH_DIR)/bin/tessary_bench_commit 100000
	$(BENCH_DIR)/bin/tessary_bench_tick 1000000
	$(BENCH_DIR)/bin/tessary_bench_sort 100000
	$(BENCH_DIR)/bin/tessary_bench_churn 100000
	$(BENCH_DIR)/bin/tessary_bench_crash_storm 100
	$(BENCH_DIR)/bin/tessary_bench_speedlimit 6
	$(BENCH_DIR)/bin/tessary_bench_transfer 256

# The in-tree client target pulls in the kernel and its SDK/ libraries; the
# client that runs is the one built on its own against the install.
demo: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target tessary_demo lunaris
	cmake --install $(RELEASE_DIR) --prefix $(CURDIR)/$(DEMO_DIR)/prefix
	PKG_CONFIG_PATH=$(CURDIR)/$(DEMO_DIR)/prefix/lib/pkgconfig \
	  cmake -S examples -B $(DEMO_DIR)/client -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(DEMO_DIR)/client
	$(DEMO_DIR)/client/tessary_demo $(URL)
