#!/usr/bin/env bash
# Installs the Debian packages the monitor and its tests need, then the plant overview's
# browser test's npm packages (tests/web). Safe to run again: it asks apt only for what is
# missing, runs npm ci only when tests/web/node_modules is missing or from another
# package-lock.json, and says nothing when everything is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libsodium-dev libsqlite3-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth xdotool
  clang libclang-rt-dev
  libcups2-dev poppler-utils cups printer-driver-cups-pdf
  libcomedi-dev
  mosquitto mosquitto-clients libmosquitto-dev openssl libcpp-httplib-dev
  dpkg-dev desktop-file-utils groff-base systemd
  chromium
)
# The browser test runs on node; Debian's when the machine has none of its own.
command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# puppeteer-core for the browser test, exactly as package-lock.json pins it. The copy of the
# lock file that npm ci installed from tells whether node_modules is still that one.
web=$root/tests/web
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.installed-package-lock.json"; then
  echo "install-deps: npm ci in tests/web"
  (cd "$web" && npm ci --silent --no-audit --no-fund)
  cp "$web/package-lock.json" "$web/node_modules/.installed-package-lock.json"
fi
