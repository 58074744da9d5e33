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
