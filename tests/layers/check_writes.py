#!/usr/bin/env python3
"""Every write a screen sends takes the kit's write road (ui/kit/write_road.h, or kit::act and
kit::FormHost built on it): the road holds the screen while the write is out and reads again when
its answer never comes. This check fails on a file under src/features that reaches the HTTP client
any other way than to read (GET). Sign-in is the one exception: there is no screen to hold yet and
nothing to read again.

usage: check_writes.py SRC_DIR
"""
import pathlib
import re
import sys

# Sending on the client directly (its write calls or its general send, which takes any method), or
# a network manager of the file's own. A request may be built anywhere: what counts is how it goes.
FORBIDDEN = [
    (re.compile(r"(->|\.)\s*(post|put|patch|del|postMultipart|putMultipart|postForm|send|sendOnce|sendWithRefresh)\s*\("),
     "sends on the HTTP client"),
    (re.compile(r"QNetworkAccessManager"), "has a network manager of its own"),
]
EXCEPTIONS = {
    "features/auth/login_screen.cpp": "sign-in: no screen to hold yet and nothing to read again",
}


def strip_comments(text: str) -> str:
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    src = pathlib.Path(sys.argv[1])
    problems = []
    used = set()
    for path in sorted((src / "features").rglob("*")):
        if path.suffix not in {".cpp", ".h", ".hpp", ".inl"}:
            continue
        rel = path.relative_to(src).as_posix()
        lines = strip_comments(path.read_text(encoding="utf-8")).split("\n")
        for number, line in enumerate(lines, 1):
            for pattern, what in FORBIDDEN:
                match = pattern.search(line)
                if not match:
                    continue
                # The client is not reached through an object that only shares a method name: a
                # call on something named like a client or a request task is what counts.
                if what == "sends on the HTTP client" and not re.search(r"(client|Client|getClient\(\))\s*(->|\.)\s*\w+\s*\($",
                                                                        line[: match.end()]):
                    continue
                if rel in EXCEPTIONS:
                    used.add(rel)
                    continue
                problems.append(f"{rel}:{number}: {what}: {line.strip()}")
    for rel in EXCEPTIONS:
        if rel not in used:
            problems.append(f"{rel}: listed as an exception but sends nothing any more; take it off the list")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} write(s) outside the write road (ui/kit/write_road.h)")
        return 1
    print("every write under features/ takes the write road")
    return 0


if __name__ == "__main__":
    sys.exit(main())
