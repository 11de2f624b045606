# The two commands of the README, and a plain build.
#   make test   install what is missing, build with the sanitizers, run every test
#   make build  build without sanitizers into build/release
#   make demo   build without sanitizers and run the native client of examples/
JOBS ?= $(shell nproc)
TEST_DIR := build/sanitize
RELEASE_DIR := build/release

.PHONY: test build deps demo

deps:
	@bash scripts/deps

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest -j $(JOBS) --output-on-failure

build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RELEASE_DIR) -j $(JOBS)

demo: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target tessary_demo
	$(RELEASE_DIR)/bin/tessary_demo
