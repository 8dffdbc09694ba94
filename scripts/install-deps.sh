#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run, and only those
# that are missing. The one list of build dependencies lives here.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git
    # the second compiler the engine is built with (make clang), and its libFuzzer and
    # sanitizer runtimes for the fuzz harnesses (make fuzz)
    clang libclang-rt-14-dev
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
    libxrandr-dev libxrender-dev libgl-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    liblilv-dev libserd-dev lv2-dev lilv-utils
    jackd2 ardour
    dpkg-dev file desktop-file-utils man-db lintian
    # the recorded drum kit the engine tests and the benchmarks play
    hydrogen-data
)

missing=()
for p in "${packages[@]}"; do
    # Installed, or installed with its triggers still to run (while another dpkg works).
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq "^install ok (installed|triggers-pending|triggers-awaited)$"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
