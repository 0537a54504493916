# Entry points. `make run` and `make test` are the two a user needs.
JOBS ?= $(shell nproc)
GEN := -G Ninja
REL := build/release
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4

.PHONY: deps build test run bench tsan fuzz clean

deps:
	@bash scripts/install-deps.sh

$(REL)/build.ninja:
	cmake -S . -B $(REL) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(REL)/build.ninja
	cmake --build $(REL) -j $(JOBS)

$(ASAN)/build.ninja:
	cmake -S . -B $(ASAN) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_SANITIZE=ON

test: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 900

run: deps $(REL)/build.ninja
	cmake --build $(REL) -j $(JOBS) --target lumaweave
	@bash scripts/run.sh $(REL)/lumaweave

$(REL)/bench.stamp:
	cmake -S . -B $(REL) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_BENCH=ON
	@touch $@

bench: deps $(REL)/bench.stamp
	cmake --build $(REL) -j $(JOBS)
	@set -e; for b in $(REL)/*_bench; do [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

$(TSAN)/build.ninja:
	cmake -S . -B $(TSAN) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_TSAN=ON

tsan: deps $(TSAN)/build.ninja
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && ctest --output-on-failure -j $(JOBS) -L concurrency

# libFuzzer programs built with clang; each runs FUZZ_SECONDS (FUZZ_JOBS at a time, FUZZ_TARGETS to pick some).
$(FUZZ)/build.ninja:
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(FUZZ) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_FUZZ=ON

fuzz: deps $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS) --target lw_fuzzers
	@bash scripts/fuzz.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

clean:
	rm -rf build
