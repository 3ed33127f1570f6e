"""Writes small four-colour GIFs for the generated images: colour 0 is
transparent, the data is uncompressed, so the writer stays a few lines."""


def lzw_codes(data):
    # Literal codes only, with a clear code before every two pixels, so the
    # code size never grows past 3 bits.
    clear, end = 4, 5
    out = []
    for i, p in enumerate(data):
        if i % 2 == 0:
            out.append(clear)
        out.append(p)
    out.append(end)
    return out


def pack(codes, bits=3):
    acc = nacc = 0
    out = bytearray()
    for c in codes:
        acc |= c << nacc
        nacc += bits
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8
    if nacc:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(width, height, palette, pixels):
    """The GIF file of width by height pixels (colour indexes 0 to 3, row by
    row) with the four (r, g, b) colours of palette; colour 0 is transparent."""
    data = pack(lzw_codes(list(pixels)))
    out = bytearray(b"GIF89a")
    out += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    out += bytes([0x81, 0, 0])  # global colour table of 4 entries
    for rgb in palette:
        out += bytes(rgb)
    out += bytes([0x21, 0xF9, 4, 1, 0, 0, 0, 0])  # colour 0 is transparent
    out += b"\x2c" + bytes(4) + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\x00"
    out += bytes([2])  # minimum code size
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out += bytes([len(block)]) + block
    out += b"\x00;"
    return bytes(out)
