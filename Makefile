# Korundel: `make run` plays the game, `make test` runs every test. Both first install whatever
# Debian packages are missing (with sudo when not root) and build.

# Every Debian package the game, its build and its tests need: this is the one list.
# dpkg-dev, file: CPack works out the package's dependencies with dpkg-shlibdeps; desktop-file-utils,
# appstream, lintian: the package's checks.
# xfonts-base: SDL's message box on X11 draws with the X server's core fonts and fails without
# them (a recommendation only, so --no-install-recommends leaves it out).
# libsqlite3-dev, nettle-dev: the records database and its chart keys (SHA-256); sqlite3: its
# shell, to look into a records file. libpulse-dev: the sound server's own latency, asked of it.
# libunistring-dev: NFKC and case folding for the song list's title search.
# libaubio-dev (onsets, tempo, beats, pitch), libsndfile1-dev (reading a song's sound), libtag1-dev
# (its tags), libfluidsynth-dev and fluid-soundfont-gm (a MIDI file's sound): charts made from songs.
# libzip-dev (.osz and .qp archives), libsamplerate0-dev (keysounds brought to one rate): songs
# from other games.
PACKAGES := cmake g++ make pkg-config \
	libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev libpulse-dev \
	libaubio-dev libsndfile1-dev libtag1-dev libfluidsynth-dev fluid-soundfont-gm libzip-dev libsamplerate0-dev librubberband-dev \
	libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libsqlite3-dev nettle-dev sqlite3 libunistring-dev \
	fonts-motoya-l-maruberi fonts-ipafont-gothic locales xfonts-base \
	xvfb xauth xdotool imagemagick x11-utils libx11-dev openbox mpg123 lame python3 \
	dpkg-dev file desktop-file-utils appstream lintian

# What remaking the demo pictures, songs and charts needs (make assets); building never does.
ASSET_PACKAGES := librsvg2-bin fluidsynth fluid-soundfont-gm sox lame mpg123 python3 \
	fonts-motoya-l-maruberi fonts-dejavu-core

BUILD := build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps install-packages build run test test-asan test-tsan fuzz soak bench sound-bench \
	library-bench chart-quality assets clean install package

all: build

deps:
	@$(MAKE) --no-print-directory install-packages LIST="$(PACKAGES)"

install-packages:
	@missing=$$(for p in $(LIST); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(if $(CI),-DKORUNDEL_WERROR=ON)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display to open the game window on; without a desktop, use: cd $(BUILD)/game && xvfb-run -s '-screen 0 1024x768x24' ../korundel"; \
	  exit 1; \
	fi
	cd $(BUILD)/game && ../korundel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Installs the game under PREFIX (DESTDIR in front, for staging): PREFIX/games/korundel and
# korundel-chart, the demo game folder in PREFIX/share/games/korundel, the menu entry and the rest.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same, for /usr, in build/package.
package: build
	cd $(BUILD) && cpack -G DEB -B package

# Every test again, with the game and its tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer: any report fails the test that caused it.
ASAN_BUILD := build-asan
SANITIZER_ENV := ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1:fast_unwind_on_malloc=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/leaks.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORUNDEL_SANITIZE=ON $(if $(CI),-DKORUNDEL_WERROR=ON)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# The loader threads, the records keeper, the song adders and the songs dropped on the window
# under ThreadSanitizer: the SDL platform's, the records' and the song adding tests, the drops' on
# the recording platform, then the game started and ended with Esc at moments all through its
# loading, in a real window under Xvfb.
TSAN_BUILD := build-tsan
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/sanitizer/tsan.supp
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORUNDEL_TSAN=ON $(if $(CI),-DKORUNDEL_WERROR=ON)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target platform_tests records_tests song_adding_tests game_tests korundel game_folder
	cd $(TSAN_BUILD) && $(TSAN_ENV) ./platform_tests
	cd $(TSAN_BUILD) && $(TSAN_ENV) ./records_tests
	cd $(TSAN_BUILD) && $(TSAN_ENV) ./song_adding_tests
	cd $(TSAN_BUILD) && $(TSAN_ENV) XDG_CONFIG_HOME=$$PWD/no-player-settings ./game_tests --gtest_filter='SongDrop*'
	$(TSAN_ENV) tests/sanitizer/esc_during_loading.sh $(TSAN_BUILD)/korundel $(TSAN_BUILD)/game

# Fuzzing with libFuzzer: each target FUZZ_SECONDS (60) on its committed seeds (fuzz/corpus);
# what it finds new is kept in build-fuzz/corpus, crashes in build-fuzz/crashes.
FUZZ_BUILD := build-fuzz
FUZZ_TARGETS := chart_reader cp932 catalogue text midi_import source_charts
FUZZ_SECONDS ?= 60
fuzz: deps
	@$(MAKE) --no-print-directory install-packages LIST="clang libfuzzer-14-dev libclang-rt-14-dev"
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKORUNDEL_FUZZ=ON -DKORUNDEL_SANITIZE=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) $(addprefix --target ,$(addsuffix _fuzz,$(FUZZ_TARGETS)))
	@mkdir -p $(FUZZ_BUILD)/crashes
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; \
	  ASAN_OPTIONS=detect_leaks=0 $(FUZZ_BUILD)/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -rss_limit_mb=2048 -artifact_prefix=$(FUZZ_BUILD)/crashes/$$t- -print_final_stats=1 \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t 2>&1 | grep -E '^(stat::|#[0-9]+ *DONE|==[0-9]+==ERROR|SUMMARY)' || exit 1; \
	done

# A 30-minute soak of the sanitizer build under Xvfb with random keys (not part of CI).
soak: test-asan
	tests/soak/run_soak.sh $(ASAN_BUILD)/korundel $(ASAN_BUILD)/game

bench: build
	$(BUILD)/catalogue_bench
	$(BUILD)/frame_bench
	$(BUILD)/midi_import_bench
	$(BUILD)/audio_import_bench --benchmark_filter=FourMinute
	$(BUILD)/audio_import_bench --benchmark_filter=Hour
	$(BUILD)/keysound_mix_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
	$(BUILD)/sound_stretch_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
	$(BUILD)/practice_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
	$(BUILD)/records_bench
	$(BUILD)/title_search_bench
	@echo "The scaled play frames again, presented by an X server of 1920x1080 (fullscreen there):"
	xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_VIDEODRIVER=x11 $(BUILD)/frame_bench --benchmark_filter=Scaled
	bench/process/run.sh $(BUILD)
	bench/process/play_options.sh $(BUILD)
	bench/import/run.sh $(BUILD)

# The game's sound against its notes on a real sound server started by hand with a null sink
# (PipeWire as on a Debian 12 desktop; SOUND_SERVER=pulseaudio for PulseAudio), idle and with the
# other core busy: about 15 minutes, not part of CI.
SOUND_SERVER ?= pipewire
SOUND_BENCH_PACKAGES := pipewire pipewire-pulse wireplumber pulseaudio-utils dbus \
	$(if $(filter pulseaudio,$(SOUND_SERVER)),pulseaudio)
sound-bench: build
	@$(MAKE) --no-print-directory install-packages LIST="$(SOUND_BENCH_PACKAGES)"
	bench/sound/run.sh $(BUILD) $(SOUND_SERVER)

# The whole game with a player's library of 5,000 songs in 50 packs against a game folder of 30
# songs, under Xvfb: start-up, memory, song select's preview, open files, moving through the
# list (about 4 minutes, not part of CI). Everything it needs is in PACKAGES.
library-bench: build
	bench/library/run.sh $(BUILD)

# Charts made from songs' sound against charts people made for them (bench/chart_quality/): the
# songs fetched into ~/.cache/korundel-chart-quality the first time, then the plain onset
# baseline and korundel-chart's import-audio scored. Not part of CI.
chart-quality: build
	bench/chart_quality/run.sh $(BUILD)/onset_chart
	bench/chart_quality/run.sh $(BUILD)/korundel-chart

# Remakes every demo picture, song and chart from its source (several minutes).
assets: build
	@$(MAKE) --no-print-directory install-packages LIST="$(ASSET_PACKAGES)"
	tools/pictures/make_pictures.sh
	tools/songs/make_songs.sh
	tools/songs/make_metronome.sh
	tools/charts/make_charts.sh
	cmake --build $(BUILD) --target game_folder

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
