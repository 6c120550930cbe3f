#!/usr/bin/env bash
# Installs the Debian packages Folvara needs. "run" gives what building and running take,
# "test" adds what the tests and benchmarks take.
set -euo pipefail

run_packages=(
  cmake g++ make
  qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-qpa-plugins libqt6svg6 libxcb1-dev fonts-dejavu-core qt6-translations-l10n
  libqt6sql6-sqlite libhunspell-dev hunspell-en-us hunspell-ru
)
test_packages=(libgtest-dev libbenchmark-dev libpugixml-dev xvfb xdotool xauth python3-xlib
  poppler-utils dbus-daemon at-spi2-core python3-pyatspi desktop-file-utils xclip
  openbox fonts-noto-mono syncthing cherrytree zim chromium tidy python3-yaml)

packages=("${run_packages[@]}")
if [ "${1:-run}" = "test" ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Folvara needs these Debian packages: ${missing[*]}"
  echo "Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
