# A private Xvfb server and the xdotool helpers for the scripts that run the game in a real
# window (sourced, not run).
#
# start_xvfb FIRST LAST [XVFB OPTION...]: starts a server on the first free display from :FIRST
# up to :LAST - 1, with no reset when its last client leaves (a game started just then would find
# no server). Sets XVFB_PID and exports DISPLAY; its log goes to $WORK/xvfb.log. Returns 1 when
# no display could be had.
start_xvfb() {
  local first=$1 last=$2 n i owner
  shift 2
  for ((n = first; n < last; n++)); do
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset "$@" >"$WORK/xvfb.log" 2>&1 &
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

# xdotool's own key taps are a few ms long: hold the key long enough for a frame to see it.
press() {
  x xdotool keydown "$1"
  sleep 0.05
  x xdotool keyup "$1"
}
