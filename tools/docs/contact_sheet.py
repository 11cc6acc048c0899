#!/usr/bin/env python3
"""Renders every hole twice (the intro orbit and the tee view after Start) offscreen and lays
the frames out on two contact sheets, so the course's look can be judged at a glance.

Usage: tools/docs/contact_sheet.py BUILD_DIR OUT_DIR [LABEL]
writes OUT_DIR/LABEL_orbit.png and OUT_DIR/LABEL_tee.png (LABEL defaults to "sheet").
Needs only the standard library: PNGs are read and written with zlib."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 480, 270
COLUMNS = 4


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"{path}: only 8-bit RGB/RGBA"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[i] for i in range(stride) if i % channels < 3) if channels == 4 else bytes(line))
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def render(putt, scene, shot, with_start, workdir):
    args = [putt, "--offscreen", "--scene", str(scene), "--fixed-dt", "0.0166667", "--seconds", "3.7",
            "--width", str(WIDTH), "--height", str(HEIGHT), "--data-dir", workdir,
            "--screenshot-at", f"3.5:{shot}"]
    if with_start:
        script = os.path.join(workdir, "start.txt")
        with open(script, "w") as f:
            f.write('0.50 click "Start"\n')
        args += ["--input", script]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def sheet(frames, path):
    rows_count = (len(frames) + COLUMNS - 1) // COLUMNS
    blank = bytes(WIDTH * 3)
    rows = []
    for r in range(rows_count):
        tiles = [read_png(f)[2] if f else None for f in frames[r * COLUMNS:(r + 1) * COLUMNS]]
        tiles += [None] * (COLUMNS - len(tiles))
        for y in range(HEIGHT):
            rows.append(b"".join(t[y] if t else blank for t in tiles))
    write_png(path, WIDTH * COLUMNS, HEIGHT * rows_count, rows)


def main():
    build, out = sys.argv[1], sys.argv[2]
    label = sys.argv[3] if len(sys.argv) > 3 else "sheet"
    putt = os.path.join(build, "apps", "putt", "putt")
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="putt-sheet-")
    env_scenes = range(2, 25)
    for view, with_start in (("orbit", False), ("tee", True)):
        frames = []
        for scene in env_scenes:
            shot = os.path.join(work, f"{view}_{scene:02d}.png")
            render(putt, scene, shot, with_start, work)
            frames.append(shot if os.path.exists(shot) else None)
            print(f"{view} scene {scene}", flush=True)
        sheet(frames, os.path.join(out, f"{label}_{view}.png"))


if __name__ == "__main__":
    main()
