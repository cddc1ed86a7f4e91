#!/usr/bin/env bash
# Two runs of the program play one online match that their menus make, over
# the lobby service (tools/vtlobby) on a free localhost port, each headless
# at a fixed frame step with its own input script and its own runtime and
# documents folders. The host creates a match on the versus sample map; the
# guest's quick match finds it. Both must reach the lobby, whose countdown
# starts the match; both play it until its 5-minute limit runs out (the
# session timer counts 20 seconds a second of ticks) and both show the
# deathmatch score; their checksum logs hold the match's ticks from 0, equal
# tick by tick. Neither is a quick host or join.
#
#   menu_match.sh VORTHANE2 VORTHANE2_SETTINGS VTPACK VTLOBBY
set -uo pipefail
program=$1 settings_tool=$2 vtpack=$3 lobby=$4
scratch=$(mktemp -d /tmp/vt-menu-match-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "${lobby_pid:-}" ] && kill "$lobby_pid" 2>/dev/null
  [ -n "${VT_KEEP_SCRATCH:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
show() { for role in host guest; do echo "--- $role"; grep -v 'Missing\|Unregistered' "$scratch/$role.err" | grep 'state\|rror\|sync' | tail -25; done; }

# The lobby service on a port nothing on this machine uses.
for _ in $(seq 1 20); do
  port=$((20000 + (RANDOM * 32768 + RANDOM + $$) % 40000))
  "$lobby" "$port" >"$scratch/lobby.out" 2>&1 &
  lobby_pid=$!
  for _ in $(seq 1 50); do
    grep -q "vtlobby listening" "$scratch/lobby.out" && break
    kill -0 "$lobby_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "vtlobby listening $port" "$scratch/lobby.out" && break
  kill "$lobby_pid" 2>/dev/null
  lobby_pid=
done
[ -n "$lobby_pid" ] || { echo "cannot start the lobby service"; exit 1; }

game=$scratch/game
mkdir -p "$game"
"$vtpack" --game "$game" sample >/dev/null || { echo "cannot write the sample game"; exit 1; }
for role in host guest; do
  mkdir -p "$scratch/$role/docs"
  XDG_DOCUMENTS_DIR=$scratch/$role/docs "$settings_tool" --windowed --online-port "$port" >/dev/null ||
    { echo "cannot write the settings"; exit 1; }
done

# A click on the 800x600 window's client pixel X Y at frame F.
click() { printf '%s cursor %s %s\n%s mouse left 1\n%s mouse left 0\n' "$1" "$2" "$3" $(($1 + 1)) $(($1 + 2)); }
# Both: the profile window's create button, its OK (the offered name), the
# title's multiplayer button (the sign-in creates the account).
start() { click 100 400 430; click 140 322 330; click 300 400 243; }
# The host: the match menu's create button, the versus map (the list's
# second row), the map choice's Accept, the creation window's Accept.
{ start; click 500 400 322; click 600 194 167; click 660 550 555; click 760 550 555; } >"$game/host.txt"
# The guest, later: the match menu's quick match.
{ start; click 900 400 266; } >"$game/guest.txt"

limit=1500
for role in host guest; do
  (cd "$game" && XDG_RUNTIME_DIR=$scratch/$role XDG_DOCUMENTS_DIR=$scratch/$role/docs VT_DEBUG_OUTPUT=1 \
     exec timeout --foreground "$limit" "$program" --headless --fixed-frame-step 33 --input-script "$role.txt" \
     --net-time-scale 20 --checksum-log "$role.log" >"$scratch/$role.out" 2>"$scratch/$role.err") &
  pids+=($!)
done
# Both play until the match's time runs out and both show its score (or one
# run ends); then they are closed while the score window is up.
scored=0
both() { grep -q "$1" "$scratch/host.err" 2>/dev/null && grep -q "$1" "$scratch/guest.err" 2>/dev/null; }
for _ in $(seq 1 $((limit * 10))); do
  both 'Match results DominateResults shown' && { scored=1; break; }
  kill -0 "${pids[0]}" 2>/dev/null && kill -0 "${pids[1]}" 2>/dev/null || break
  sleep 0.1
done
for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
for pid in "${pids[@]}"; do wait "$pid"; done
pids=()

for role in host guest; do
  grep -q 'Game state MatchLobby' "$scratch/$role.err" || fail "$role did not reach the lobby"
  grep -q 'Game state Play' "$scratch/$role.err" || fail "$role did not play (the countdown did not start the match)"
  [ -s "$game/$role.log" ] || fail "$role wrote no checksum log"
  ! grep -q 'out of sync' "$scratch/$role.err" || fail "$role reported an out-of-sync match"
  grep -q 'Match results DominateResults shown' "$scratch/$role.err" ||
    fail "$role did not show the deathmatch score (the time limit did not end the match)"
done
# Both list the match's two players alike, in the world's player order.
players() { grep -o 'Match players .*' "$scratch/$1.err" | tail -1; }
host_players=$(players host)
[[ "$host_players" =~ ^Match\ players\ [^,]+,\ [^,]+$ ]] || fail "the host does not list two players ($host_players)"
[ "$host_players" = "$(players guest)" ] || fail "the stations list the players apart ($host_players; $(players guest))"
grep -q 'Game state CreateMatchBusy' "$scratch/host.err" || fail "the host did not create its match"
grep -q 'Game state QuickMatchBusy' "$scratch/guest.err" || fail "the guest did not search"
if [ -s "$game/host.log" ] && [ -s "$game/guest.log" ]; then
  awk 'BEGIN { t = 0 } $1 != t { exit 1 } { t++ }' "$game/host.log" || fail "the host's log skips a tick"
  # Both ran the match to its end: the ticks both closed are equal (one may
  # have closed a few more as the other saw the end).
  host_lines=$(wc -l <"$game/host.log") guest_lines=$(wc -l <"$game/guest.log")
  lines=$((host_lines < guest_lines ? host_lines : guest_lines))
  [ $((host_lines - lines + guest_lines - lines)) -le 20 ] || fail "the logs end far apart ($host_lines, $guest_lines ticks)"
  cmp -s <(head -n "$lines" "$game/host.log") <(head -n "$lines" "$game/guest.log") || fail "the logs differ"
  echo "ticks: $host_lines, $guest_lines"
fi
[ $failed = 0 ] && echo ok || show
[ $failed = 0 ]
