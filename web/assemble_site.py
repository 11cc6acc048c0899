#!/usr/bin/env python3
"""Assembles the browser build's site: the page, the program (putt.js, putt.wasm, putt.data) and
the replay timelines in one folder, a manifest of what the page downloads with each file's size
(the loading bar counts against it), and beside every file its gzip and brotli compressed forms
(FILE.gz, FILE.br) for servers that send precompressed files. A file is compressed again only
when it changed."""
import argparse
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

PROGRAM_FILES = ("putt.js", "putt.wasm", "putt.data")
# What the page fetches before the game starts, in that order.
DOWNLOADS = ("putt.wasm", "putt.data", "putt.js")
COMPRESSED_SUFFIXES = (".html", ".js", ".css", ".wasm", ".data", ".json", ".txt")


def copy_if_changed(source, target):
    if os.path.exists(target) and _digest(source) == _digest(target):
        return False
    shutil.copyfile(source, target)
    return True


def _digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def compress(path, brotli):
    with open(path, "rb") as f:
        data = f.read()
    with open(path + ".gz", "wb") as out:
        out.write(gzip.compress(data, compresslevel=9, mtime=0))
    subprocess.run([brotli, "--force", "--quality=11", "--output=" + path + ".br", path], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("site")
    parser.add_argument("--program", required=True, help="folder of putt.js, putt.wasm, putt.data")
    parser.add_argument("--page", nargs="+", required=True)
    parser.add_argument("--timelines", nargs="*", default=[])
    args = parser.parse_args()

    brotli = shutil.which("brotli")
    if brotli is None:
        sys.exit("assemble_site: the brotli program is missing (scripts/setup installs it)")
    os.makedirs(os.path.join(args.site, "input"), exist_ok=True)
    placed = []
    for name in PROGRAM_FILES:
        placed.append((os.path.join(args.program, name), os.path.join(args.site, name)))
    for page_file in args.page:
        placed.append((page_file, os.path.join(args.site, os.path.basename(page_file))))
    for timeline in args.timelines:
        placed.append((timeline, os.path.join(args.site, "input", os.path.basename(timeline))))

    for source, target in placed:
        changed = copy_if_changed(source, target)
        stale = not (os.path.exists(target + ".gz") and os.path.exists(target + ".br"))
        if target.endswith(COMPRESSED_SUFFIXES) and (changed or stale):
            compress(target, brotli)

    manifest = {"downloads": [{"file": name, "bytes": os.path.getsize(os.path.join(args.site, name))}
                              for name in DOWNLOADS]}
    # The site's settings: the room server the page plays online through when its URL names
    # none (?server=). Empty here; a deployment writes its own, web/serve.py can serve one.
    settings_path = os.path.join(args.site, "site.json")
    with open(settings_path, "w") as out:
        json.dump({"server": ""}, out)
        out.write("\n")
    manifest_path = os.path.join(args.site, "manifest.json")
    with open(manifest_path, "w") as out:
        json.dump(manifest, out, indent=1)
        out.write("\n")
    compress(manifest_path, brotli)


if __name__ == "__main__":
    main()
