# Korundel: `make run` plays the game, `make test` runs every test. Both first install whatever
# Debian packages are missing (with sudo when not root) and build.

# Every Debian package the game, its build and its tests need: this is the one list.
PACKAGES := cmake g++ make pkg-config \
	libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev \
	libgtest-dev libbenchmark-dev \
	fonts-motoya-l-maruberi fonts-ipafont-gothic locales \
	xvfb xauth xdotool imagemagick x11-utils libx11-dev mpg123 lame python3

# What remaking the demo pictures, songs and charts needs (make assets); building never does.
ASSET_PACKAGES := librsvg2-bin fluidsynth fluid-soundfont-gm sox lame mpg123 python3 \
	fonts-motoya-l-maruberi fonts-dejavu-core

BUILD := build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps install-packages build run test bench assets clean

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

bench: build
	$(BUILD)/catalogue_bench
	$(BUILD)/frame_bench
	bench/process/run.sh $(BUILD)

# Remakes every demo picture, song and chart from its source (several minutes).
assets: build
	@$(MAKE) --no-print-directory install-packages LIST="$(ASSET_PACKAGES)"
	tools/pictures/make_pictures.sh
	tools/songs/make_songs.sh
	tools/charts/make_charts.sh
	cmake --build $(BUILD) --target game_folder

clean:
	rm -rf $(BUILD)
