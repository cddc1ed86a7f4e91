#!/usr/bin/env bash
# Two runs of the program, a quick host and a quick join, play one lock-step
# match over UDP on 127.0.0.1 from one sample game folder (its map holds the
# sample's characters), each with its own runtime folder (the single-instance
# lock) and documents folder, fed the same command script, whose entity
# events start some characters' actions and the red minion's strike. Both quit at the quit tick; their
# checksum logs must hold every tick with equal checksums over the same
# records: the characters', their effect lists', the test entity's and the
# map's globals'; neither makes a
# physics world. Then again with one
# bit of a character's position flipped on the joiner: both must report the
# divergence of the first odd tick at or after the flip (the host sends its
# checksums with the odd ticks) and end the match by themselves. Last, the
# host is terminated mid-match: the joiner must quit by itself.
#
#   two_process_match.sh VORTHANE2 VORTHANE2_SETTINGS VTPACK [QUIT_TICK FLIP_TICK [release]]
#
# "release" plays a build without tests (no test entity, no flip, no scripted
# actions): only the equal match, whose records are the characters', their
# effect lists' and the map's globals'.
set -uo pipefail
program=$1 settings_tool=$2 vtpack=$3
quit_tick=${4:-2000} flip_tick=${5:-100} build=${6:-test}
# The sample map's characters: the placed ones (tools/SampleCharacters.h:
# seven, the stroller, the guard, the attacker and its enemy, the sapper
# and its creeper) and the player group's seven minions
# (tools/SampleGroup.h), the first player's enemy creature
# (tools/SamplePlayer.h), the stray minion with its leader
# (tools/SampleGates.h), the drunkard and the bomb avoider
# (tools/SampleFlight.h) and the pursuit's three with the sleeper
# (testsupport/SamplePursuit.h), the archers with their captain and the
# two practice minions (testsupport/SampleArchers.h), the formation's twenty
# soldiers and the three raiders (testsupport/SampleFormation.h), the well's
# minion (testsupport/SampleInteractions.h), the healer and its friend
# (testsupport/SampleHealer.h), the rider and its host
# (testsupport/SampleAttach.h), the two timid villagers, their prowler, the
# captive, the faller, the slider, the charger and its mark
# (testsupport/SampleReactions.h), the leaper and its two prey
# (testsupport/SampleLeaper.h), the sandworm, its villager, the thief, the
# walker and its victim (testsupport/SampleSandworm.h), the big creature and
# its two villagers, the brute and its three (testsupport/SampleBigCreature.h),
# the scripted patrol's two walkers, the two rally movers, the two script
# targets and the two ambushers (testsupport/SampleScriptMoves.h); its groups
# (the player's, the stray's, the formation's, the raiders', the healer's,
# the rider's, the timid villagers', the leaper's and its prey's, the big
# creature's and its villagers', the scripted patrol's, the rally movers',
# the script targets' and the ambush's), and the character
# the flip names.
characters=$((13 + 7 + 1 + 2 + 2 + 4 + 5 + 20 + 3 + 1 + 2 + 2 + 8 + 3 + 5 + 7 + 4 + 2 + 2)) groups=15 flipped_character=1005
# Each character reports its state and its effects' digest, each group its
# shared state. The stray minion goes into the tower early in the match:
# from then on its two records are gone; the attacker's enemy, killed by
# its blows, the creeper, killed by its own blast, the sandworm's villager,
# the villager the big creature devours, the one the brute consumes, the
# script target the level script damages to death and the ambusher the
# ambush volume's script damages to death are removed by their dead
# behaviours, and their two go too. The host's walk takes its avatar into
# the ambush volume, whose script spawns one walker, and the voice timer
# spawns an enemy: the two records of each come and stay.
records=$((2 * characters + groups + 1))
[ "$build" = release ] || records=$((records + 1))
gone=8 after_all=$((records - 2 * 8 + 2 + 2))
# Each run's time limit: a tick of the sample costs up to ~50 ms of real
# time in a sanitizer build, whatever the session clock's scale, and
# several times that on a machine whose cores the other tests share.
limit=$((300 + quit_tick / 4))
scratch=$(mktemp -d /tmp/vt-two-process-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

game=$scratch/game
mkdir -p "$game" "$scratch/host/docs" "$scratch/join/docs"
"$vtpack" --game "$game" sample >/dev/null || { echo "cannot write the sample game"; exit 1; }
for role in host join; do
  XDG_DOCUMENTS_DIR=$scratch/$role/docs "$settings_tool" --windowed >/dev/null ||
    { echo "cannot write the settings"; exit 1; }
done
# The red minion (1004) strikes its nearest enemy (action 1261): the hit sets
# it burning and stunned, so the effects' records change during the match.
# It strikes at once, before the group's followers stand beside it: later
# its blow catches one of them, and the fight that follows takes more
# characters out of the match.
printf '# tick entity event\n5 1004 1261\n' >"$game/script.txt"
# Entity events for the test entity (42), for an entity that is not there,
# and event 2 (their gesture: an arm raised and a quarter turn) for four
# characters, one of them twice, late in the match too.
printf '20 42 1\n20 42 2\n30 1001 2\n40 1002 2\n45 7 3\n50 42 -1\n60 1005 2\n' >>"$game/script.txt"
middle=$((quit_tick / 2 > 60 ? quit_tick / 2 : 60))
printf '%s\n' "$middle 1006 2" "$((middle + 1)) 1001 2" >>"$game/script.txt"
# Both stations submit the script: each event reaches the characters twice.
scripted=$((2 * $(grep -c ' 100[0-9] 2$' "$game/script.txt")))
# Mid-match the host's keyboard walks the first player's avatar forward for a second
# and locks on the enemy creature: its moves reach both simulations alike. In
# a driven match the script's numbers are the match's closed ticks.
printf '500 key W 1\n530 key W 0\n540 key LeftShift 1\n570 key LeftShift 0\n' >"$game/keys.txt"
# Each station's player goes into the match by its name (the menus give the
# profile's): the host's heads its chat lines on the joiner.
declare -A player_name=([host]=Aldric [join]=Brenna)

# A UDP port nothing on this machine uses, so parallel runs do not collide.
free_port() {
  local port tries=0
  while [ $tries -lt 50 ]; do
    port=$((20000 + (RANDOM * 32768 + RANDOM + $$) % 40000))
    if ! command -v ss >/dev/null || [ -z "$(ss -Hlun "sport = :$port" 2>/dev/null)" ]; then
      echo $port
      return
    fi
    tries=$((tries + 1))
  done
  echo $port
}

failed=0
fail() { echo "FAIL [$case_name]: $*"; failed=$((failed + 1)); }

# play NAME EXTRA_JOIN_ARGUMENTS...: both runs; their exit codes in
# $scratch/NAME-ROLE.code, stderr in NAME-ROLE.err, logs in the game folder.
play() {
  local name=$1
  shift
  local port
  port=$(free_port)
  pids=()
  for role in host join; do
    local extra=()
    [ $role = host ] && extra=(--input-script keys.txt)
    [ $role = join ] && extra=("$@")
    (cd "$game" && XDG_RUNTIME_DIR=$scratch/$role XDG_DOCUMENTS_DIR=$scratch/$role/docs VT_DEBUG_OUTPUT=1 \
       timeout "$limit" "$program" --headless --map Sample.vmp --quick-$role --player-name "${player_name[$role]}" \
       --net-port "$port" --net-time-scale 100 \
       --net-script script.txt --checksum-log "$name-$role.log" --quit-tick "$quit_tick" "${extra[@]}" \
       >"$scratch/$name-$role.out" 2>"$scratch/$name-$role.err"
     echo $? >"$scratch/$name-$role.code") &
    pids+=($!)
  done
  wait "${pids[@]}"
  pids=()
  for role in host join; do
    local code
    code=$(cat "$scratch/$name-$role.code")
    [ "$code" = 0 ] || fail "$role exited with $code"
    [ -f "$game/$name-$role.log" ] || fail "$role wrote no checksum log"
  done
}

# same_logs NAME: each closes the ticks in order; as the host quits, the
# joiner may have closed a few ticks more or fewer (the inputs' delay): it
# closes all but the last few, the common ticks are equal, and neither
# reports an out-of-sync match.
same_logs() {
  local name=$1 host_lines join_lines lines role
  host_lines=$(wc -l <"$game/$name-host.log")
  join_lines=$(wc -l <"$game/$name-join.log")
  [ "$join_lines" -ge $((quit_tick - 10)) ] || fail "the joiner closed only $join_lines ticks"
  lines=$((host_lines < join_lines ? host_lines : join_lines))
  cmp -s <(head -n "$lines" "$game/$name-join.log") <(head -n "$lines" "$game/$name-host.log") ||
    fail "the logs differ"
  for role in host join; do
    ! grep -q 'out of sync' "$scratch/$name-$role.err" || fail "$role reported an out-of-sync match"
  done
}

show() { for role in host join; do echo "--- $role"; grep -v 'Missing\|Unregistered' "$scratch/$case_name-$role.err" | tail -15; done; }

# Equal matches: every tick 0..quit in both logs, equal, each over the
# characters' records, no out-of-sync line; both started the scripted actions.
case_name=equal
play equal
if [ $failed = 0 ]; then
  awk -v quit="$quit_tick" 'BEGIN { t = 0 } $1 == t { t++ } END { exit t <= quit }' "$game/equal-host.log" ||
    fail "a tick up to $quit_tick is missing from the host's log"
  # The full count first; two fewer as each of the eight leaves (the stray
  # into the tower, the seven bodies removed), never back but for the one
  # spawned walker's two, once. An area's or a
  # trigger's event adds its one record on the tick it fires, so a tick may
  # hold one record above that even count (a count one above the lowest
  # even count so far, never more; the start script's camera flight fires
  # its sequence's events before anyone leaves, one above the full count);
  # the last tick holds the final count. Once, the level script's voice
  # timer spawns an enemy (tools/SampleScripts/Voices.lua), and once the
  # ambush volume's script spawns a walker: their two records each stay to
  # the end.
  awk -v n="$records" -v d="$after_all" '
    { odd = (n - $3) % 2; if (odd < 0) odd = -odd; even = $3 - odd }
    seen && even > low { if (even == low + 2 && rises < 2) { rises++; low = even } else bad = 1 }
    (!seen && $3 != n) || even < d - 2 * (2 - rises) { bad = 1 }
    !seen || even < low { low = even }
    { seen = 1; last = $3 }
    END { exit bad || rises != 2 || last != d }' "$game/equal-host.log" ||
    fail "a tick did not checksum $records entity records at first, then two fewer as each of the $gone left (one more on a tick an event fires), two more once as the script's enemy is spawned and once as the ambush's walker is, down to $after_all (counts seen: $(awk '{ print $3 }' "$game/equal-host.log" | uniq | tr '\n' ' '))"
  same_logs equal
  for role in host join; do
    # Physics is no part of the lock-step state: no station's game world
    # makes a physics world (the physics channel itself is shown).
    grep -q 'Physics SDK created' "$scratch/equal-$role.err" || fail "$role shows no physics channel"
    ! grep -q 'Game world physics created' "$scratch/equal-$role.err" || fail "$role made a physics world"
    if [ "$build" != release ]; then
      started=$(grep -c 'Scripted action 2 queued on character' "$scratch/equal-$role.err")
      [ "$started" = "$scripted" ] || fail "$role started $started of the $scripted scripted actions"
      grep -q 'Scripted action 1261 queued on character 1004' "$scratch/equal-$role.err" ||
        fail "$role did not start the red minion's strike"
    fi
  done
fi
[ $failed = 0 ] && echo "ok [equal: $((quit_tick + 1)) ticks over $records records, down to $after_all]" || show
[ "$build" = release ] && { [ $failed = 0 ]; exit; }

# The joiner's camera turned away from the characters at once (a half turn,
# then up at the sky), so its scene shows none of them and their images and
# multimedia run only on the host: the two logs stay equal all the same.
case_name=turned
before=$failed
printf '5 mouse x 120\n6 mouse y -60\n' >"$game/turn.txt"
play turned --input-script turn.txt
[ $failed = $before ] && same_logs turned
[ $failed = $before ] && echo "ok [turned]" || show

# One bit of a character's position flipped on the joiner: both report the
# first odd tick at or after the flip and end the match.
case_name=flipped
before=$failed
play flipped --flip-bit-at "$flip_tick:$flipped_character"
for role in host join; do
  grep -q 'Host/Peer out of sync! Aborting game...' "$scratch/flipped-$role.err" ||
    fail "$role did not report the divergence"
done
reported=$((flip_tick | 1))
grep -q "Host/Peer out of sync! Aborting game... (tick $reported: " "$scratch/flipped-join.err" ||
  fail "the joiner did not report tick $reported"
grep -q "Host/Peer out of sync! Aborting game... (peer's dump of tick $reported)" "$scratch/flipped-host.err" ||
  fail "the host did not report the joiner's tick $reported"
last=$(tail -n 1 "$game/flipped-host.log" 2>/dev/null | cut -d' ' -f1)
[ -n "$last" ] && [ "$last" -lt "$quit_tick" ] || fail "the host's match did not end early (last tick $last)"
# Before the flip the two agree.
for t in $(seq 0 $((flip_tick - 1))); do
  h=$(grep "^$t " "$game/flipped-host.log") j=$(grep "^$t " "$game/flipped-join.log")
  [ -n "$h" ] && [ "$h" = "$j" ] || { fail "tick $t differs before the flip"; break; }
done
# From the flip on the joiner stays apart (ticks both closed).
for t in $(seq "$flip_tick" "$last"); do
  h=$(grep "^$t " "$game/flipped-host.log") j=$(grep "^$t " "$game/flipped-join.log")
  [ -z "$h" ] || [ -z "$j" ] || [ "$h" != "$j" ] || { fail "tick $t agrees after the flip"; break; }
done
[ $failed = $before ] && echo "ok [flipped]" || show

# Chat: the host's keyboard opens the chat (Enter, the chat key), types
# "hello" and sends it (Enter). The joiner is drawn for real, on a virtual X
# server with the software GL, at fixed 33 ms frames: 20 frames after the
# line showed in its chat output its screenshot's first chat row matches the
# reference picture (the row reads "Aldric: hello", the host's player's
# name and its line; only the row is compared, with a channel tolerance above the
# changes of the scene behind the translucent panel, since which ticks the
# joiner drew by then follows the machine's load). 200 frames after the line
# showed (6.6 s of frames, past its 5 s) the line is gone: the joiner's
# chat output said it hid with its last line before it took that second
# screenshot. The checksum logs stay equal. Needs the picture tool and the
# reference (VT_PICTURE_TOOL, VT_PICTURE_DATA, as ctest gives them) and
# xvfb-run.
case_name=chat
if [ -n "${VT_PICTURE_TOOL:-}" ] && [ -n "${VT_PICTURE_DATA:-}" ] && command -v xvfb-run >/dev/null; then
  before=$failed
  saved_quit=$quit_tick
  quit_tick=600
  {
    printf '60 key Enter 1\n61 key Enter 0\n'
    t=70
    for letter in H E L L O; do
      printf '%s key %s 1\n%s key %s 0\n' $t $letter $((t + 1)) $letter
      t=$((t + 2))
    done
    printf '90 key Enter 1\n91 key Enter 0\n'
  } >"$game/chat.txt"
  port=$(free_port)
  pids=()
  (cd "$game" && XDG_RUNTIME_DIR=$scratch/host XDG_DOCUMENTS_DIR=$scratch/host/docs VT_DEBUG_OUTPUT=1 \
     timeout "$limit" "$program" --headless --map Sample.vmp --quick-host --player-name "${player_name[host]}" \
     --net-port "$port" --net-time-scale 100 --net-script script.txt --checksum-log chat-host.log --quit-tick "$quit_tick" --input-script chat.txt \
     >"$scratch/chat-host.out" 2>"$scratch/chat-host.err"
   echo $? >"$scratch/chat-host.code") &
  pids+=($!)
  # The X and GL libraries leave their own allocations behind at exit: no
  # leak check for the drawn run.
  (cd "$game" && XDG_RUNTIME_DIR=$scratch/join XDG_DOCUMENTS_DIR=$scratch/join/docs VT_DEBUG_OUTPUT=1 \
     LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 \
     timeout "$limit" xvfb-run -a -s "-screen 0 800x600x24" "$program" --map Sample.vmp --quick-join \
     --player-name "${player_name[join]}" --net-port "$port" --net-time-scale 100 --net-script script.txt --checksum-log chat-join.log \
     --quit-tick "$quit_tick" --fixed-frame-step 33 --screenshot-after-chat 20 chat-shown \
     --screenshot-after-chat 200 chat-gone >"$scratch/chat-join.out" 2>"$scratch/chat-join.err"
   echo $? >"$scratch/chat-join.code") &
  pids+=($!)
  wait "${pids[@]}"
  pids=()
  for role in host join; do
    [ "$(cat "$scratch/chat-$role.code")" = 0 ] || fail "$role exited with $(cat "$scratch/chat-$role.code")"
  done
  if [ -f "$game/chat-shown 0000.bmp" ]; then
    "$VT_PICTURE_TOOL" "$game/chat-shown 0000.bmp" "$VT_PICTURE_DATA/MatchChat.png" 24 313 444 345 64 ||
      fail "the joiner's chat row does not match the reference"
  else
    fail "the joiner showed no chat line (no screenshot after it)"
  fi
  # In the joiner's log: the line, its going, then the second screenshot.
  order=$(grep -o 'Chat line added\|Chat lines all gone\|Screenshot "chat-gone"' "$scratch/chat-join.err" | uniq | tr '\n' ,)
  [ "$order" = 'Chat line added,Chat lines all gone,Screenshot "chat-gone",' ] ||
    fail "the joiner's line did not come once and go before the second screenshot ($order)"
  # The session's players as the host announced them, each by its name.
  grep -q "Match players ${player_name[host]}, ${player_name[join]}\$" "$scratch/chat-join.err" ||
    fail "the joiner's match players are not the two named ones"
  same_logs chat
  quit_tick=$saved_quit
  [ $failed = $before ] && echo "ok [chat]" || show
else
  echo "skip [chat]: no picture tool, reference folder or xvfb-run"
fi

# The host is terminated mid-match: it shuts down cleanly, and the joiner,
# whose match is aborted, quits by itself (not at its time-out). timeout runs
# in the foreground so that it hands the signal to the game once; otherwise it
# also signals its process group, and a second signal that lands after the
# first was handled ends the game at once.
case_name=left
before=$failed
port=$(free_port)
pids=()
for role in host join; do
  (cd "$game" && XDG_RUNTIME_DIR=$scratch/$role XDG_DOCUMENTS_DIR=$scratch/$role/docs VT_DEBUG_OUTPUT=1 \
     exec timeout --foreground "$limit" "$program" --headless --map Sample.vmp --quick-$role --net-port "$port" --net-time-scale 1 \
     --quit-tick 100000 >"$scratch/left-$role.out" 2>"$scratch/left-$role.err") &
  pids+=($!)
done
playing=0
for _ in $(seq 1 1200); do
  if grep -q 'Game state Play' "$scratch/left-host.err" 2>/dev/null &&
    grep -q 'Game state Play' "$scratch/left-join.err" 2>/dev/null; then
    playing=1
    break
  fi
  sleep 0.1
done
# A joiner that never played has no match to see aborted: that is a failure
# of its own, not a joiner that missed the host's leave.
[ $playing = 1 ] || { fail "the two did not both reach play within 120 s"; kill -TERM "${pids[1]}"; }
sleep 4
kill -TERM "${pids[0]}"
wait "${pids[0]}"
host_code=$?
wait "${pids[1]}"
join_code=$?
pids=()
[ "$host_code" = 0 ] || fail "the terminated host exited with $host_code"
# A host that left before the joiner's first tick closed leaves no match to
# end: the joiner says so and exits with 6, by itself all the same.
if [ $playing = 1 ] && [ "$join_code" = 6 ]; then
  grep -q "left before the match's first tick" "$scratch/left-join.err" ||
    fail "the joiner exited with 6 without saying why"
  echo "note [left]: the host left before the joiner's first tick"
elif [ $playing = 1 ] && [ "$join_code" != 0 ]; then
  fail "the joiner exited with $join_code (124: it waited for its time-out)"
fi
[ $failed = $before ] && echo "ok [left]" || show

[ $failed = 0 ]
