#!/usr/bin/env python3
"""Writes the sources of a large synthetic game next to the demo's: 1,000
scripts of 300 lines each (text pages, speakers, picture and sound commands
naming the generated resources), 20,000 small pictures as PNG files, 5,000
voices and 60 music tracks as WAV files. Nothing is downloaded; the same
arguments always give the same files.

Usage: make_large_game.py OUT_DIR [--scripts N] [--lines N] [--pictures N]
                          [--voices N] [--tracks N]
  OUT_DIR/scripts/*.S      UTF-8 sources (velmc build --all --encoding utf-8)
  OUT_DIR/pictures/*.png   -> velm-pack pictures ... --volume-size
  OUT_DIR/vl_cv/*.wav      voices (a folder of the game)
  OUT_DIR/music/*.wav      -> velm-pack music pack
"""
import argparse
import os
import random
import struct
import zlib


def png(path, w, h, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * w for _ in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def wav(path, frames, rate=22050, tone=0):
    data = bytearray()
    for i in range(frames):
        v = ((i * (tone + 3)) % 200) - 100 if tone else 0
        data += struct.pack("<hh", v * 40, v * 40)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16))
        f.write(b"data" + struct.pack("<I", len(data)) + bytes(data))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--scripts", type=int, default=1000)
    ap.add_argument("--lines", type=int, default=300)
    ap.add_argument("--pictures", type=int, default=20000)
    ap.add_argument("--voices", type=int, default=5000)
    ap.add_argument("--tracks", type=int, default=60)
    a = ap.parse_args()
    rng = random.Random(20)
    for sub in ("scripts", "pictures", "vl_cv", "music"):
        os.makedirs(os.path.join(a.out, sub), exist_ok=True)

    for n in range(a.pictures):
        png(os.path.join(a.out, "pictures", "g%05d.png" % n), 16, 12,
            (n % 251, (n * 7) % 253, (n * 13) % 255))
    for n in range(a.voices):
        wav(os.path.join(a.out, "vl_cv", "v%04d.wav" % n), 64)
    for n in range(a.tracks):
        wav(os.path.join(a.out, "music", "%02d.wav" % (n + 1)), 2205, tone=n + 1)

    speakers = ["あかり", "ソウタ", "望月先生", "ミオ"]
    phrases = ["夕焼けが町を染めていた。", "風が少し冷たくなってきた。", "「そろそろ帰ろうか」",
               "遠くで電車の音がする。", "「ねえ、聞いて聞いて！」", "星がひとつ、またひとつと灯る。"]
    for s in range(a.scripts):
        lines = [";; generated script %d" % s]
        while len(lines) < a.lines - 1:
            r = rng.random()
            if r < 0.05:
                lines.append("@BG g%05d,0" % rng.randrange(a.pictures))
            elif r < 0.10:
                lines.append("@SPR g%05d,0" % rng.randrange(a.pictures))
            elif r < 0.14:
                lines.append("@CV v%04d" % rng.randrange(a.voices))
            elif r < 0.30:
                lines.append(">" + rng.choice(speakers))
            else:
                lines.append(rng.choice(phrases) + ("（%d）" % len(lines)))
        lines.append("@RETURN")
        with open(os.path.join(a.out, "scripts", "gen%04d.S" % s), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
