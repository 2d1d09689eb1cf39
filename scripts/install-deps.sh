#!/usr/bin/env bash
# Installs the Debian packages the monitor and its tests need. Safe to run again: it asks apt
# only for what is missing and says nothing when everything is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libsodium-dev libsqlite3-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth xdotool
  clang libclang-rt-dev
  libcups2-dev poppler-utils cups printer-driver-cups-pdf
  libcomedi-dev
  mosquitto mosquitto-clients libmosquitto-dev openssl libcpp-httplib-dev
  dpkg-dev desktop-file-utils groff-base systemd
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
