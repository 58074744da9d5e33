"""The game's facts (src/facts/) for Python: the JSON of `tavro_reference facts`.

    import facts
    facts.load()            # from the headers, through the C++ compiler
    facts.load(REFERENCE)   # from a built tavro_reference

With no tavro_reference at hand (the art tool, the fault suite's tables,
CMake's configuration), load() compiles tools/reference/facts.cpp, the same
export that tavro_reference makes, with the C++ compiler the build uses
(CXX, or c++) into a temporary folder and runs it: the facts always come from
the headers as they are, never from a copy. Standard library only.

    /usr/bin/python3 tools/reference/facts.py     prints them
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TIMEOUT_S = 300  # a compiler on a loaded machine


class FactsError(Exception):
    pass


def compiled_json():
    """The facts' JSON, from compiling and running facts.cpp."""
    compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    if not compiler:
        raise FactsError("no C++ compiler (c++ or CXX) to read the game's facts with")
    with tempfile.TemporaryDirectory(prefix="tavro-facts-") as folder:
        program = os.path.join(folder, "facts")
        command = [compiler, "-std=c++20", "-O0",
                   "-I", os.path.join(ROOT, "src", "facts"),
                   "-I", os.path.join(ROOT, "src", "rules"),
                   "-I", HERE, os.path.join(HERE, "facts.cpp"), "-o", program]
        try:
            built = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT_S)
            if built.returncode != 0:
                raise FactsError(f"{' '.join(command)} failed:\n{built.stderr}")
            ran = subprocess.run([program], capture_output=True, text=True, timeout=TIMEOUT_S)
        except (OSError, subprocess.TimeoutExpired) as e:
            raise FactsError(f"cannot read the game's facts: {e}")
        if ran.returncode != 0:
            raise FactsError(f"the facts program failed: {ran.stderr}")
        return ran.stdout


def load(reference=None):
    """The facts as a dict: from `reference facts` when a tavro_reference is
    given, else from the headers (compiled_json)."""
    if reference is None:
        return json.loads(compiled_json())
    try:
        done = subprocess.run([reference, "facts"], capture_output=True, text=True,
                              timeout=TIMEOUT_S)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise FactsError(f"{reference} facts: {e}")
    if done.returncode != 0:
        raise FactsError(f"{reference} facts failed: {done.stderr.strip()}")
    return json.loads(done.stdout)


if __name__ == "__main__":
    try:
        sys.stdout.write(compiled_json())
    except FactsError as e:
        sys.exit(f"facts: {e}")
