# SPDX-License-Identifier: GPL-3.0-or-later
# Kelbo's quick start: `make run` builds and starts Kelbo, `make test` builds and runs every test.
# Both install the missing Debian packages first (scripts/install-deps).

BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build run test bench clean sanitize fuzz install uninstall deb screenshot

all: build

deps:
	@scripts/install-deps

# $(call configure_build,DIR,FLAGS[,ENVIRONMENT]): configures the build folder DIR with FLAGS
# (ENVIRONMENT: variables cmake runs with, such as the compiler) unless it was configured with
# exactly these flags already; they are kept in DIR/kelbo-cmake-flags. Other flags start its
# CMake cache afresh, so that a flag left out is gone as well as a new one taken. A folder with no
# record of its flags is left as it is when no flags are given.
configure_build = @dir=$(call quote,$(1)); flags=$(call quote,$(strip $(2))); \
	stamp="$$dir/kelbo-cmake-flags"; \
	if [ ! -f "$$dir/build.ninja" ]; then fresh=; \
	elif [ "$$(cat "$$stamp" 2>/dev/null)" != "$$flags" ]; then fresh=--fresh; \
	else exit 0; fi; \
	echo "cmake $${fresh:+--fresh }-S . -B $$dir -G Ninja $$flags"; \
	$(3) cmake $$fresh -S . -B "$$dir" -G Ninja $(2) && printf '%s\n' "$$flags" >"$$stamp"
# A make text quoted for the shell: 'text', its own single quotes escaped.
quote = '$(subst ','\'',$(1))'

configure: deps
	$(call configure_build,$(BUILD_DIR),$(CMAKE_FLAGS))

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds only what runs (the program, the libraries it loads, its tune and icons), not the tests.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kelbo-installable
	scripts/run-kelbo $(BUILD_DIR)/src/kelbo $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The speed and footprint figures: the pass on a full data file, both readers on files of growing
# size up to the size limit, "kelbo --list" as a whole process against remind on the same entries
# and /bin/true, then the GUI on a virtual display: its start against the data file's size up to
# the limit and SIGTERM during the pass; start-up time, CPU time and memory against an empty
# window, wake-ups while in the tray; the three ratios Kelbo aims at, side by side, PASS or
# MISS; last, the tray's peak memory after its birthday tune against the same tray without it.
bench: build
	$(BUILD_DIR)/bench/bench_scan
	$(BUILD_DIR)/bench/bench_growth
	rm -f $(BUILD_DIR)/bench/ratios.txt
	$(BUILD_DIR)/bench/bench_list --ratios $(BUILD_DIR)/bench/ratios.txt
	bench/gui_growth.sh $(BUILD_DIR)
	bench/gui_bench.sh $(BUILD_DIR) $(BUILD_DIR)/bench/ratios.txt
	bench/gui_sound.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# Installs under PREFIX (default /usr/local): the binary, the menu entry, the icons and the start
# at login; `make uninstall` removes what the last install from this build put in place, and the
# folders it made. Only what is installed is built (kelbo-installable): no test or benchmark.
PREFIX ?= /usr/local

# Installs no package: on a machine without apt-get, or without root, CMake names any library
# that is missing.
install:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kelbo-installable
	cmake --install $(BUILD_DIR)

uninstall:
	scripts/uninstall $(BUILD_DIR)

# Every test but the end-to-end one, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (no benchmarks); any report fails the run.
SANITIZE_DIR ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

sanitize: deps
	$(call configure_build,$(SANITIZE_DIR),-DKELBO_SANITIZE=ON -DKELBO_BENCHMARKS=OFF $(CMAKE_FLAGS))
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -LE e2e -j $(JOBS)

# Runs each fuzz target for FUZZ_SECONDS, starting from the seed corpus in fuzz/corpus and the
# vCard and WebDAV fixtures. What a run finds (new inputs, crashes) stays in $(FUZZ_DIR).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = fuzz_scan fuzz_loader fuzz_vcard fuzz_multistatus

fuzz: deps
	$(call configure_build,$(FUZZ_DIR),-DKELBO_FUZZ=ON $(CMAKE_FLAGS),CC=clang CXX=clang++)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	for target in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_DIR)/corpus/$$target $(FUZZ_DIR)/crashes && \
		$(FUZZ_DIR)/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/crashes/$$target- \
			$(FUZZ_DIR)/corpus/$$target fuzz/corpus tests/fixtures/vcard tests/fixtures/dav || exit 1; \
	done

# The Debian package, built with debhelper from a copy of the sources (so the worktree stays
# clean): $(DEB_DIR)/kelbo_<version>_<arch>.deb. It installs what debian/control's Build-Depends
# list and nothing more (scripts/install-build-deps). DEB_BUILD_OPTIONS=nocheck skips the tests
# and selects the nocheck build profile, which leaves out the test-only build dependencies. The
# copy's files all get the changelog's date, which SOURCE_DATE_EPOCH comes from: the package then
# depends on the sources' contents only, not on when or where they were checked out.
DEB_DIR ?= build-deb
KELBO_VERSION = $(shell sed -En 's/^project.kelbo VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
DEB_PROFILES = $(strip $(filter-out nocheck,$(DEB_BUILD_PROFILES)) \
	$(if $(filter nocheck,$(DEB_BUILD_OPTIONS) $(DEB_BUILD_PROFILES)),nocheck))
DEB_OPTIONS = $(strip parallel=$(JOBS) $(filter-out nocheck,$(DEB_BUILD_OPTIONS)) \
	$(if $(filter nocheck,$(DEB_PROFILES)),nocheck))

deb:
	@DEB_BUILD_PROFILES="$(DEB_PROFILES)" scripts/install-build-deps
	@changelog=$$(dpkg-parsechangelog -S Version); [ "$${changelog%-*}" = "$(KELBO_VERSION)" ] || \
		{ echo "debian/changelog is at $$changelog, CMakeLists.txt at $(KELBO_VERSION)" >&2; exit 1; }
	@date=$$(dpkg-parsechangelog -S Timestamp); [ "$$date" -le "$$(date +%s)" ] || \
		{ echo "debian/changelog is dated in the future ($$(dpkg-parsechangelog -S Date)):" \
			"SOURCE_DATE_EPOCH would pin no file's date" >&2; exit 1; }
	rm -rf $(DEB_DIR)
	mkdir -p $(DEB_DIR)/kelbo-$(KELBO_VERSION)
	tar -c --exclude-vcs --exclude='./build*' --exclude='./$(DEB_DIR)' --exclude='./obj-*' \
		--mtime=@$$(dpkg-parsechangelog -S Timestamp) . | tar -x -C $(DEB_DIR)/kelbo-$(KELBO_VERSION)
	cd $(DEB_DIR)/kelbo-$(KELBO_VERSION) && \
		DEB_BUILD_OPTIONS="$(DEB_OPTIONS)" DEB_BUILD_PROFILES="$(DEB_PROFILES)" \
		dpkg-buildpackage -b -us -uc
	@echo "Package: $$(ls $(DEB_DIR)/kelbo_$$(dpkg-parsechangelog -S Version)_*.deb)"

# The metainfo's screenshot: Kelbo's window during the start-up display, taken on a private
# virtual display (Xvfb, trayer), to be published at the address the metainfo names.
screenshot: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kelbo-screenshot
	@echo "Screenshot: $(BUILD_DIR)/dist/screenshot/kelbo-window.png"
