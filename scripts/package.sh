#!/usr/bin/env bash
# Builds the Debian package hcperson_<version>_<arch>.deb from the program of a
# build folder (built or brought up to date first; nothing else is built).
#   scripts/package.sh [build folder (build/)] [output folder (the build folder)]
# Install it with: apt-get install ./hcperson_<version>_<arch>.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
out="$(realpath -m "${2:-$build}")"
if [ ! -f "$build/CMakeCache.txt" ]; then
  [ "$build" = "$root/build" ] || { echo "no build in $build" >&2; exit 1; }
  "$root/scripts/build.sh" hcperson
fi
cmake --build "$build" --target hcperson hcperson-cluster >/dev/null

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pkg="$work/root"

# The program under /opt/hcperson, its menu entry and icon (the install rules).
# The database server as a service (packaging/hcperson-db@.service), enabled per account.
DESTDIR="$pkg" cmake --install "$build" --strip >/dev/null
mkdir -p "$pkg/usr/bin"
for tool in hcperson hcperson-cluster hcperson-service; do
  ln -s "/opt/hcperson/$tool" "$pkg/usr/bin/$tool"
done

# Libraries the program links to, and what it runs or loads by name: the Qt
# database drivers, the MariaDB server and tools of its own database server,
# the Chinese font and Qt's Chinese texts, the desktop's opener.
mkdir -p "$work/debian"
printf 'Source: hcperson\n\nPackage: hcperson\nArchitecture: any\n' >"$work/debian/control"
libs="$(cd "$work" && dpkg-shlibdeps -O -lroot/opt/hcperson/lib -eroot/opt/hcperson/hcperson \
  root/opt/hcperson/lib/*.so 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$libs" ] || { echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }
depends="$libs, libqt6sql6-mysql, libqt6sql6-sqlite, mariadb-server-core, mariadb-client, openssl, libexpat1, fonts-noto-cjk, qt6-translations-l10n, xdg-utils"

mkdir -p "$pkg/DEBIAN"
cat >"$pkg/DEBIAN/control" <<CONTROL
Package: hcperson
Version: $version
Architecture: $arch
Maintainer: hcperson <hcperson@localhost>
Installed-Size: $(du -sk --exclude=DEBIAN "$pkg" | cut -f1)
Depends: $depends
Recommends: galera-4, mariadb-backup
Section: misc
Priority: optional
Description: 衡川人事档案管理系统 V4.1 网络版 - personnel archive
 A desktop program for a company's personnel office: employee records,
 contracts, wages, leave, training, transfers and resignations, reminders,
 statistics, printing and Excel export, on a MariaDB database that several
 workstations share. Each account keeps its program folder (database,
 settings, backups) in ~/.local/share/hcperson; removing the package leaves it.
CONTROL

mkdir -p "$out"
deb="$out/hcperson_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz -z6 --build "$pkg" "$deb" >/dev/null
echo "$deb"
