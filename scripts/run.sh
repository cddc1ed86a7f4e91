#!/usr/bin/env bash
# Installs what is missing, builds the release, prepares a sample game folder
# and runs the program in it (in a real window where a display answers,
# headless otherwise) for a few hundred frames (VT_FRAMES,
# default 600), with its log on stderr: past the videos and the profile
# choice, a new game starts on the sample map ("--map"), the simulation ticks,
# and the window's close leaves the game through the play state's exit. Ends
# with the program's exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF
fi
cmake --build build/release -j "${VT_JOBS:-$(nproc)}"

game="$PWD/build/release/sample-game"
mkdir -p "$game"
# Sample packs, library, map and save, when the pack tool is built.
if [ -x build/release/tools/vtpack ]; then
  build/release/tools/vtpack --game "$game" sample
fi
# The save folder (with "Settings.dat") lives in the sample's own documents
# folder, so the run leaves the user's documents alone. A window: full screen
# would stop the boot at the resolution check until it times out.
export XDG_DOCUMENTS_DIR="$game/Documents"
mkdir -p "$XDG_DOCUMENTS_DIR"
build/release/game/PC/vorthane2-settings --windowed --force

frames="${VT_FRAMES:-600}"
cd "$game"
status=0
VT_DEBUG_OUTPUT=1 "$OLDPWD/build/release/game/PC/vorthane2" --map Sample.vmp --close-after-frames "$frames" || status=$?
echo "vorthane2 ended with exit code $status"
exit "$status"
