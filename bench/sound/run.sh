#!/usr/bin/env bash
# The game's sound against its notes on a real sound server of its own, started here by hand with
# a null sink and gone when this ends; not part of `make test` (see sound_bench.py for what is
# measured and how).
#
#   bench/sound/run.sh BUILD_DIR [pipewire|pulseaudio] [PLAYS]
#
# Plays the bench song PLAYS (8) times on an idle machine, then PLAYS times with the other core
# busy, and prints both tables (ROUNDS="busy" in the environment: the busy round alone). PipeWire (the default, as on a Debian 12 desktop) runs with
# WirePlumber and pipewire-pulse on a private D-Bus session; PulseAudio runs alone. Everything
# lives in a fresh folder under /tmp, with its own HOME and XDG_RUNTIME_DIR, so nothing else on
# the machine meets this server. Needs pipewire, pipewire-pulse, wireplumber, pulseaudio-utils
# and dbus (or pulseaudio), Xvfb, xdotool, lame, cc, taskset and python3; `make sound-bench`
# installs them. Takes about 15 minutes.
set -u

if [ $# -lt 1 ] || [ ! -x "$1/korundel" ]; then
  echo "usage: $0 BUILD_DIR [pipewire|pulseaudio] [PLAYS]" >&2
  exit 2
fi
BUILD_DIR=$(realpath "$1")
SERVER=${2:-pipewire}
PLAYS=${3:-8}
HERE=$(cd "$(dirname "$0")" && pwd)

WORK=$(mktemp -d /tmp/korundel-sound-bench.XXXXXX)
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER PIPEWIRE_REMOTE SDL_AUDIODRIVER
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  [ "$SERVER" = pulseaudio ] && pulseaudio -k 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

case $SERVER in
  pipewire)
    dbus-daemon --session --fork --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-pid >"$WORK/dbus.pid" || exit 1
    PIDS+=("$(cat "$WORK/dbus.pid")")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    pipewire >"$WORK/pipewire.log" 2>&1 & PIDS+=($!)
    sleep 1
    wireplumber >"$WORK/wireplumber.log" 2>&1 & PIDS+=($!)
    pipewire-pulse >"$WORK/pipewire-pulse.log" 2>&1 & PIDS+=($!)
    export BENCH_SERVER="PipeWire $(pipewire --version | sed -n 's/.*libpipewire \([0-9.]*\).*/\1/p' | head -1) through pipewire-pulse"
    ;;
  pulseaudio)
    pulseaudio -D --exit-idle-time=-1 --log-target=file:"$WORK/pulseaudio.log" 2>/dev/null || exit 1
    export BENCH_SERVER="PulseAudio $(pulseaudio --version | awk '{print $2}')"
    ;;
  *) echo "no such server: $SERVER" >&2; exit 2 ;;
esac
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl load-module module-null-sink sink_name=bench >/dev/null && pactl set-default-sink bench || {
  echo "the sound server did not start (logs in $WORK)" >&2
  exit 1
}

DISPLAY_NUMBER=97
Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & PIDS+=($!)
export DISPLAY=":$DISPLAY_NUMBER"
sleep 1

status=0
for round in ${ROUNDS:-idle busy}; do
  python3 "$HERE/sound_bench.py" "$BUILD_DIR" "$WORK/$round" --plays "$PLAYS" $([ "$round" = busy ] && echo --busy) ||
    status=1
done
echo "recordings, present logs and figures by play: $WORK" >&2
exit $status
