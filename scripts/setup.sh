#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev liblua5.1-0-dev libfreetype-dev libenet-dev pkg-config ccache clang libclang-rt-14-dev lld
          libsdl2-dev libgl-dev libgl1-mesa-dri glslang-dev glslang-tools libspirv-cross-c-shared-dev
          xvfb xauth fonts-dejavu-core python3 libbullet-dev libopenal-dev libsndfile1-dev locales)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
