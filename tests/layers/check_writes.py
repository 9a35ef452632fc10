#!/usr/bin/env python3
"""Every write a screen sends takes the kit's write road (ui/kit/write_road.h). The compiler keeps
it so: the HTTP client's write methods take a WriteAccess, which only the road, sign-in, the token
refresh and the tests can make (core/api_client.h). This check keeps the compiler's rule whole:

- the class that grants the key names exactly those friends;
- no file but the client itself reaches the network another way (a network manager or a raw
  request of its own);
- no file under src/ but the client and sign-in names the key at all (a feature that holds one
  could only have been handed it).

usage: check_writes.py SRC_DIR
"""
import pathlib
import re
import sys

CLIENT = {"core/api_client.h", "core/api_client.cpp"}
ROAD = {"ui/kit/write_road.cpp"}
SIGN_IN = {"features/auth/login_screen.cpp"}
FRIENDS = {"kit::Outcomes", "LoginScreen", "ApiClient", "TestWrites"}
NETWORK = re.compile(r"\bQNetwork(AccessManager|Request|Reply)\b")
KEY = re.compile(r"\bWriteAccess\b")


def strip_comments(text: str) -> str:
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    src = pathlib.Path(sys.argv[1])
    problems = []

    header = strip_comments((src / "core/api_client.h").read_text(encoding="utf-8"))
    grant = re.search(r"class\s+WriteAccess\s+final\s*\{(.*?)\};", header, flags=re.S)
    if not grant:
        problems.append("core/api_client.h: the class WriteAccess is gone; writes are no longer kept on the road")
    else:
        friends = set(re.findall(r"friend\s+(?:class|struct)\s+([\w:]+)\s*;", grant.group(1)))
        if friends != FRIENDS:
            problems.append(f"core/api_client.h: WriteAccess grants {sorted(friends)}, not {sorted(FRIENDS)}")
        if re.search(r"\bpublic\s*:", grant.group(1)):
            problems.append("core/api_client.h: WriteAccess has a public part; anyone could make the key")

    for path in sorted(src.rglob("*")):
        if path.suffix not in {".cpp", ".h", ".hpp", ".inl", ".cc", ".cxx"}:
            continue
        rel = path.relative_to(src).as_posix()
        lines = strip_comments(path.read_text(encoding="utf-8")).split("\n")
        for number, line in enumerate(lines, 1):
            if rel not in CLIENT and NETWORK.search(line):
                problems.append(f"{rel}:{number}: reaches the network past the client: {line.strip()}")
            if rel not in CLIENT | ROAD | SIGN_IN and KEY.search(line):
                problems.append(f"{rel}:{number}: holds the key of the client's writes: {line.strip()}")

    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} way(s) around the write road (ui/kit/write_road.h)")
        return 1
    print("every write takes the write road")
    return 0


if __name__ == "__main__":
    sys.exit(main())
