#!/usr/bin/env bash
# Regenerates assets/resources.qrc from what lies under assets/fonts, assets/icons and
# assets/images; rerun it after adding or removing a file there.
set -euo pipefail
assets=$(cd "$(dirname "$0")/../assets" && pwd)
out="$assets/resources.qrc"
tmp="$out.tmp"
{
  echo '<!DOCTYPE RCC>'
  echo '<RCC version="1.0">'
  echo '  <qresource prefix="/">'
  for dir in fonts icons images; do
    [ -d "$assets/$dir" ] || continue
    (cd "$assets" && find "$dir" -maxdepth 1 -type f \
        \( -name '*.ttf' -o -name '*.otf' -o -name '*.svg' -o -name '*.png' -o -name '*.jpg' \) \
        | LC_ALL=C sort) | while read -r f; do
      echo "    <file>$f</file>"
    done
  done
  echo '  </qresource>'
  echo '</RCC>'
} > "$tmp"
mv "$tmp" "$out"
echo "wrote $out ($(grep -c '<file>' "$out") files)"
