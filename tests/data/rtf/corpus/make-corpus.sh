#!/bin/bash
# Makes the page corpus from its sources (not run by the tests; the results are committed).
#   libreoffice-*.rtf   LibreOffice's own export of the .fodt beside it
#   abiword-*.rtf       AbiWord's own export of the .abw beside it (AbiWord's native XML, written
#                       by hand)
#   handmade-*.rtf      written by make-handmade.py in the style of WordPad and older Word
#   reference/*.png     LibreOffice's rendering of the first page of every one of them, through
#                       PDF and pdftoppm (the writer-only package cannot export PNG); the tests
#                       find the pages' colours in them as well as in our own rendering
#   reference/*.pdf     the same renderings whole, to look at beside ours (not committed)
# Needs the corpus set of scripts/lib/deps.sh (LibreOffice Writer, AbiWord, poppler-utils) and
# installs what is missing when run as root.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=../../../../scripts/lib/deps.sh
source ../../../../scripts/lib/deps.sh
korvel_install_packages "${KORVEL_CORPUS_PACKAGES[@]}"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for source in *.fodt; do
  name=${source%.fodt}
  soffice -env:UserInstallation="file://$profile" --headless --convert-to rtf --outdir "$profile" \
    "$source" >/dev/null
  mv "$profile/$name.rtf" "libreoffice-$name.rtf"
done
# AbiWord converts without a display; its settings go to the throwaway home.
for source in *.abw; do
  name=${source%.abw}
  HOME=$profile abiword --to=rtf -o "abiword-$name.rtf" "$source"
done
python3 make-handmade.py
mkdir -p reference
rm -f reference/*.pdf reference/*.png
soffice -env:UserInstallation="file://$profile" --headless --convert-to pdf --outdir reference \
  libreoffice-*.rtf abiword-*.rtf handmade-*.rtf >/dev/null
# 60 dots per inch: an A4 page of about 500 x 700 pixels, enough for every coloured area and
# small enough to commit.
for pdf in reference/*.pdf; do
  pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$pdf" "${pdf%.pdf}"
done
