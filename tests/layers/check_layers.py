#!/usr/bin/env python3
"""Fails when a file of src/ includes what its layer must not (docs/architecture.md, "Layers").

  core      no ui, platform, services, features, and no Qt Widgets header
  ui        no platform, services, features
  platform  no services, features
  services  no features
  features/<area>
            of another area only its public headers: a screen's own header (`*_screen.h`), from a
            .cpp that opens that screen, and the shell's registry (`shell_registry.h`,
            `shell_events.h`); everything in `features/shared` is public. Two areas never include each other: a
            screen both open goes to `features/shared` or is opened by its route or registry name.

Usage: check_layers.py SRC_DIR [--widgets-dir DIR]   (DIR: the QtWidgets header folder)
Without --widgets-dir the folder is looked for where Qt 6 installs it; the check refuses to run
when it cannot find one, so a core file never passes unread.
"""
import glob
import os
import re
import sys

LAYERS = ["core", "ui", "platform", "services", "features"]
PUBLIC_IN_ANY_AREA = re.compile(r"^features/[^/]+/[^/]+_screen\.h$")
PUBLIC_FILES = {"features/shell/shell_registry.h", "features/shell/shell_events.h"}
SHARED = "shared"

# Includes that break the rules today and are still to be moved: "from -> to", one a line. The
# check fails on a line that no longer breaks a rule, so this list only shrinks.
KNOWN_EXCEPTIONS = """
"""

SOURCE_SUFFIXES = (".h", ".hpp", ".hxx", ".cpp", ".cxx", ".cc", ".inl", ".ipp", ".tpp")
WIDGET_DIR_GUESSES = ["/usr/include/*/qt6/QtWidgets", "/usr/include/qt6/QtWidgets", "/usr/local/Qt-6*/include/QtWidgets"]

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def layer_of(path):
    """('features', area) for a feature file, (layer, '') for a lower layer, None for main.cpp."""
    parts = path.split("/")
    if len(parts) < 2 or parts[0] not in LAYERS:
        return None
    if parts[0] == "features":
        return ("features", parts[1] if len(parts) > 2 else "")
    return (parts[0], "")


def parse_exceptions(text):
    pairs = []
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        source, _, target = line.partition(" -> ")
        pairs.append((source.strip(), target.strip()))
    return pairs


def collect_includes(src):
    """[(file, included file)] for every include of src/ that names a file of src/."""
    found = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                if not os.path.isfile(os.path.join(src, target)):
                    near = os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, "/")
                    target = near if os.path.isfile(os.path.join(src, near)) else "<" + target + ">"
                found.append((rel, target))
    return found


def violations(includes, widget_headers):
    """{(file, included file): reason} of every include that breaks a rule."""
    bad = {}
    area_edges = {}
    for source, target in includes:
        mine = layer_of(source)
        if mine is None:
            continue
        if target.startswith("<"):
            header = target[1:-1]
            if mine[0] == "core" and (header == "QtWidgets" or header.startswith("QtWidgets/") or header in widget_headers):
                bad[(source, target)] = "core includes a widget header"
            continue
        theirs = layer_of(target)
        if theirs is None:
            continue
        if LAYERS.index(theirs[0]) > LAYERS.index(mine[0]):
            bad[(source, target)] = f"{mine[0]} includes {theirs[0]}, a layer above it"
            continue
        if mine[0] != "features" or theirs[0] != "features" or mine[1] == theirs[1]:
            continue
        area_edges.setdefault((mine[1], theirs[1]), []).append((source, target))
        opens = source.endswith(".cpp") and PUBLIC_IN_ANY_AREA.match(target)
        public = theirs[1] == SHARED or target in PUBLIC_FILES or opens
        if not public:
            bad[(source, target)] = f"{mine[1]} includes the insides of {theirs[1]}"
    for (a, b), edges in area_edges.items():
        if SHARED in (a, b) or (b, a) not in area_edges:
            continue
        for edge in edges:
            bad.setdefault(edge, f"{a} and {b} include each other")
    return bad


def main(argv):
    args = argv[1:]
    widgets_dir = None
    if "--widgets-dir" in args:
        i = args.index("--widgets-dir")
        widgets_dir = args[i + 1]
        del args[i : i + 2]
    if len(args) != 1:
        print(__doc__)
        return 2
    src = args[0]
    if not widgets_dir:
        found = [d for guess in WIDGET_DIR_GUESSES for d in sorted(glob.glob(guess)) if os.path.isdir(d)]
        widgets_dir = found[0] if found else None
    if not widgets_dir or not os.path.isdir(widgets_dir):
        print("no QtWidgets header folder: give it with --widgets-dir DIR")
        return 2
    widget_headers = {n for n in os.listdir(widgets_dir) if n.startswith("Q") and "." not in n}

    bad = violations(collect_includes(src), widget_headers)
    allowed = parse_exceptions(KNOWN_EXCEPTIONS)
    failed = False
    for pair, reason in sorted(bad.items()):
        if pair not in allowed:
            print(f"{pair[0]}: includes {pair[1]}: {reason}")
            failed = True
    for pair in allowed:
        if pair not in bad:
            print(f"known exception no longer occurs, remove it from the list: {pair[0]} -> {pair[1]}")
            failed = True
    if not failed:
        print(f"layers kept ({len(allowed)} known exceptions still to be moved)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
