# Reading what the game's window shows (sourced after display.sh and game.sh, not run):
# screenshots with ImageMagick, colours read back at points and compared, pictures made to be told
# apart on the screen.
# shellcheck shell=bash

# ---- pictures made for the tests ----------------------------------------------------------------

# Solid backgrounds, a colour of its own for every screen, so that a screenshot's corners tell
# which screen is up.
RUN_TITLE="180,60,140" RUN_SELECT="60,140,180" RUN_PLAY="140,180,60" RUN_RESULT="90,60,200"

# solid_picture FILE WxH R,G,B: a PNG of that size in that one colour.
solid_picture() {
  convert -size "$2" "xc:rgb($3)" -depth 8 -type TrueColor "PNG24:$1"
}

# make_result_picture FILE: the result screen's background in RUN_RESULT. The result numbers are
# drawn before the background, so it is see-through where they go: x 400 to 639, y 180 to 440.
make_result_picture() {
  convert -size 640x480 "xc:rgb($RUN_RESULT)" \( -size 240x261 xc:none \) -geometry +400+180 \
    -compose Copy -composite -depth 8 "PNG32:$1"
}

# ---- screenshots --------------------------------------------------------------------------------

# window_image FILE: the game window cut out of the last screenshot ($CASE_DIR/shot.png), as the
# 640x480 image FILE; REASON says why not.
window_image() {
  local geo wx wy
  geo=$(x xdotool getwindowgeometry --shell "$GAME_WIN" 2>/dev/null)
  wx=$(sed -n 's/^X=//p' <<<"$geo")
  wy=$(sed -n 's/^Y=//p' <<<"$geo")
  [ -n "$wx" ] && [ -n "$wy" ] &&
    convert "$CASE_DIR/shot.png" -crop "640x480+$wx+$wy" +repage -alpha off "$1" 2>/dev/null ||
    { REASON="could not cut the window out of the screenshot"; return 1; }
}

# shoot_window FILE: a fresh screenshot, its game window as FILE (window_image).
shoot_window() {
  x import -window root "$CASE_DIR/shot.png" 2>/dev/null || { REASON="no screenshot"; return 1; }
  window_image "$1"
}

# keep_last_screenshot NAME: the case's last screenshot, where it took one, copied to outlive the
# run (korundel-NAME-shot.XXXXXX.png in TMPDIR); a "#" line says where.
keep_last_screenshot() {
  local kept
  if [ -s "$CASE_DIR/shot.png" ] && kept=$(mktemp --suffix=.png "${TMPDIR:-/tmp}/korundel-$1-shot.XXXXXX"); then
    cp "$CASE_DIR/shot.png" "$kept" && echo "#   last screenshot: $kept"
  fi
}

# ---- colours ------------------------------------------------------------------------------------

# near R,G,B R,G,B [MOST]: whether two colours differ by at most MOST (3) in each channel:
# renderers differ by a step or so.
near() {
  local a b i d
  IFS=, read -r -a a <<<"$1"
  IFS=, read -r -a b <<<"$2"
  for i in 0 1 2; do
    d=$((a[i] - b[i]))
    [ "${d#-}" -le "${3:-3}" ] || return 1
  done
}

# colours_at FILE POINTS: "r,g,b" of each point of POINTS ("x,y ...") in the picture FILE, as drawn
# on black; one a line.
colours_at() {
  local fmt="" p
  for p in $2; do
    fmt+="%[fx:round(255*p{$p}.r)],%[fx:round(255*p{$p}.g)],%[fx:round(255*p{$p}.b)]\n"
  done
  convert "$1" -background black -alpha remove -alpha off -format "$fmt" info: 2>/dev/null
}

# bright_in FILE AREA: the pixels of the rectangle AREA ("WxH+x+y") of the picture FILE whose three
# channels are all at least 160 (white text, even at its smoothed edges).
bright_in() {
  convert "$1" -crop "$2" +repage -alpha off -separate -evaluate-sequence min -threshold 62.6% \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# What a screen should show is a list of points with their colours, "x,y=r,g,b ...".

# points_of EXPECTED: its points alone, "x,y ...".
points_of() {
  local item
  for item in $1; do printf '%s ' "${item%%=*}"; done
}

# expect_from FILE POINTS: EXPECTED, the points POINTS ("x,y ...") with their colours in the
# picture FILE; REASON says why not.
EXPECTED=""
expect_from() {
  local colours p i=0
  mapfile -t colours < <(colours_at "$1" "$2")
  [ "${#colours[@]}" -eq "$(wc -w <<<"$2")" ] || { REASON="could not read the pixels of $1"; return 1; }
  EXPECTED=""
  for p in $2; do
    EXPECTED+="${EXPECTED:+ }$p=${colours[i]}"
    i=$((i + 1))
  done
}

# samples_match EXPECTED MOST NONE: whether SAMPLES (the colours read, one "r,g,b" a point) match
# EXPECTED within MOST a channel (near). SEEN gets the points that did not, as
# "x,y=r,g,b (not r,g,b)", or NONE when there is not a colour for every point.
SEEN=""
SAMPLES=()
samples_match() {
  local item i=0
  SEEN=""
  [ "${#SAMPLES[@]}" -eq "$(wc -w <<<"$1")" ] || { SEEN=$3; return 1; }
  for item in $1; do
    near "${SAMPLES[i]}" "${item#*=}" "$2" || SEEN+="${SEEN:+, }${item%%=*}=${SAMPLES[i]} (not ${item#*=})"
    i=$((i + 1))
  done
  [ -z "$SEEN" ]
}

# image_shows FILE EXPECTED MOST: whether the picture FILE shows EXPECTED within MOST a channel;
# SEEN as for samples_match.
image_shows() {
  mapfile -t SAMPLES < <(colours_at "$1" "$(points_of "$2")")
  samples_match "$2" "$3" "unreadable $1"
}
