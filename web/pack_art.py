#!/usr/bin/python3
"""Packs files of the game's art into one file, which the page fetches and
writes into the game's file system (index.html, "the cats' sheets").

    pack_art.py --out FILE SOURCE@PATH...

The package is one line of JSON, [[PATH, bytes], ...] in the order given,
then the bytes of each file, one after the other: PATH is where the game
reads it (/graphics/creme.png), SOURCE where it is read from here.
"""

import argparse
import json
import os
import sys


def pack(files):
    """The package of `files`, [(path in the game, content)]."""
    table = json.dumps([[path, len(data)] for path, data in files], separators=(",", ":"))
    return table.encode("utf-8") + b"\n" + b"".join(data for _, data in files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("files", nargs="+", metavar="SOURCE@PATH")
    args = parser.parse_args()
    files = []
    for entry in args.files:
        source, at, path = entry.rpartition("@")
        if not at or not source or not path.startswith("/"):
            print(f"pack_art: {entry!r} is not SOURCE@/PATH", file=sys.stderr)
            sys.exit(2)
        try:
            with open(source, "rb") as f:
                files.append((path, f.read()))
        except OSError as e:
            print(f"pack_art: cannot read {source}: {e.strerror}", file=sys.stderr)
            sys.exit(1)
    with open(args.out + ".tmp", "wb") as f:
        f.write(pack(files))
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()
