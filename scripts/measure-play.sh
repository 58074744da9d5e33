#!/usr/bin/env bash
# What the real game costs while it is played: starts build/tavro under its
# own Xvfb, chooses the cream cat, holds keypad 6 (walk right) for ten seconds
# and prints the game's CPU time over wall time and its peak resident memory.
#
#   scripts/measure-play.sh [path/to/tavro]     (default: build/tavro)
#
# Needs Xvfb, xdotool and ImageMagick's import. Every wait is a poll on what
# the window shows; the only fixed wait is the measuring window itself.
set -euo pipefail
cd "$(dirname "$0")/.."

game_bin="${1:-build/tavro}"
measure_seconds=10
poll_limit=60          # seconds any one wait may take before giving up
cpu_target=3           # per cent of one core
rss_target_kb=46875    # 48 MB (48 000 000 bytes) in the kB of /proc

[ -x "$game_bin" ] || { echo "measure-play: no game at $game_bin (build it first)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tavro-measure-XXXXXX")"
display=""
xvfb_pid=""
game_pid=""
key_down=""
cleanup() {
    if [ -n "$key_down" ]; then
        DISPLAY="$display" xdotool keyup "$key_down" 2>/dev/null || true
    fi
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
        kill -TERM "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "measure-play: $*" >&2
    exit 1
}

# Runs "$@" every 0.1 s until it succeeds; gives up after poll_limit seconds.
poll() {
    local what="$1"
    shift
    local deadline=$((SECONDS + poll_limit))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "gave up waiting for $what"
        if [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null; then
            fail "the game ended while waiting for $what"
        fi
        sleep 0.1
    done
}

# ---- display -----------------------------------------------------------------
# -noreset: no server reset when the last client (a poll) leaves.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display_known() { [ -s "$work/display" ]; }
poll "Xvfb to start" display_known
display=":$(head -n1 "$work/display")"
export DISPLAY="$display"

# ---- game --------------------------------------------------------------------
"$game_bin" >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
window=""
find_window() {
    window="$(xdotool search --name '^tavro$' 2>/dev/null | head -n1)"
    [ -n "$window" ]
}
poll "the game's window" find_window

# One pixel of the window as ImageMagick's "srgb(r,g,b)" text.
pixel() {
    import -window "$window" -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
        awk 'NR == 2 { print $4 }'
}

# The forest fills the selection screen; the window starts out black.
forest_corner=""
selection_drawn() {
    forest_corner="$(pixel 1200 700)"
    [ -n "$forest_corner" ] && [ "$forest_corner" != "srgb(0,0,0)" ] && [ "$forest_corner" != "black" ]
}
poll "the selection screen" selection_drawn

# The cream cat's picture is centred at (600, 550).
xdotool mousemove --window "$window" 600 550 click 1
meadow_drawn() {
    local now
    now="$(pixel 1200 700)"
    [ -n "$now" ] && [ "$now" != "$forest_corner" ]
}
poll "the play screen" meadow_drawn

# The cat starts centred at (400, 300); walking right it leaves that spot.
cat_spot="$(pixel 400 300)"
xdotool windowfocus "$window" 2>/dev/null || true
key_down=KP_6
xdotool keydown "$key_down"
cat_walked_off() { [ "$(pixel 400 300)" != "$cat_spot" ]; }
poll "the cat to walk" cat_walked_off

# ---- measuring window ----------------------------------------------------------
# utime + stime of the game, in clock ticks (fields 14 and 15 of stat; the
# name in brackets may hold spaces, so count from the closing bracket).
cpu_ticks() {
    local stat
    stat="$(cat "/proc/$game_pid/stat")"
    stat="${stat##*) }"
    awk '{ print $12, $13 }' <<<"$stat"
}
ticks_per_second="$(getconf CLK_TCK)"

load_before="$(cut -d' ' -f1 /proc/loadavg)"
read -r user_start system_start <<<"$(cpu_ticks)"
wall_start="$(date +%s.%N)"
sleep "$measure_seconds"
read -r user_end system_end <<<"$(cpu_ticks)"
wall_end="$(date +%s.%N)"
peak_kb="$(awk '/^VmHWM:/ { print $2 }' "/proc/$game_pid/status")"

xdotool keyup "$key_down"
key_down=""
kill -0 "$game_pid" 2>/dev/null || fail "the game ended during the measurement"

awk -v u="$((user_end - user_start))" -v k="$((system_end - system_start))" \
    -v w0="$wall_start" -v w1="$wall_end" -v bin="$game_bin" -v load="$load_before" \
    -v hz="$ticks_per_second" -v kb="$peak_kb" -v cpu_max="$cpu_target" -v kb_max="$rss_target_kb" '
BEGIN {
    wall = w1 - w0
    cpu = (u + k) / hz
    share = 100 * cpu / wall
    printf "%s, keypad 6 held for %.2f s of wall time (load average before: %s)\n", bin, wall, load
    printf "CPU time:   %.2f s (user %.2f, system %.2f) = %.2f %% of one core   (target <= %d %%: %s)\n",
        cpu, u / hz, k / hz, share, cpu_max, share <= cpu_max ? "met" : "MISSED"
    printf "peak RSS:   %d kB = %.1f MB = %.1f MiB   (target <= 48 MB: %s)\n",
        kb, kb * 1024 / 1e6, kb / 1024, kb <= kb_max ? "met" : "MISSED"
}'
