#!/usr/bin/env bash
# Rebuilds the sample documents of tests/fixtures/docs from the plain sources in its
# src/ folder, with LibreOffice itself: Word .doc and .docx with Chinese text, a table,
# bold text and one picture, a .doc without the picture, an Excel .xls, a .doc of
# characters whose second GBK byte is a letter, and a plain text file in GBK. The results are committed; run this only to change them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
docs="$here/tests/fixtures/docs"
src="$docs/src"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A profile of our own, so a LibreOffice the user has open is not disturbed.
profile="file://$work/profile"

sed "s|@PNG_BASE64@|$(base64 -w0 "$src/picture.png")|" "$src/text.fodt.in" > "$work/sample.fodt"
grep -v '^<!--PICTURE-->' "$src/text.fodt.in" > "$work/plain.fodt"
cp "$src/sheet.fods" "$work/sample.fods"
cp "$src/letters.html" "$work/letters.html"

convert() { # filter, source
  soffice "-env:UserInstallation=$profile" --headless --norestore --convert-to "$1" --outdir "$work/out" "$2" >/dev/null 2>&1
}
convert 'doc:MS Word 97' "$work/sample.fodt"
convert 'docx:MS Word 2007 XML' "$work/sample.fodt"
convert 'doc:MS Word 97' "$work/plain.fodt"
convert 'xls:MS Excel 97' "$work/sample.fods"
convert 'doc:MS Word 97' "$work/letters.html"

for f in sample.doc sample.docx plain.doc sample.xls letters.doc; do
  test -s "$work/out/$f" || { echo "make-sample-docs: LibreOffice did not write $f" >&2; exit 1; }
  cp "$work/out/$f" "$docs/$f"
done
# Text files on the users' desktops are in the system's code page, GBK, with CR LF.
iconv -f UTF-8 -t GBK "$src/sample.txt.in" | sed 's/$/\r/' > "$docs/sample.txt"
echo "make-sample-docs: wrote $(cd "$docs" && echo sample.doc sample.docx plain.doc sample.xls letters.doc sample.txt)"
