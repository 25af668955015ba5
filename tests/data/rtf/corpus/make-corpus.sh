#!/bin/bash
# Makes the page corpus from its sources (not run by the tests; the results are committed).
#   libreoffice-*.rtf   LibreOffice's own export of the .fodt beside it
#                       (needs libreoffice-writer-nogui)
#   reference/*.pdf     LibreOffice's own rendering of every page, to look at beside ours
#                       (not committed; the writer-only package cannot export PNG)
#   handmade-*.rtf      written by make-handmade.py in the style of WordPad and older Word
set -euo pipefail
cd "$(dirname "$0")"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for source in *.fodt; do
  name=${source%.fodt}
  soffice -env:UserInstallation="file://$profile" --headless --convert-to rtf --outdir "$profile" \
    "$source" >/dev/null
  mv "$profile/$name.rtf" "libreoffice-$name.rtf"
done
python3 make-handmade.py
mkdir -p reference
soffice -env:UserInstallation="file://$profile" --headless --convert-to pdf --outdir reference \
  libreoffice-*.rtf handmade-*.rtf >/dev/null
