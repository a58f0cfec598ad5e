# The X display of the scripts that run the game in a real window (sourced, not run): a private
# Xvfb server, openbox where a case wants a window manager, and xdotool's focus and keys.
# shellcheck shell=bash

XVFB_PID=""
WM_PID=""

# start_xvfb FIRST LAST [XVFB OPTION...]: starts a server on the first free display from :FIRST
# up to :LAST - 1, with no reset when its last client leaves (a game started just then would find
# no server), its screen XVFB_SCREEN (1024x768x24). Sets XVFB_PID and exports DISPLAY; its log
# goes to $WORK/xvfb.log. Returns 1 when no display could be had. A game started from here keeps
# its settings file in $WORK/config and its records in $WORK/data, never in those of whoever
# runs the tests.
start_xvfb() {
  local first=$1 last=$2 n i owner
  shift 2
  export XDG_CONFIG_HOME="$WORK/config"
  export XDG_DATA_HOME="$WORK/data"
  for ((n = first; n < last; n++)); do
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset "$@" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for ((i = 0; i < 100; i++)); do
      kill -0 "$XVFB_PID" 2>/dev/null || break  # lost a race for :n: try the next
      # Another run starting at the same moment may have won :n, and its server answers on the
      # same socket: the server is ours only when its lock file holds our process id.
      owner=$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock")
      if [ -n "$owner" ] && [ "$owner" != "$XVFB_PID" ]; then break; fi
      if [ "$owner" = "$XVFB_PID" ] && [ -S "/tmp/.X11-unix/X$n" ] &&
        DISPLAY=":$n" timeout 5 xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.05
    done
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  done
  return 1
}

# start_test_display FIRST LAST [XVFB OPTION...]: start_xvfb for a test script, with the game's SDL
# pointed at that server, not at whatever desktop started the tests. Where no display can be had,
# the script ends with a "not ok" line and its count (report.sh).
start_test_display() {
  if ! start_xvfb "$@"; then
    not_ok "start Xvfb" "no free display from :$1 up ($(tail -n 2 "$WORK/xvfb.log" 2>/dev/null))"
    finish
  fi
  unset WAYLAND_DISPLAY
  export SDL_VIDEODRIVER=x11
}

# start_window_manager: Debian's openbox on DISPLAY, as a player's desktop has one: windows get
# frames, fullscreen and maximising; Super+Up maximises or restores the focused window. Sets
# WM_PID; returns 1 (REASON set) when it doesn't come up within 5 s.
start_window_manager() {
  local i
  cat >"$WORK/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <keyboard><keybind key="W-Up"><action name="ToggleMaximize"/></keybind></keyboard>
</openbox_config>
XML
  openbox --sm-disable --config-file "$WORK/openbox.xml" >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  for ((i = 0; i < 100; i++)); do
    x xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  REASON="openbox did not come up: $(tail -n 2 "$WORK/openbox.log")"
  return 1
}

# stop_background NAME: ends the background process whose id the variable NAME holds, if any, and
# clears NAME.
stop_background() {
  local pid=${!1:-}
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  printf -v "$1" '%s' ""
}

# Ends the window manager start_window_manager started, if any, and clears WM_PID.
stop_window_manager() { stop_background WM_PID; }

# Ends the server start_xvfb started, if any, and clears XVFB_PID.
stop_xvfb() { stop_background XVFB_PID; }

# Nothing talking to the X server may hang a run.
x() { timeout 10 "$@"; }

# Gives a window the keyboard focus, as a window manager would; REASON says why it could not.
focus() {
  local win=$1 i
  for ((i = 0; i < 40; i++)); do
    x xdotool windowfocus "$win" 2>/dev/null
    [ "$(x xdotool getwindowfocus 2>/dev/null)" = "$win" ] && return 0
    sleep 0.05
  done
  REASON="could not give window $win the focus"
  return 1
}

# press KEY [WINDOW]: KEY tapped in the focused window, or sent to WINDOW. xdotool's own taps are
# a few ms long: the key is held long enough for a frame to see it.
press() {
  local to=()
  [ -z "${2:-}" ] || to=(--window "$2")
  x xdotool keydown "${to[@]}" "$1"
  sleep 0.05
  x xdotool keyup "${to[@]}" "$1"
}

# Mapped dialog windows on the screen, such as the game's font message box. The box belongs to
# SDL's forked child, which sets no pid on it, so it is found by its window type; on a private
# server nothing else shows dialogs.
dialog_windows() {
  local id
  for id in $(x xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
    x xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
    x xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG || continue
    echo $((id))
  done
}
