#!/usr/bin/env bash
# Installs the Debian packages the project needs, when missing.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config
  qt6-base-dev libqt6sql6-mysql libqt6sql6-sqlite qt6-charts-dev qt6-multimedia-dev
  libgl-dev libqt6opengl6-dev libxkbcommon-dev
  mariadb-server mariadb-client
  galera-4 mariadb-backup
  openssl
  nettle-dev libsodium-dev libxlsxwriter-dev libzip-dev libfreexl-dev
  libbenchmark-dev libmariadb-dev
  fonts-noto-cjk xvfb xauth
  qt6-translations-l10n xdg-utils poppler-utils
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
