#!/usr/bin/env python3
"""Writes the character database files of the program from the Unicode
Character Database as Debian's unicode-data package installs it:

  UnicodeDatabase.dat  character names (binary, layout below)
  Blocks.txt           the block list, copied unchanged
  Unihan.dat           radical, stroke count and Pinyin of CJK ideographs

UnicodeDatabase.dat, little-endian:
  uint32 N; uint32 code point[N] (ascending); uint32 name offset[N];
  uint32 M; M bytes of zero-terminated UTF-8 names.
Unihan.dat, little-endian:
  int32 N; N records of 28 bytes: int32 code point, int32 radical,
  int32 strokes, 8 UTF-16 units of Pinyin, zero-terminated.

usage: gen_chardata.py UNICODE_DIR OUT_DIR
"""
import bz2
import os
import shutil
import struct
import sys

# Hangul syllable names are algorithmic (Unicode chapter 3.12).
_L = ["G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S", "SS", "", "J", "JJ", "C", "K", "T", "P", "H"]
_V = ["A", "AE", "YA", "YAE", "EO", "E", "YEO", "YE", "O", "WA", "WAE", "OE", "YO", "U", "WEO", "WE", "WI",
      "YU", "EU", "YI", "I"]
_T = ["", "G", "GG", "GS", "N", "NJ", "NH", "D", "L", "LG", "LM", "LB", "LS", "LT", "LP", "LH", "M", "B",
      "BS", "S", "SS", "NG", "J", "C", "K", "T", "P", "H"]


def hangul_name(cp):
    s = cp - 0xAC00
    return "HANGUL SYLLABLE " + _L[s // 588] + _V[(s % 588) // 28] + _T[s % 28]


def range_name(label, cp):
    if label.startswith("CJK Ideograph"):
        return "CJK UNIFIED IDEOGRAPH-%04X" % cp
    if label.startswith("Tangut Ideograph"):
        return "TANGUT IDEOGRAPH-%04X" % cp
    if label.startswith("Hangul Syllable"):
        return hangul_name(cp)
    return None  # surrogates and private use have no names


def read_names(path):
    names = []
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 11:
                continue
            cp = int(fields[0], 16)
            name = fields[1]
            if name.startswith("<"):
                if name.endswith(", First>"):
                    first = (cp, name[1:-8])
                    continue
                if name.endswith(", Last>") and first:
                    for c in range(first[0], cp + 1):
                        n = range_name(first[1], c)
                        if n:
                            names.append((c, n))
                    first = None
                    continue
                # Controls: their old name, where they have one.
                name = fields[10]
                if not name:
                    continue
            names.append((cp, name))
    names.sort()
    return names


def write_atomic(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def write_names(names, path):
    block = bytearray()
    offsets = []
    for _, n in names:
        offsets.append(len(block))
        block += n.encode("utf-8") + b"\0"
    n = len(names)
    data = struct.pack("<I", n) + struct.pack("<%dI" % n, *[c for c, _ in names]) \
        + struct.pack("<%dI" % n, *offsets) + struct.pack("<I", len(block)) + bytes(block)
    write_atomic(path, data)


def unihan_fields(path, wanted):
    out = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            cp, key, value = line.rstrip("\n").split("\t", 2)
            if key in wanted:
                out.setdefault(int(cp[2:], 16), {})[key] = value
    return out


def write_unihan(udir, path):
    rs = unihan_fields(os.path.join(udir, "Unihan_IRGSources.txt.bz2"), {"kRSUnicode", "kTotalStrokes"})
    readings = unihan_fields(os.path.join(udir, "Unihan_Readings.txt.bz2"), {"kMandarin"})
    recs = []
    for cp in sorted(rs):
        f = rs[cp]
        if "kRSUnicode" not in f:
            continue
        # "radical[']*.residual": the first value; an apostrophe marks a
        # simplified form of the radical.
        rad, _, residual = f["kRSUnicode"].split()[0].partition(".")
        radical = int(rad.rstrip("'"))
        if "kTotalStrokes" in f:
            strokes = int(f["kTotalStrokes"].split()[0])
        else:
            strokes = int(residual or 0)
        pinyin = readings.get(cp, {}).get("kMandarin", "").split(" ")[0]
        units = pinyin.encode("utf-16-le")[:14]  # at most 7 units, always a zero unit
        if len(units) % 2 or (len(units) == 14 and 0xD800 <= struct.unpack("<H", units[12:14])[0] < 0xDC00):
            units = units[:12]
        recs.append(struct.pack("<iii", cp, radical, strokes) + units.ljust(16, b"\0"))
    write_atomic(path, struct.pack("<i", len(recs)) + b"".join(recs))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    udir, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write_names(read_names(os.path.join(udir, "UnicodeData.txt")), os.path.join(out, "UnicodeDatabase.dat"))
    shutil.copyfile(os.path.join(udir, "Blocks.txt"), os.path.join(out, "Blocks.txt.tmp"))
    os.replace(os.path.join(out, "Blocks.txt.tmp"), os.path.join(out, "Blocks.txt"))
    write_unihan(udir, os.path.join(out, "Unihan.dat"))


if __name__ == "__main__":
    main()
