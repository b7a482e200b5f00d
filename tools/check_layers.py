#!/usr/bin/env python3
"""Fails when a library reaches up: includes a header of, or links, a library above it.

The libraries, bottom to top, are the engine's (the GUMLAB_ENGINE_LAYERS list of
engine/CMakeLists.txt), sdk, the game's (GUMLAB_GAME_LAYERS of game/CMakeLists.txt) and app.
Every #include "engine/...", "sdk/...", "game/..." or "app/..." in those folders, and every
game_*/engine_*/sdk name in the DEPS of their gumlab_module() calls, must name a library at or
below the including one. Files in game/ and sdk/ may not include system headers of SDL, GL,
OpenAL, Bullet or POSIX: only the engine talks to the platform.

Usage: check_layers.py [--root DIR]   (DIR defaults to the repository holding this script)
"""

import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
PROJECT_HEADER = re.compile(r"^(engine|game)/([a-z_0-9]+)/|^(sdk|app)/")
MODULE_CALL = re.compile(r"gumlab_module\(\s*(\w+)([^)]*)\)", re.S)

# Headers of the platform libraries and of POSIX that only engine/ may include.
PLATFORM_HEADERS = re.compile(
    r"^(SDL2?/|SDL[_.]|GL/|GLES\d*/|epoxy/|EGL/|AL/|bullet/|Bullet|btBullet|LinearMath/|"
    r"sys/|arpa/|netinet/|net/|linux/|"
    r"(unistd|fcntl|dirent|pthread|dlfcn|poll|termios|pwd|grp|sched|semaphore|spawn|"
    r"netdb|syslog|glob|fnmatch|libgen|execinfo|ftw|utime|mqueue|aio|strings)\.h$)"
)


def read_list(cmake_file, variable):
    text = cmake_file.read_text()
    m = re.search(r"set\(\s*" + variable + r"\s+([^)]*)\)", text)
    if not m:
        sys.exit(f"check_layers: {cmake_file} sets no {variable}")
    return m.group(1).split()


def layer_order(root):
    """Library names bottom to top: engine_<x>..., sdk, game_<x>..., app."""
    engine = ["engine_" + d for d in read_list(root / "engine" / "CMakeLists.txt", "GUMLAB_ENGINE_LAYERS")]
    game = ["game_" + d for d in read_list(root / "game" / "CMakeLists.txt", "GUMLAB_GAME_LAYERS")]
    return {name: rank for rank, name in enumerate(engine + ["sdk"] + game + ["app"])}


def library_of(relative):
    """The library a path inside the repository (or an include path) belongs to, or None."""
    m = PROJECT_HEADER.match(relative)
    if not m:
        return None
    return m.group(3) if m.group(3) else f"{m.group(1)}_{m.group(2)}"


def strip_block_comments(text):
    return re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)


def check_source(path, relative, owner, ranks, problems):
    lines = strip_block_comments(path.read_text(errors="replace")).splitlines()
    guarded = owner == "sdk" or owner.startswith("game_")
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        header = m.group(2).strip()
        where = f"{relative}:{number}"
        target = library_of(header)
        if target is not None:
            if target not in ranks:
                problems.append(f"{where}: {header} belongs to no declared library")
            elif ranks[target] > ranks[owner]:
                problems.append(f"{where}: {owner} includes {header} of {target}, which sits above it")
        elif guarded and PLATFORM_HEADERS.match(header):
            problems.append(f"{where}: {owner} includes the platform header {header}; only engine/ may")


def check_links(cmake_file, relative, ranks, problems):
    for m in MODULE_CALL.finditer(cmake_file.read_text()):
        name, args = m.group(1), m.group(2)
        if name not in ranks:
            continue
        for dep in args.split():
            if dep in ranks and ranks[dep] > ranks[name]:
                problems.append(f"{relative}: {name} links {dep}, which sits above it")


def check(root):
    ranks = layer_order(root)
    problems = []
    for top in ("engine", "sdk", "game", "app"):
        for path in sorted((root / top).rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.name == "CMakeLists.txt":
                check_links(path, relative, ranks, problems)
                continue
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            owner = library_of(relative)
            if owner not in ranks:
                problems.append(f"{relative}: lies in no declared library")
                continue
            check_source(path, relative, owner, ranks, problems)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent)
    args = parser.parse_args()
    problems = check(args.root)
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    print("check_layers: every include and link points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
