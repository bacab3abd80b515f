#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks that every file lands where the
# desktop and the shell look for it; validates the desktop entry and the MIME package when
# desktop-file-validate, xmllint and appstreamcli are there.  Usage: install_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
id=io.github.kvasar.kvasar
expected=(bin/kvasar bin/kdtool share/applications/$id.desktop share/metainfo/$id.metainfo.xml
          share/mime/packages/kvasar.xml share/man/man1/kdtool.1.gz share/man/man1/kvasar.1.gz
          share/doc/kvasar/copyright share/doc/kvasar/changelog.gz
          share/bash-completion/completions/kdtool share/kvasar/kvasar.mc.ext.ini)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/kvasar.png"); done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
# Midnight Commander's extfs script, in the user's folder of them outside /usr.
[ -x "$prefix/share/mc/extfs.d/kdtool" ] || { echo "not installed: share/mc/extfs.d/kdtool"; exit 1; }
[ "$("$prefix/bin/kvasar" --version)" = "$("$prefix/bin/kdtool" --version | sed 's/kdtool/kvasar/')" ]
# The changelog's latest entry names the version built.
version=$("$prefix/bin/kdtool" --version | awk '{ print $2 }')
zcat "$prefix/share/doc/kvasar/changelog.gz" | head -n 1 | grep -q "^kvasar ($version) " ||
  { echo "CHANGELOG's latest entry is not $version"; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/kvasar" --help | grep -q '^Usage: kvasar'
if command -v desktop-file-validate >/dev/null; then
  report=$(desktop-file-validate "$prefix/share/applications/$id.desktop" || true)
  if echo "$report" | grep -E 'error|warning'; then exit 1; fi
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$prefix/share/mime/packages/kvasar.xml"
fi
# The image types: by name alone, the floppy's weighing less than any other type's .fdd;
# both with kvasar's icon.
if command -v update-mime-database >/dev/null; then
  update-mime-database "$prefix/share/mime" 2>/dev/null  # it notes the prefix is not searched
  grep -qx '50:application/x-vector06c-edd:\*\.edd' "$prefix/share/mime/globs2"
  grep -qx '10:application/x-vector06c-fdd:\*\.fdd' "$prefix/share/mime/globs2"
  grep -qx '10:application/x-vector06c-fdd:\*\.mst' "$prefix/share/mime/globs2"
  ! grep -q vector06c "$prefix/share/mime/magic" || { echo "a magic rule for an image type"; exit 1; }
  grep -qx 'application/x-vector06c-fdd:kvasar' "$prefix/share/mime/icons"
fi
# Software centres list the program through its AppStream metadata.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    { appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"; exit 1; }
fi
echo "installed and valid"
