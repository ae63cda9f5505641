#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; installs only what is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config clang-14 libclang-rt-14-dev
    juce-modules-source libkissfft-dev libfftw3-dev libnetcdf-dev netcdf-bin libsoxr-dev
    libgtest-dev libbenchmark-dev
    liblilv-dev lilv-utils lv2-dev lv2file
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libflac-dev libjpeg-dev libpng-dev zlib1g-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxrender-dev
    fonts-roboto-unhinted xvfb xdotool imagemagick python3
    ardour
    help2man lintian desktop-file-utils man-db
    pipewire pipewire-bin libpipewire-0.3-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
