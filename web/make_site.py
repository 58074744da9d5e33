#!/usr/bin/python3
"""Makes the folder a player's web server serves: the game as built, the page,
its web app manifest and service worker, and the launcher icons.

    make_site.py --game DIR --page DIR --icons DIR --out DIR [--zip FILE]

--game holds the build's tavro.js, tavro.wasm, tavro.data (the art start-up
reads) and cats.data (the cats' sheets, web/pack_art.py); --page is web/
(index.html, sw.js, manifest.webmanifest, with {{name}} where a file's name
goes and {{name:size}} where its size in bytes does); --icons holds the art
tool's tavro-192.png and tavro-512.png. --out becomes a folder holding the
site and nothing else; --zip, if given, the same folder as tavro-web/ in a
zip file, each file dated as in --out.

The game's files are kept gzipped in the site, so that they come
small from any server, one that compresses nothing too; the page unpacks
them as they come (DecompressionStream), and {{name:size}} of each is its
size unpacked, the bytes the page counts.

Every file but index.html and sw.js is named with its content's hash
(tavro.0123456789.wasm), so that a browser that kept one never shows a
stale copy; index.html and sw.js keep their names (the page's address, the
worker's) and are checked by the browser. A file whose content did not
change keeps its date, so that servers answer "not modified" exactly for
what did not change.
"""

import argparse
import gzip
import hashlib
import json
import os
import re
import sys
import time
import zipfile

GAME_FILES = ["tavro.js", "tavro.wasm", "tavro.data", "cats.data"]
ICONS = ["tavro-192.png", "tavro-512.png"]
PAGE, WORKER, MANIFEST = "index.html", "sw.js", "manifest.webmanifest"
PLACEHOLDER = re.compile(r"\{\{([A-Za-z0-9_.-]+)(:size)?\}\}")


class Failure(Exception):
    pass


def hashed_name(name, data):
    stem, ext = os.path.splitext(name)
    return f"{stem}.{hashlib.sha256(data).hexdigest()[:10]}{ext}"


def fill(template, source, names, sizes, extra=None):
    """The template with every {{name}} and {{name:size}} put in."""
    def put(match):
        key, size = match.group(1), match.group(2)
        if extra is not None and key in extra and not size:
            return extra[key]
        table = sizes if size else names
        if key not in table:
            raise Failure(f"{source}: no file {key!r} for {match.group(0)}")
        return str(table[key])
    text = PLACEHOLDER.sub(put, template)
    if "{{" in text:
        raise Failure(f"{source}: a {{{{...}}}} is left that names no file")
    return text


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        raise Failure(f"cannot read {path}: {e.strerror}")


def make(game, page, icons):
    """{file name: content} of the whole site."""
    site, names, sizes = {}, {}, {}

    def add(name, data):
        names[name] = hashed_name(name, data)
        sizes[name] = len(data)
        site[names[name]] = data

    for name in GAME_FILES:
        data = read(os.path.join(game, name))
        # The same bytes give the same file: no date in it.
        add(name, gzip.compress(data, compresslevel=9, mtime=0))
        sizes[name] = len(data)
    for name in ICONS:
        add(name, read(os.path.join(icons, name)))

    def template(name):
        return read(os.path.join(page, name)).decode("utf-8")

    add(MANIFEST, fill(template(MANIFEST), MANIFEST, names, sizes).encode("utf-8"))
    json.loads(site[names[MANIFEST]])  # a manifest the browser can read
    site[PAGE] = fill(template(PAGE), PAGE, names, sizes).encode("utf-8")

    kept = [PAGE] + sorted(names.values())
    version = hashlib.sha256()
    for name in kept:
        version.update(name.encode("utf-8") + b"\0" + site[name] + b"\0")
    site[WORKER] = fill(template(WORKER), WORKER, names, sizes, extra={
        "version": version.hexdigest()[:12],
        "files": json.dumps(kept),
    }).encode("utf-8")
    return site


def write(out, site):
    """Makes `out` hold exactly `site`; unchanged files stay as they are. The
    page comes last, so that a server never serves a page whose files are
    not there yet."""
    os.makedirs(out, exist_ok=True)
    for name in sorted(site, key=lambda n: n == PAGE):
        path = os.path.join(out, name)
        if os.path.isfile(path) and read(path) == site[name]:
            continue
        with open(path + ".tmp", "wb") as f:
            f.write(site[name])
        os.replace(path + ".tmp", path)
    for name in os.listdir(out):
        if name not in site:
            path = os.path.join(out, name)
            if os.path.isdir(path) and not os.path.islink(path):
                raise Failure(f"{out} holds a folder {name!r}: not a site folder made here")
            os.remove(path)


def write_zip(target, out, folder="tavro-web"):
    with zipfile.ZipFile(target + ".tmp", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as pack:
        for name in sorted(os.listdir(out)):
            path = os.path.join(out, name)
            info = zipfile.ZipInfo(f"{folder}/{name}",
                                   date_time=time.localtime(os.stat(path).st_mtime)[:6])
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            pack.writestr(info, read(path))
    os.replace(target + ".tmp", target)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--zip")
    args = parser.parse_args()
    try:
        write(args.out, make(args.game, args.page, args.icons))
        if args.zip:
            write_zip(args.zip, args.out)
    except Failure as e:
        print(f"make_site: {e}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
