#!/usr/bin/env bash
# Installs the Debian packages the project needs, when missing.
#   scripts/deps.sh           what building and running the program needs
#   scripts/deps.sh --tests   and what the tests run (display, cluster, PDF text, ...)
#   --list                    prints the packages instead of installing them
# The program runs its own database server (mariadbd of mariadb-server-core),
# never Debian's system-wide service, so mariadb-server is not needed for it.
set -euo pipefail
tests=0
list=0
for a in "$@"; do
  case "$a" in
    --tests) tests=1 ;;
    --list) list=1 ;;
    *) echo "usage: $0 [--tests] [--list]" >&2; exit 2 ;;
  esac
done
PKGS=(
  build-essential cmake pkg-config
  qt6-base-dev libqt6sql6-mysql libqt6sql6-sqlite qt6-charts-dev qt6-multimedia-dev
  libgl-dev libqt6opengl6-dev libxkbcommon-dev
  mariadb-server-core mariadb-client libmariadb-dev
  openssl
  nettle-dev libsodium-dev libxlsxwriter-dev libzip-dev libexpat1-dev libfreexl-dev
  fonts-noto-cjk qt6-translations-l10n xdg-utils
)
if [ "$tests" = 1 ]; then
  # The three-node cluster test: Galera, the backup tool for state transfers,
  # and mariadb-server for the state-transfer script every joining node runs
  # (wsrep_sst_mariabackup ships only there); its own service is kept off below.
  PKGS+=(galera-4 mariadb-backup mariadb-server)
  PKGS+=(xvfb xauth xdotool poppler-utils libbenchmark-dev libxcb1-dev)
  # The workbook fuzzer: clang with its libFuzzer and sanitizer runtimes.
  PKGS+=(clang libclang-rt-dev)
fi
if [ "$list" = 1 ]; then
  printf '%s\n' "${PKGS[@]}"
  exit 0
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
server=0
for p in "${missing[@]}"; do [ "$p" = mariadb-server ] && server=1; done
policy=/usr/sbin/policy-rc.d
madepolicy=0
if [ "$server" = 1 ] && [ ! -e "$policy" ]; then
  # Debian would start its server on port 3306 right away: not while installing.
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  madepolicy=1
fi
status=0
$SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
[ "$madepolicy" = 1 ] && $SUDO rm -f "$policy"
if [ "$status" = 0 ] && [ "$server" = 1 ]; then
  # Nor at boot.
  if [ -d /run/systemd/system ]; then
    $SUDO systemctl disable --now mariadb.service >/dev/null 2>&1 || true
  else
    $SUDO update-rc.d mariadb disable >/dev/null 2>&1 || true
  fi
fi
exit "$status"
