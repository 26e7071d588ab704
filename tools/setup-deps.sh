#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Idempotent and quick when everything is present: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang clang-format clang-tools-14 libclang-rt-14-dev lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the script benchmark compares with Lua 5.4 (used only by bench/)
  liblua5.4-dev
  # window, input, message boxes, drawing (OpenGL 3.3 core through SDL2 and libepoxy, Mesa offscreen)
  libsdl2-dev libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgles-dev mesa-utils-bin xvfb xauth
  # sound (OpenAL Soft) and Ogg Vorbis
  libopenal-dev libogg-dev libvorbis-dev
  # video (FFmpeg)
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # network and voice, and the servers' signing keys
  libenet-dev libopus-dev libsodium-dev
  # images, fonts, compression
  libpng-dev libfreetype-dev fonts-dejavu-core zlib1g-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
