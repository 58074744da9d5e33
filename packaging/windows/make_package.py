"""The Windows build's two made files, for cmake/windows.cmake.

    make_package.py icon OUT.ico PNG...
        An icon file holding the square PNGs as they are (Windows reads PNG
        entries since Vista), smallest first.
    make_package.py zip OUT.zip EXE GRAPHICS_DIR NAME=TEXT_FILE...
        The player's zip: one folder tavro/ with the program as tavro.exe,
        every file of GRAPHICS_DIR under graphics/, and each text file under
        its NAME with Windows line ends. Entries sorted, dates fixed: the
        same inputs give the same bytes.

Standard library only.
"""

import os
import struct
import sys
import zipfile

FOLDER = "tavro"
DATE = (1980, 1, 1, 0, 0, 0)


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG")
    return struct.unpack(">II", data[16:24])


def icon(out, pngs):
    images = []
    for path in pngs:
        with open(path, "rb") as f:
            data = f.read()
        w, h = png_size(data)
        if w != h or w > 256:
            raise SystemExit(f"{path}: {w} x {h}; an icon entry is square, at most 256 a side")
        images.append((w, data))
    images.sort(key=lambda image: image[0])
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    entries = b""
    for side, data in images:
        # A side of 256 is written as 0; 32 bits a pixel, no palette.
        entries += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    write(out, head + entries + b"".join(data for _, data in images))


def add(pack, name, data, mode):
    info = zipfile.ZipInfo(f"{FOLDER}/{name}", date_time=DATE)
    info.external_attr = mode << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    pack.writestr(info, data, compresslevel=9)


def package(out, exe, graphics, texts):
    with open(exe, "rb") as f:
        program = f.read()
    with zipfile.ZipFile(out + ".tmp", "w") as pack:
        add(pack, "tavro.exe", program, 0o755)
        for pair in sorted(texts):
            name, path = pair.split("=", 1)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            add(pack, name, text.replace("\r\n", "\n").replace("\n", "\r\n").encode(), 0o644)
        for name in sorted(os.listdir(graphics)):
            path = os.path.join(graphics, name)
            if name.startswith(".") or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                add(pack, f"graphics/{name}", f.read(), 0o644)
    os.replace(out + ".tmp", out)


def write(path, data):
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main(args):
    if len(args) >= 3 and args[0] == "icon":
        icon(args[1], args[2:])
    elif len(args) >= 4 and args[0] == "zip":
        package(args[1], args[2], args[3], args[4:])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
