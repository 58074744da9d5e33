#!/usr/bin/env python3
"""Prints what a fuzz run reached, by part: the game's code and each library.

    coverage.py TARGET EXPORT SOURCE_DIR PREFIX

EXPORT is `llvm-cov export -summary-only` of the target's program and the
run's profile; SOURCE_DIR the work tree, PREFIX the prefix of the
instrumented libraries (scripts/fuzz-libs.sh), whose sources were built in
PREFIX/../work/NAME/src/. One line a part: lines and functions covered.
"""

import json
import os
import re
import sys


def part_of(path, source_dir, entry):
    if path.startswith(os.path.join(source_dir, "src") + os.sep):
        return "game"
    if path.startswith(os.path.join(source_dir, "fuzz") + os.sep):
        return None  # the targets themselves
    m = re.match(re.escape(os.path.join(entry, "work")) + r"/([^/]+)/", path)
    return m.group(1) if m else None


def main():
    target, export, source_dir, prefix = sys.argv[1:5]
    entry = os.path.dirname(os.path.abspath(prefix))
    with open(export) as f:
        files = json.load(f)["data"][0]["files"]
    parts = {}
    for item in files:
        part = part_of(item["filename"], os.path.abspath(source_dir), entry)
        if part is None:
            continue
        totals = parts.setdefault(part, {"lines": [0, 0], "functions": [0, 0]})
        for kind in totals:
            totals[kind][0] += item["summary"][kind]["covered"]
            totals[kind][1] += item["summary"][kind]["count"]
    if "game" not in parts or len(parts) < 2:
        print(f"fuzz: no coverage of the game and its libraries for {target}", file=sys.stderr)
        sys.exit(1)
    print(f"fuzz: {target}: source coverage (llvm-cov), lines and functions reached:")
    for part in ["game"] + sorted(p for p in parts if p != "game"):
        (lines, all_lines), (functions, all_functions) = (parts[part]["lines"],
                                                          parts[part]["functions"])
        if all_lines == 0:
            continue
        print(f"  {part:<16} lines {lines:>6} of {all_lines:<6} ({100 * lines / all_lines:5.1f} %)"
              f"   functions {functions:>5} of {all_functions:<5}"
              f" ({100 * functions / max(all_functions, 1):5.1f} %)")


if __name__ == "__main__":
    main()
