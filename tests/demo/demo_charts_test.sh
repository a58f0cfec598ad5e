#!/usr/bin/env bash
# The demo game folder's songs: at least four, each with its MP3, charts that the chart tool finds
# nothing to warn about, density rising from Basic to Extreme, Advanced and Extreme notes from the
# song's first sound on, an Extreme level 10 somewhere, and a perfect-timing autoplay that reaches
# rank S at every difficulty over the song's real length.
# Usage: demo_charts_test.sh KORUNDEL_CHART GAME_FOLDER
set -u
source "$(dirname "$0")/../lib/report.sh"
tool=$1
game=$2
check() {  # check NAME CONDITION-EXIT-CODE [REASON]
  if [ "$2" = 0 ]; then ok "$1"; else not_ok "$1" "${3:-}"; fi
}

json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }

charts=$(find "$game/txt" -maxdepth 1 -type f -name '*.txt' | sort)
count=$(printf '%s\n' "$charts" | grep -c . || true)
[ "$count" -ge 4 ]; check "at least four demo songs ($count)" $?

saw_level_ten=1
for chart in $charts; do
  name=$(basename "$chart" .txt)
  mp3="$game/music/$name.mp3"
  [ -f "$mp3" ]; check "$name: music/$name.mp3 is there" $? || continue
  # The song's length and its first sound (the first sample above -40 dB): from the samples
  # mpg123 decodes (gapless, like the game), at 44.1 kHz mono.
  read -r length onset < <(mpg123 -q -s -m -r 44100 "$mp3" 2>/dev/null | python3 -c '
import sys, array
samples = array.array("h", sys.stdin.buffer.read())
first = next((i for i, s in enumerate(samples) if abs(s) > 327), 0)
print(len(samples) / 44100, first / 44100)')
  python3 -c "import sys; sys.exit(0 if 60 <= $length <= 120 else 1)"
  check "$name: 60 to 120 seconds long ($length s)" $?

  inspect=$("$tool" inspect "$chart")
  warnings=$(printf '%s' "$inspect" | json 'len(d["warnings"])')
  [ "$warnings" = 0 ]; check "$name: the chart tool has no warning" $? "$(printf '%s' "$inspect" | json 'd["warnings"]')"
  counts=$(printf '%s' "$inspect" | json '" ".join(str(len(d["notes"][k])) for k in ("basic","advanced","extreme"))')
  read -r b a e <<<"$counts"
  [ "$b" -gt 0 ] && [ "$b" -lt "$a" ] && [ "$a" -lt "$e" ]
  check "$name: density rises from Basic to Extreme ($counts notes)" $?
  levels=$(printf '%s' "$inspect" | json '" ".join(map(str, d["levels"]))')
  read -r lb la le <<<"$levels"
  [ "$lb" -lt "$la" ] && [ "$la" -lt "$le" ]; check "$name: levels rise ($levels)" $?
  [ "$le" = 10 ] && saw_level_ten=0

  # A note at chart time t is at the middle of its PERFECT window t + 94/60 s into the play, and
  # the MP3 starts half a frame after the music delay and reaches the ear 12 ms later: so it is
  # heard t + 94/60 - 1/120 - 0.012 - delay into the MP3.
  for difficulty in advanced extreme; do
    late=$(printf '%s' "$inspect" | json "round(d['notes']['$difficulty'][0][0] + 94/60 - 1/120 - 0.012 - d['music_delay'] / 1000 - $onset, 2)")
    python3 -c "import sys; sys.exit(0 if $late <= 2 else 1)"
    check "$name $difficulty: the first note within 2 s of the first sound (${late} s after)" $?
  done

  for difficulty in basic advanced extreme; do
    play=$("$tool" autoplay "$chart" "$difficulty" --length "$length")
    summary=$(printf '%s' "$play" | json '"%d %s" % (d["score"], d["rank"])')
    read -r score rank <<<"$summary"
    [ "$score" -ge 900000 ]; check "$name $difficulty: perfect timing reaches rank S ($score, $rank)" $?
  done
done
[ "$saw_level_ten" = 0 ]; check "an Extreme chart of level 10" $?

finish
