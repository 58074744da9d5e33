"""Hostile asset files for the fault tests, made at run time.

"Bombs" are small files that claim huge pictures: a valid PNG whose pixel
data is one row compressed once and repeated (deflate blocks after a full
flush refer to nothing before them, so copies of one block stay a valid
stream), headers of JPEG and other formats that name 30000 x 30000 pixels,
sparse files of gigabytes, fonts with damaged tables, JPEGs of many scans
and PNGs with many or damaged chunks that do not change the pixels. Standard
library only, but for the progressive JPEG and reading the forest's pixels,
which take PIL (Debian's python3-pil), and the JPEGs of many scans, which
take libjpeg-turbo's cjpeg (Debian's libjpeg-turbo-progs); each is brought
in where it is needed.
"""

import os
import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# PNG colour types
GREY, RGB, PALETTE, GREY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}


# ---- PNG ------------------------------------------------------------------------

def png_chunk(tag, body):
    return (struct.pack(">I", len(body)) + tag + body +
            struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))


def png_header(width, height, colour, depth=8, interlaced=False):
    return png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                          1 if interlaced else 0))


def png_file(header, idat, before_idat=b""):
    """Signature, IHDR, the chunks in `before_idat` (already framed), IDAT, IEND."""
    return PNG_SIGNATURE + header + before_idat + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b"")


def png_chunks(data):
    """[(tag, body)] of a PNG file's chunks."""
    chunks, at = [], 8
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        chunks.append((tag, data[at + 8:at + 8 + length]))
        at += 12 + length
    return chunks


def png_from_chunks(chunks):
    return PNG_SIGNATURE + b"".join(png_chunk(tag, body) for tag, body in chunks)


def png_bytes(width, height):
    """A valid RGBA PNG, every pixel opaque grey."""
    rows = b"".join(b"\0" + b"\x80\x80\x80\xff" * width for _ in range(height))
    return png_file(png_header(width, height, RGBA), zlib.compress(rows))


def adler32_combine(first, second, second_length):
    """zlib's adler32_combine: the Adler-32 of A + B from those of A and B."""
    base = 65521
    rem = second_length % base
    a1, b1 = first & 0xFFFF, first >> 16
    a2, b2 = second & 0xFFFF, second >> 16
    low = (a1 + a2 + base - 1) % base
    high = (rem * a1 + b1 + b2 + base - rem) % base
    return low | (high << 16)


def repeated_zlib(unit, count):
    """A zlib stream of `unit` repeated `count` times, compressing it only once."""
    c = zlib.compressobj(9)
    first = c.compress(unit) + c.flush(zlib.Z_FULL_FLUSH)  # the zlib header and unit
    again = c.compress(unit) + c.flush(zlib.Z_FULL_FLUSH)  # unit alone, byte-aligned
    end = c.flush(zlib.Z_FINISH)[:-4]  # the last (empty) block, without c's checksum
    checksum, one = 1, zlib.adler32(unit)
    # The checksum of count units by doubling: `one` holds that of 2^k units.
    length, k = len(unit), count
    while k:
        if k & 1:
            checksum = adler32_combine(checksum, one, length)
        one = adler32_combine(one, one, length)
        length *= 2
        k >>= 1
    return first + again * (count - 1) + end + struct.pack(">I", checksum)


def uniform_png(width, height, colour=RGB, rows_per_unit=16):
    """A valid PNG of one colour, any size: grey for RGB and RGBA (opaque), a
    one-entry palette for PALETTE. A few megabytes for 30000 x 30000."""
    pixel = {RGB: b"\x80\x80\x80", RGBA: b"\x80\x80\x80\xff", PALETTE: b"\0"}[colour]
    row = b"\0" + pixel * width
    unit = rows_per_unit if height % rows_per_unit == 0 else 1
    idat = repeated_zlib(row * unit, height // unit)
    extra = png_chunk(b"PLTE", b"\x80\x80\x80") if colour == PALETTE else b""
    return png_file(png_header(width, height, colour), idat, extra)


def empty_blocks(count):
    """`count` (a multiple of 4) empty deflate blocks, each with codes of its
    own that the inflater builds its tables for (dynamic Huffman codes: only
    the end code and one distance code, of one bit each), 90 bits a block.
    Four of them end on a byte."""
    bits = []

    def put(value, width):
        bits.extend((value >> i) & 1 for i in range(width))
    for _ in range(4):
        put(0b100, 3)           # BFINAL 0, BTYPE 10 (dynamic codes)
        put(0, 5)               # 257 literal/length codes
        put(0, 5)               # 1 distance code
        put(14, 4)              # 18 code length codes, in the format's order:
        for symbol in (16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1):
            put(1 if symbol in (1, 18) else 0, 3)  # only 1 (code 0) and 18 (code 1)
        put(1, 1)
        put(138 - 11, 7)        # 138 zeros
        put(1, 1)
        put(118 - 11, 7)        # 118 more: literals 0 to 255 unused
        put(0, 1)               # the end code: 1 bit
        put(0, 1)               # the one distance code: 1 bit
        put(0, 1)               # the block's one code: its end
    unit = sum(bit << i for i, bit in enumerate(bits)).to_bytes(len(bits) // 8, "little")
    return unit * (count // 4)


def slow_deflate_png(width, height, size, colour=RGB):
    """A legal PNG of one colour about `size` bytes long whose pixel data
    comes after millions of empty deflate blocks, each of which costs the
    inflater a little time and yields nothing."""
    raw = (b"\0" + b"\x80" * (width * CHANNELS[colour])) * height
    tail = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = tail.compress(raw) + tail.flush()
    count = max(0, (size - len(body) - 64) * 8 // 90) // 4 * 4
    stream = b"\x78\x01" + empty_blocks(count) + body + struct.pack(">I", zlib.adler32(raw))
    return png_file(png_header(width, height, colour), stream)


def checkerboard_png(side, colour=b"\xff\0\0"):
    """A side x side RGB PNG of `colour` and black pixels in turn, `colour`
    at the top left: as many colour-key runs as a picture can have, in about
    130 KB for 4096 x 4096 (side even)."""
    black = b"\0\0\0"
    pairs = side // 2
    unit = b"\0" + (colour + black) * pairs + b"\0" + (black + colour) * pairs
    return png_file(png_header(side, side, RGB), repeated_zlib(unit, pairs))


def encode_png(width, height, colour, depth, pixels, palette=None, interlaced=False):
    """A PNG of `pixels` (bytes, rows top down, each sample `depth` bits, no
    filter bytes), filter 0 on every row, optionally in Adam7 order."""
    channels = CHANNELS[colour]
    pixel_bytes = channels * depth // 8
    stride = width * pixel_bytes

    def rows_of(xs, ys):
        out = bytearray()
        for y in ys:
            line = pixels[y * stride:(y + 1) * stride]
            out += b"\0" + b"".join(line[x * pixel_bytes:(x + 1) * pixel_bytes] for x in xs)
        return bytes(out)

    if interlaced:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
                  (1, 0, 2, 2), (0, 1, 1, 2)]
        raw = b""
        for x0, y0, dx, dy in passes:
            xs, ys = range(x0, width, dx), range(y0, height, dy)
            if len(xs) and len(ys):
                raw += rows_of(xs, ys)
    else:
        raw = b"".join(b"\0" + pixels[y * stride:(y + 1) * stride] for y in range(height))
    extra = png_chunk(b"PLTE", palette) if palette is not None else b""
    return png_file(png_header(width, height, colour, depth, interlaced), zlib.compress(raw, 9),
                    extra)


def forest_variants(path):
    """The picture at `path` saved in other PNG layouts, {name: (bytes, what
    it shows)}: interlaced, 16 bits a sample and a palette show the same
    pixels ("same"), grey with alpha the picture in grey ("grey")."""
    from PIL import Image  # Debian's python3-pil
    with Image.open(path) as im:
        rgb = im.convert("RGB")
    w, h = rgb.size
    pixels = rgb.tobytes()
    colours = sorted({pixels[i:i + 3] for i in range(0, len(pixels), 3)})
    variants = {
        "interlaced RGB": (encode_png(w, h, RGB, 8, pixels, interlaced=True), "same"),
        "16-bit RGB": (encode_png(w, h, RGB, 16, bytes(b for v in pixels for b in (v, v))),
                       "same"),
        "grey and alpha": (encode_png(w, h, GREY_ALPHA, 8, rgb.convert("LA").tobytes()), "grey"),
    }
    if len(colours) <= 256:
        index = {c: i for i, c in enumerate(colours)}
        indices = bytes(index[pixels[i:i + 3]] for i in range(0, len(pixels), 3))
        variants["palette"] = (encode_png(w, h, PALETTE, 8, indices, palette=b"".join(colours)),
                               "same")
    return variants


# ---- PNGs that libpng refuses, chunks whole and checksums right -------------------
# Each takes a valid PNG file's bytes.

def with_chunk_after_header(data, tag, body=b"\0\0\0\0"):
    chunks = png_chunks(data)
    return png_from_chunks([chunks[0], (tag, body), *chunks[1:]])


def small_palette_png(palettes):
    """A 2 x 2 palette picture with the palette chunks given."""
    return png_from_chunks([(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, PALETTE, 0, 0, 0)),
                            *[(b"PLTE", p) for p in palettes],
                            (b"IDAT", zlib.compress(b"\0" * 6)), (b"IEND", b"")])


def with_narrow_window(data):
    """The same pixels in one IDAT whose zlib header announces a 256-byte
    window (CINFO 0), while its matches reach further back; the header's
    check bits stay right."""
    chunks = png_chunks(data)
    pixels = zlib.decompress(b"".join(body for tag, body in chunks if tag == b"IDAT"))
    packed = zlib.compress(pixels, 9)
    cmf = 0x08
    flg = packed[1] & 0xE0
    flg += 31 - (cmf * 256 + flg) % 31
    others = [c for c in chunks if c[0] not in (b"IDAT", b"IEND")]
    return png_from_chunks([*others, (b"IDAT", bytes([cmf, flg]) + packed[2:]), (b"IEND", b"")])


# ---- JPEG -----------------------------------------------------------------------

def jpeg_segments(data):
    """[(marker, offset, length of the whole segment)] up to and including
    the start of scan (SOS, FF DA)."""
    segments, at = [], 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            raise ValueError(f"no JPEG marker at {at}")
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        segments.append((marker, at, 2 + length))
        at += 2 + length
        if marker == 0xDA:
            break
    return segments


def jpeg_header_claiming(data, width, height):
    """A baseline or progressive JPEG's header with its frame size changed to
    width x height and nothing of the scan after it."""
    out = bytearray(data[:2])
    for marker, at, length in jpeg_segments(data):
        segment = bytearray(data[at:at + length])
        if marker in (0xC0, 0xC1, 0xC2):
            segment[5:9] = struct.pack(">HH", height, width)
        out += segment
    return bytes(out)


def progressive_jpeg(path):
    from PIL import Image  # Debian's python3-pil
    import io
    with Image.open(path) as im:
        out = io.BytesIO()
        im.convert("RGB").save(out, "JPEG", quality=90, progressive=True)
    return out.getvalue()


# ---- other formats claiming 30000 x 30000 -----------------------------------------

def gif_claiming(width, height):
    """35 bytes: header, screen, 2-colour table, one image of width x height,
    one LZW sub-block and the trailer."""
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff" +
            b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02\x02\x44\x01\x00;")


def bmp_claiming(width, height):
    """118 bytes: file and info headers of a 4-bit picture, its 16-colour
    table, and no pixels."""
    row = (width * 4 + 31) // 32 * 4
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, row * height, 2835, 2835,
                       16, 0)
    table = b"\x80\x80\x80\0" * 16
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(table) + row * height, 0, 0,
                       14 + len(info) + len(table))
    return head + info + table


def svg_claiming(width, height):
    return (f'<?xml version="1.0"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">'
            f'<rect width="{width}" height="{height}" fill="#808080"/></svg>\n').encode()


def pnm_claiming(width, height):
    """49 bytes: a binary PPM header and the first ten pixels."""
    return f"P6\n{width} {height}\n255\n".encode() + b"\x80" * 30


def tiff_claiming(width, height):
    """A little-endian TIFF header and one directory: width x height grey
    bytes in one uncompressed strip that the file does not hold."""
    entries = [  # tag, type (3 short, 4 long), value
        (256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 1), (262, 3, 1),
        (273, 4, 8 + 2 + 12 * 9 + 4), (277, 3, 1), (278, 4, height), (279, 4, width * height)]
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        ifd += struct.pack("<HHII", tag, kind, 1, value) if kind == 4 else \
            struct.pack("<HHIHH", tag, kind, 1, value, 0)
    return b"II*\0" + struct.pack("<I", 8) + ifd + b"\0\0\0\0" + b"\x80" * 16


OTHER_FORMATS = {
    "GIF": gif_claiming,
    "BMP": bmp_claiming,
    "SVG": svg_claiming,
    "PNM": pnm_claiming,
    "TIFF": tiff_claiming,
}


# ---- sparse files -----------------------------------------------------------------

def pad_sparse(path, size):
    """Makes the file `size` bytes long, the new ones zeros that take no disk."""
    os.truncate(path, size)


# ---- fonts ------------------------------------------------------------------------

def font_tables(data):
    """{tag: (offset, length)} of a TrueType file's table directory."""
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = (offset, length)
    return tables


def zero_table(data, tag):
    offset, length = font_tables(data)[tag]
    return data[:offset] + b"\0" * length + data[offset + length:]


def patch_table(data, tag, at, fmt, *values):
    """Writes `values` packed as `fmt` at byte `at` of table `tag`."""
    offset, _ = font_tables(data)[tag]
    field = struct.pack(fmt, *values)
    return data[:offset + at] + field + data[offset + at + len(field):]


def with_advances(data, advance):
    """Every glyph's advance width in `hmtx` set to `advance`."""
    offset, _ = font_tables(data)[b"hmtx"]
    hhea, _ = font_tables(data)[b"hhea"]
    metrics = struct.unpack(">H", data[hhea + 34:hhea + 36])[0]
    out = bytearray(data)
    for i in range(metrics):
        out[offset + 4 * i:offset + 4 * i + 2] = struct.pack(">H", advance)
    return bytes(out)


# ---- fonts built to make FreeType and SDL_ttf work ----------------------------------
# The intact font with glyphs, tables or outlines added: composite glyphs
# nested thousands deep, substitution tables that turn a digit into a huge
# glyph, bitmap strikes of huge PNGs, CFF and CFF2 outlines. Reading the
# intact font takes fontTools (Debian's python3-fonttools); the rest is
# written here byte by byte, so that nothing checks or fixes what it holds.

def sfnt(tables, magic=b"\0\1\0\0"):
    """A font file of {tag: bytes}, sorted by tag, with its directory."""
    count = len(tables)
    power = 1 << (count.bit_length() - 1)
    out = magic + struct.pack(">HHHH", count, power * 16, power.bit_length() - 1,
                              count * 16 - power * 16)
    offset = 12 + 16 * count
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += struct.pack(">4sIII", tag, 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def cmap_format4(mapping):
    """A character map of {code: glyph} for Windows' Unicode, format 4."""
    codes = sorted(mapping)
    segments = len(codes) + 1
    power = 1 << (segments.bit_length() - 1)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * segments, 0, 2 * segments, 2 * power,
                      power.bit_length() - 1, 2 * segments - 2 * power)
    sub += b"".join(struct.pack(">H", c) for c in codes) + b"\xff\xff\0\0"
    sub += b"".join(struct.pack(">H", c) for c in codes) + b"\xff\xff"
    sub += b"".join(struct.pack(">H", (mapping[c] - c) & 0xFFFF) for c in codes) + b"\0\1"
    sub += b"\0\0" * segments
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


class FontParts:
    """The intact font's raw tables, glyphs, metrics and character map, to
    change and write again."""

    def __init__(self, path):
        from fontTools.ttLib import TTFont  # noqa: PLC0415
        font = TTFont(path)
        order = font.getGlyphOrder()
        self.tables = {tag.encode(): font.reader[tag] for tag in font.reader.keys()}
        head, loca = self.tables[b"head"], self.tables[b"loca"]
        long_offsets = struct.unpack(">h", head[50:52])[0] == 1
        count = len(order)
        if long_offsets:
            offsets = struct.unpack(f">{count + 1}I", loca[:4 * (count + 1)])
        else:
            offsets = [2 * o for o in struct.unpack(f">{count + 1}H", loca[:2 * (count + 1)])]
        glyf = self.tables[b"glyf"]
        self.glyphs = [glyf[offsets[i]:offsets[i + 1]] for i in range(count)]
        self.metrics = [font["hmtx"].metrics[name] for name in order]
        self.cmap = {c: order.index(name) for c, name in font.getBestCmap().items()}

    def add(self, data, advance=600):
        """Adds a glyph; returns its number."""
        self.glyphs.append(data)
        self.metrics.append((advance, 0))
        return len(self.glyphs) - 1

    def write(self, extra=None, magic=b"\0\1\0\0", drop=()):
        tables = dict(self.tables)
        glyf, loca = b"", b""
        for data in self.glyphs:
            loca += struct.pack(">I", len(glyf))
            glyf += data + b"\0" * (-len(data) % 4)
        loca += struct.pack(">I", len(glyf))
        count = len(self.glyphs)
        tables[b"glyf"], tables[b"loca"] = glyf, loca
        tables[b"hmtx"] = b"".join(struct.pack(">Hh", a, lsb) for a, lsb in self.metrics)
        tables[b"head"] = tables[b"head"][:50] + b"\0\1" + tables[b"head"][52:]
        tables[b"hhea"] = tables[b"hhea"][:34] + struct.pack(">H", count)
        # The maxp that a font made to be followed deep would give.
        tables[b"maxp"] = (tables[b"maxp"][:4] + struct.pack(">H", count) +
                           tables[b"maxp"][6:28] + b"\xff\xff\xff\xff")
        tables[b"cmap"] = cmap_format4(self.cmap)
        tables[b"post"] = b"\0\3\0\0" + tables[b"post"][4:32]
        tables.update(extra or {})
        for tag in drop:
            tables.pop(tag, None)
        return sfnt(tables, magic)


def composite_glyph(parts):
    """A composite glyph of [(glyph, dx, dy)], 16-bit offsets."""
    out = struct.pack(">hhhhh", -1, 0, 0, 0, 0)
    for k, (glyph, dx, dy) in enumerate(parts):
        more = 0x0020 if k + 1 < len(parts) else 0
        out += struct.pack(">HHhh", 0x0003 | more, glyph, dx, dy)
    return out


def square_glyph(low, high):
    """A simple glyph: one square from (low, low) to (high, high)."""
    side = high - low
    out = struct.pack(">hhhhhHH", 1, low, low, high, high, 3, 0) + b"\x01" * 4
    for delta in (low, 0, side, 0):
        out += struct.pack(">h", delta)
    for delta in (low, side, 0, -side):
        out += struct.pack(">h", delta)
    return out


def deep_composite_font(graphics, depth, chars="0"):
    """Each of `chars` drawn by a composite glyph nested `depth` deep over its own."""
    parts = FontParts(os.path.join(graphics, "Pixeltype.ttf"))
    for c in map(ord, chars):
        below = parts.cmap[c]
        for _ in range(depth):
            below = parts.add(composite_glyph([(below, 0, 0)]))
        parts.cmap[c] = below
    return parts.write()


def gsub_single(substitutions, feature=b"ccmp"):
    """A substitution table that every shaper applies (the default script,
    `feature`): each glyph of {from: to} drawn as the other."""
    froms = sorted(substitutions)
    subtable = struct.pack(">HHH", 2, 6 + 2 * len(froms), len(froms))
    subtable += b"".join(struct.pack(">H", substitutions[g]) for g in froms)
    subtable += struct.pack(">HH", 1, len(froms)) + b"".join(struct.pack(">H", g) for g in froms)
    lookups = struct.pack(">HH", 1, 4) + struct.pack(">HHHH", 1, 0, 1, 8) + subtable
    features = struct.pack(">H4sH", 1, feature, 8) + struct.pack(">HHH", 0, 1, 0)
    scripts = struct.pack(">H4sH", 1, b"DFLT", 8) + struct.pack(">HHHHHH", 4, 0, 0, 0xFFFF, 1, 0)
    header = struct.pack(">HHHHH", 1, 0, 10, 10 + len(scripts), 10 + len(scripts) + len(features))
    return header + scripts + features + lookups


def substituted_font(graphics, low=-16384, high=16383):
    """The intact font with every digit substituted, when shaped, by one
    square glyph from `low` to `high` font units a side."""
    parts = FontParts(os.path.join(graphics, "Pixeltype.ttf"))
    huge = parts.add(square_glyph(low, high))
    digits = {parts.cmap[ord(c)]: huge for c in "0123456789"}
    return parts.write({b"GSUB": gsub_single(digits)})


def cff_index(items, count_bytes=2):
    """A CFF INDEX (CFF2's counts have 4 bytes) of byte strings."""
    if not items:
        return b"\0" * count_bytes
    offsets, at = [], 1
    for item in items:
        offsets.append(at)
        at += len(item)
    offsets.append(at)
    return (len(items).to_bytes(count_bytes, "big") + b"\4" +
            b"".join(o.to_bytes(4, "big") for o in offsets) + b"".join(items))


def cff2_font(graphics, subroutines):
    """An OpenType font of CFF2 outlines: the intact font's metrics, every
    glyph one charstring calling a global subroutine, and a global
    subroutine index of `subroutines` entries."""
    parts = FontParts(os.path.join(graphics, "Pixeltype.ttf"))
    charstrings = [b"\x8b\x8b\x15\xf7\x00\x06\x8b\x0a"] * len(parts.glyphs)  # move, line, callgsubr
    subrs = [b"\x8b\x8b\x05"] * subroutines  # a line each
    # The top DICT: where the charstrings (17) and the font DICTs (12 36) are.
    def top(charstrings_at, fonts_at):
        return (b"\x1d" + charstrings_at.to_bytes(4, "big") + b"\x11" +
                b"\x1d" + fonts_at.to_bytes(4, "big") + b"\x0c\x24")
    top_length = len(top(0, 0))
    subr_index = cff_index(subrs, 4)
    charstrings_at = 5 + top_length + len(subr_index)
    charstring_index = cff_index(charstrings, 4)
    fonts_at = charstrings_at + len(charstring_index)
    font_dicts = cff_index([b"\x8b\x8b\x12"], 4)  # an empty private DICT
    cff2 = (bytes([2, 0, 5]) + top_length.to_bytes(2, "big") + top(charstrings_at, fonts_at) +
            subr_index + charstring_index + font_dicts)
    maxp = b"\0\0\x50\0" + struct.pack(">H", len(parts.glyphs))
    return parts.write({b"CFF2": cff2, b"maxp": maxp}, magic=b"OTTO", drop=(b"glyf", b"loca"))


def strike_font(graphics, png, ppem=90):
    """The intact font with a colour bitmap strike at `ppem` pixels an em in
    which every glyph is the picture `png` (CBLC and CBDT, image format 17)."""
    parts = FontParts(os.path.join(graphics, "Pixeltype.ttf"))
    count = len(parts.glyphs)
    # One image for every glyph, as small metrics, then the PNG.
    image = struct.pack(">BBbbBI", 255, 255, 0, 0, 255, len(png)) + png
    cbdt = b"\0\3\0\0" + image
    # Every glyph's image starts where the one image does (FreeType takes
    # each one's end from the next offset, the last the end of the image).
    offsets = struct.pack(">I", 0) * count + struct.pack(">I", len(image))
    subtable = struct.pack(">HHI", 1, 17, 4) + offsets
    array = struct.pack(">HHI", 0, count - 1, 8)
    line = struct.pack(">bbBbbbbbbbbb", 80, -20, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    size = (struct.pack(">IIII", 8 + 48, len(array) + len(subtable), 1, 0) + line + line +
            struct.pack(">HHBBBb", 0, count - 1, ppem, ppem, 32, 1))
    cblc = b"\0\3\0\0" + struct.pack(">I", 1) + size + array + subtable
    return parts.write({b"CBLC": cblc, b"CBDT": cbdt})


# ---- JPEG scans -------------------------------------------------------------------
# A progressive JPEG is decoded scan by scan, every scan over every block of
# its components. The bombs repeat a scan: a first scan of coefficients that
# no scan has set yet (Ah = Al = 0) passes libjpeg's checks however often it
# comes, and each copy costs a pass over the picture. An arithmetic-coded
# scan starts its statistics afresh, so its bytes can be repeated as they are.

def jpeg_pieces(data):
    """The file after its SOI as [(marker, bytes)]: marker segments, and each
    scan as its SOS segment with the entropy-coded data after it (marker DA)."""
    pieces, at = [], 2
    while at + 2 <= len(data):
        marker = data[at + 1]
        if marker == 0xD9:
            pieces.append((marker, data[at:at + 2]))
            break
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        end = at + 2 + length
        if marker == 0xDA:
            # Entropy-coded data runs to the next marker that is neither a
            # stuffed zero nor a restart marker.
            while end + 1 < len(data) and not (
                    data[end] == 0xFF and data[end + 1] not in (0, *range(0xD0, 0xD8))):
                end += 1
        pieces.append((marker, data[at:end]))
        at = end
    return pieces


def scan_bands(scan):
    """(Ss, Se, Ah, Al) of a scan piece."""
    count = scan[4]
    ss, se, a = scan[5 + 2 * count:8 + 2 * count]
    return ss, se, a >> 4, a & 15


def with_repeated_scan(data, scans, dc=False):
    """The JPEG with its first AC scan (or, with dc=True, its first DC scan)
    repeated until it has `scans` scans."""
    pieces = jpeg_pieces(data)
    have = sum(marker == 0xDA for marker, _ in pieces)
    first = next(i for i, (marker, body) in enumerate(pieces)
                 if marker == 0xDA and (scan_bands(body)[0] == 0) == dc)
    copies = [pieces[first][1]] * (scans - have)
    return (data[:2] + b"".join(body for _, body in pieces[:first + 1]) + b"".join(copies) +
            b"".join(body for _, body in pieces[first + 1:]))


def cjpeg(pnm, *options):
    """libjpeg-turbo's cjpeg (Debian's libjpeg-turbo-progs) on a PGM or PPM."""
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory(prefix="tavro-cjpeg-") as folder:
        source = os.path.join(folder, "in.pnm")
        with open(source, "wb") as f:
            f.write(pnm)
        return subprocess.run(["cjpeg", *options, source], check=True,
                              capture_output=True).stdout


def flat_grey_pgm(side):
    return f"P5\n{side} {side}\n255\n".encode() + b"\x80" * (side * side)


def noise_ppm(side, seed="tavro noise"):
    import random
    return f"P6\n{side} {side}\n255\n".encode() + random.Random(seed).randbytes(side * side * 3)


def scan_script(scans, components=3):
    """A legal progressive script of `scans` scans (at least components + 1):
    the DC coefficients of every component in one scan, then single AC bands,
    each component in turn, the last band of each running to 63."""
    lines = [",".join(str(c) for c in range(components)) + ": 0 0 0 0;"]
    per = [(scans - 1) // components + (c < (scans - 1) % components) for c in range(components)]
    for c, bands in enumerate(per):
        for b in range(bands):
            ss = 1 + b
            se = 63 if b == bands - 1 else ss
            lines.append(f"{c}: {ss} {se} 0 0;")
    return "\n".join(lines) + "\n"


def scripted_jpeg(pnm, script, *options):
    import tempfile
    with tempfile.NamedTemporaryFile("w", prefix="tavro-scans-", suffix=".txt") as f:
        f.write(script)
        f.flush()
        return cjpeg(pnm, "-scans", f.name, *options)


def progressive_noise_jpeg(side, scans, *options):
    """4:4:4 noise of side x side pixels, progressive in `scans` scans."""
    return scripted_jpeg(noise_ppm(side), scan_script(scans), "-quality", "90", "-sample", "1x1",
                         *options)


def grey_scan_bomb(side, scans, *options):
    """A flat grey progressive JPEG of a DC scan and one AC scan, the AC scan
    repeated until there are `scans` scans."""
    return with_repeated_scan(scripted_jpeg(flat_grey_pgm(side), scan_script(2, components=1),
                                            "-grayscale", *options), scans)


def colour_dc_bomb(side, scans, *options):
    """A one-colour 4:4:4 progressive JPEG whose DC scan, which holds all
    three components, is repeated until there are `scans` scans."""
    flat = f"P6\n{side} {side}\n255\n".encode() + b"\x80\x60\x40" * (side * side)
    return with_repeated_scan(scripted_jpeg(flat, scan_script(4), "-sample", "1x1", *options),
                              scans, dc=True)


# ---- PNG chunks that do not change the pixels -------------------------------------
# Text, colour profiles, Exif and the like: whatever they hold, a picture
# shows the same pixels. Each takes a valid PNG file's bytes and puts the
# framed chunks just before its first IDAT.

def with_chunks_before_pixels(data, *chunks):
    parts = png_chunks(data)
    at = next(i for i, (tag, _) in enumerate(parts) if tag == b"IDAT")
    return png_from_chunks([*parts[:at], *chunks, *parts[at:]])


def text_bomb(data, count=990, inflated=7_900_000):
    """`count` zTXt chunks, each a few kilobytes that inflate to `inflated` bytes."""
    body = b"Comment\0\0" + zlib.compress(b"a" * inflated, 9)
    return with_chunks_before_pixels(data, *[(b"zTXt", body)] * count)


def with_bad_checksum(data, tag, body):
    """A chunk whose CRC is wrong, before the pixels."""
    framed = png_chunk(tag, body)
    framed = framed[:-4] + bytes(b ^ 0xFF for b in framed[-4:])
    at = data.index(b"IDAT") - 4
    return data[:at] + framed + data[at:]


def ancillary_damage(data, palette_data, noise):
    """{what: bytes} of the PNG `data` (an RGB picture) with a damaged chunk
    that does not change its pixels; `palette_data` is the same picture as a
    palette PNG, for the transparency chunk that outgrows its palette."""
    palette_entries = len(dict(png_chunks(palette_data))[b"PLTE"]) // 3
    return {
        "a colour profile of garbage": with_chunks_before_pixels(
            data, (b"iCCP", b"profile\0\0" + noise.randbytes(3000))),
        "an sRGB rendering intent of 7": with_chunks_before_pixels(data, (b"sRGB", b"\7")),
        "a transparency chunk longer than its palette": with_chunks_before_pixels(
            palette_data, (b"tRNS", b"\0" * (palette_entries + 1))),
        "Exif data of garbage": with_chunks_before_pixels(data, (b"eXIf", noise.randbytes(200))),
        "1100 text chunks": with_chunks_before_pixels(
            data, *[(b"tEXt", b"Comment\0" + str(n).encode()) for n in range(1100)]),
        "a 9 MB text chunk": with_chunks_before_pixels(
            data, (b"tEXt", b"Comment\0" + b"a" * 9_000_000)),
        "a suggested palette of 300 entries": with_chunks_before_pixels(
            data, (b"PLTE", noise.randbytes(900))),
        "a text chunk with a wrong checksum": with_bad_checksum(data, b"tEXt", b"Comment\0hello"),
        "a time chunk of garbage": with_chunks_before_pixels(data, (b"tIME", noise.randbytes(3))),
    }
