#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a text of the windows has no English translation: lupdate, run over the sources
# into a copy of the translation file, would add it as unfinished.
# Usage: translations_test.sh LUPDATE SOURCE_DIR
set -euo pipefail
lupdate=$1
source_dir=$2
copy=$(mktemp --suffix=.ts)
trap 'rm -f "$copy"' EXIT
cp "$source_dir/ui/translations/kvasar_en.ts" "$copy"
"$lupdate" -silent -locations none -no-obsolete "$source_dir"/ui/*.h "$source_dir"/ui/*.cpp -ts "$copy" 2>/dev/null
if grep -q 'type="unfinished"' "$copy"; then
  echo "texts without an English translation (scripts/translations adds them):"
  grep -B1 'type="unfinished"' "$copy" | grep '<source>'
  exit 1
fi
if ! cmp -s "$copy" "$source_dir/ui/translations/kvasar_en.ts"; then
  echo "ui/translations/kvasar_en.ts is not up to date with the sources: run scripts/translations"
  diff "$source_dir/ui/translations/kvasar_en.ts" "$copy" || true
  exit 1
fi
echo "every text of the windows has its English translation"
