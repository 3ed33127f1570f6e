#!/bin/sh
# Sets a Markdown file as a PDF document: user-guide.sh CMARK GROFF IN.md OUT.pdf
set -e
cmark=$1 groff=$2 in=$3 out=$4
{
    printf '.TH WQTERM 7 "" "" "wqTerm user guide"\n'
    "$cmark" -t man "$in"
} | "$groff" -k -man -Tpdf > "$out.part"
mv "$out.part" "$out"
