#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks that every file lands where the
# desktop and the shell look for it; validates the desktop entry and the MIME package when
# desktop-file-validate and xmllint are there.  Usage: install_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(bin/kvasar bin/kdtool share/applications/kvasar.desktop
          share/mime/packages/kvasar.xml share/man/man1/kdtool.1 share/man/man1/kvasar.1
          share/doc/kvasar/copyright)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/kvasar.png"); done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ "$("$prefix/bin/kvasar" --version)" = "$("$prefix/bin/kdtool" --version | sed 's/kdtool/kvasar/')" ]
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/kvasar" --help | grep -q '^Usage: kvasar'
if command -v desktop-file-validate >/dev/null; then
  report=$(desktop-file-validate "$prefix/share/applications/kvasar.desktop" || true)
  if echo "$report" | grep -E 'error|warning'; then exit 1; fi
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$prefix/share/mime/packages/kvasar.xml"
fi
echo "installed and valid"
