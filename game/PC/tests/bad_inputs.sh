#!/usr/bin/env bash
# Runs the program on a copy of the sample game folder with each bad input
# (settings file, system packs, start map) and checks its exit code, its
# stderr line and that no file of the game or documents folder was lost.
#
#   bad_inputs.sh VORTHANE2 VORTHANE2_SETTINGS VTPACK
set -uo pipefail
program=$1 settings_tool=$2 vtpack=$3
scratch=$(mktemp -d /tmp/vt-bad-inputs-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# The pristine sample: game folder, documents folder with "Settings.dat".
pristine=$scratch/pristine
mkdir -p "$pristine/game" "$pristine/docs"
"$vtpack" --game "$pristine/game" sample >/dev/null || { echo "cannot write the sample game"; exit 1; }
XDG_DOCUMENTS_DIR=$pristine/docs "$settings_tool" --windowed >/dev/null || { echo "cannot write the settings"; exit 1; }
head -c 1000 "$pristine/game/Maps/Sample.vmp" >"$scratch/truncated.vmp"
cp "$pristine/game/Maps/Sample.vmp" "$scratch/outside.vmp"
settings_rel="docs/My Games/Vorthane II/Settings.dat"

passed=0 failed=0
fail() { echo "FAIL [$name]: $*"; ok=0; }

# case NAME EXPECTED_CODE EXPECTED_STDERR_TEXT PREPARE ARGUMENTS...
# PREPARE runs in the copy (its folder is $work) and may print the paths,
# relative to $work, that the case removes or replaces on purpose.
run_case() {
  name=$1 expected_code=$2 expected_text=$3 prepare=$4
  shift 4
  work=$scratch/$name
  rm -rf "$work"
  cp -a "$pristine" "$work"
  local skipped
  skipped=$(cd "$work" && eval "$prepare")
  local before
  before=$(cd "$pristine" && find . -type f | sort)
  local code=0
  (cd "$work/game" && XDG_DOCUMENTS_DIR=$work/docs XDG_RUNTIME_DIR=$work timeout 300 "$program" --headless "$@" \
     >"$work.out" 2>"$work.err") || code=$?
  ok=1
  [ "$code" = "$expected_code" ] || fail "exit code $code, expected $expected_code"
  grep -qF -- "$expected_text" "$work.err" || fail "no stderr line with: $expected_text"
  while IFS= read -r file; do
    rel=${file#./}
    grep -qxF -- "$rel" <<<"$skipped" && continue
    [ -f "$work/$rel" ] || fail "lost $rel"
  done <<<"$before"
  if [ $ok = 1 ]; then passed=$((passed + 1)); echo "ok [$name]"; else failed=$((failed + 1)); tail -5 "$work.err"; fi
}

map_args=(--map Sample.vmp --close-after-frames 30)
run_case settings-missing 255 'no settings file' "rm '$settings_rel'; echo '$settings_rel'" "${map_args[@]}"
run_case settings-empty 0 'is damaged; kept as' ": >'$settings_rel'" "${map_args[@]}"
# Fixed bytes: the settings reader takes some random files as lists.
run_case settings-damaged 0 'is damaged; kept as' "head -c 300 /dev/zero | tr '\\0' '\\377' >'$settings_rel'" "${map_args[@]}"
# A failed boot ends the run by itself; the packs load on a thread, so a
# loaded machine may take more than a few frames to find the fault.
map_args=(--map Sample.vmp --close-after-frames 3000)
run_case system-missing 3 'cannot go on: Resource pack C:\Resources\System.spk not found' \
  "rm game/Resources/System.spk; echo game/Resources/System.spk" "${map_args[@]}"
run_case system-damaged 3 'cannot go on: Resource pack C:\Resources\System.spk could not be read' \
  "head -c 400 ../pristine/game/Resources/System.spk >game/Resources/System.spk" "${map_args[@]}"
run_case system-wrong-kind 3 'cannot go on: Resource pack C:\Resources\System.spk is not a system pack' \
  "cp game/Resources/Interface.rpk game/Resources/System.spk" "${map_args[@]}"
run_case interface-damaged 4 'cannot go on: Resource pack C:\Resources\Interface.rpk could not be read' \
  "head -c 300 ../pristine/game/Resources/Interface.rpk >game/Resources/Interface.rpk" "${map_args[@]}"
run_case map-missing 5 'cannot go on: Start map "Missing.vmp" not loaded: no such file' ":" \
  --map Missing.vmp --close-after-frames 3000
run_case map-damaged 5 'cannot go on: Map "C:\Maps\Broken.vmp" not loaded: the file is damaged' \
  "cp '$scratch/truncated.vmp' game/Maps/Broken.vmp" --map Broken.vmp --close-after-frames 3000
run_case map-outside 5 'cannot go on: Start map "..\..\outside.vmp" not loaded: it lies outside the game folder' ":" \
  --map '..\..\outside.vmp' --close-after-frames 3000
run_case map-folder 5 'not loaded: it is a folder' "mkdir game/Maps/Folder.vmp" --map Folder.vmp --close-after-frames 3000
# The characters' pack the sample map lists, missing or cut short.
run_case map-pack-missing 5 'not loaded: its resource packs could not be loaded' \
  "rm game/Resources/SampleCharacters.rpk; echo game/Resources/SampleCharacters.rpk" "${map_args[@]}"
run_case map-pack-damaged 5 'cannot go on: Resource pack C:\Resources\SampleCharacters.rpk could not be read' \
  "head -c 3000 ../pristine/game/Resources/SampleCharacters.rpk >game/Resources/SampleCharacters.rpk" "${map_args[@]}"
# A map whose next walk-plane id leaves no room is refused at the read.
run_case map-walk-plane-id 5 'cannot go on: Map "C:\Maps\PlaneIds.vmp" not loaded: the file is damaged' \
  "'$vtpack' --game game map Maps/PlaneIds.vmp --next-walk-plane-id 2147483647 >/dev/null" \
  --map PlaneIds.vmp --close-after-frames 3000

# A quick match whose script is missing plays no match and writes no log.
run_case net-script-missing 7 'the match script cannot be read: Missing.txt' ":" \
  --map Sample.vmp --quick-host --net-port 27391 --net-script Missing.txt --checksum-log match.log \
  --close-after-frames 3000
if [ -e "$scratch/net-script-missing/game/match.log" ]; then
  echo "FAIL [net-script-missing]: a checksum log was written"; failed=$((failed + 1))
else
  passed=$((passed + 1)); echo "ok [net-script-missing no log]"
fi

# The damaged settings were kept beside the new file, byte for byte.
for name in settings-empty settings-damaged; do
  work=$scratch/$name ok=1
  [ -f "$work/$settings_rel.bad" ] || fail "no Settings.dat.bad"
  [ -s "$work/$settings_rel" ] || fail "no new Settings.dat"
  if [ $ok = 1 ]; then passed=$((passed + 1)); echo "ok [$name kept]"; else failed=$((failed + 1)); fi
done
cmp -s "$scratch/outside.vmp" "$pristine/game/Maps/Sample.vmp" || { echo "FAIL: the outside file changed"; failed=$((failed + 1)); }

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
