#!/usr/bin/env python3
"""Writes language-subtag-registry.txt in the registry's published
record-jar form from the XML copy of the registry that Debian's
liblangtag-common package installs.

Output: a "File-Date:" line, then records separated by "%%" lines, one
"Label: value" field a line; characters outside ASCII are written as XML
character references (&#xHHHH;), as the published registry does; a value
with line breaks continues on lines that begin with two spaces. The file
starts with a UTF-8 byte-order mark, so that readers take it as UTF-8
whatever the process's 8-bit encoding is.

usage: gen_langregistry.py REGISTRY_XML OUT_FILE [OUT_FILE...]
"""
import os
import sys
import xml.etree.ElementTree as ET

_TYPES = ("language", "extlang", "script", "region", "variant", "grandfathered", "redundant")
_LABELS = {"subtag": "Subtag", "tag": "Tag", "description": "Description", "added": "Added",
           "deprecated": "Deprecated", "preferred-value": "Preferred-Value", "prefix": "Prefix",
           "suppress-script": "Suppress-Script", "macrolanguage": "Macrolanguage", "scope": "Scope",
           "comments": "Comments"}


def escape(text):
    return "".join(c if 32 <= ord(c) < 127 else "&#x%X;" % ord(c) for c in text)


def field(label, value):
    lines = [escape(part.strip()) for part in value.strip().split("\n")]
    return [label + ": " + lines[0]] + ["  " + line for line in lines[1:]]


def convert(xml_path):
    root = ET.parse(xml_path).getroot()
    out = ["File-Date: " + root.get("date", "")]
    for rec in root:
        if rec.tag not in _TYPES:
            continue
        out.append("%%")
        out.append("Type: " + rec.tag)
        for f in rec:
            label = _LABELS.get(f.tag)
            if label and f.text is not None:
                out += field(label, f.text)
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    text = b"\xef\xbb\xbf" + convert(sys.argv[1]).encode("ascii")
    for path in sys.argv[2:]:
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(text)
        os.replace(tmp, path)


if __name__ == "__main__":
    main()
