#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes Kelbo's birthday tune, a short cheerful tune, as an 8-bit mono 22050 Hz PCM WAV file
(birthday.wav). The beep of an appointment is the desktop sound theme's "bell".

Usage: make-clips.py [FOLDER]   (default: the folder of this script)
The output is the same byte for byte at every run, so the committed clip can be checked.
"""
import math
import struct
import sys
from pathlib import Path

RATE = 22050
TUNE_SAMPLES = 58579  # about 2.66 seconds

# The tune: (note, length in eighths). Notes are semitones above middle C (C4).
TUNE = [
    (0, 1), (4, 1), (7, 1), (12, 2),
    (7, 1), (12, 1), (16, 1), (19, 3),
    (17, 1), (16, 1), (14, 1), (12, 4),
]


def frequency(semitones):
    return 261.63 * 2 ** (semitones / 12)


def voice(f, t, length):
    """A bell-like voice: a few harmonics under a quick attack and a smooth decay."""
    attack = min(1.0, t / 0.01)
    decay = math.exp(-3.2 * t / length)
    release = min(1.0, (length - t) / 0.015)
    wave = (math.sin(2 * math.pi * f * t)
            + 0.35 * math.sin(2 * math.pi * 2 * f * t)
            + 0.12 * math.sin(2 * math.pi * 3 * f * t))
    return attack * decay * release * wave / 1.47


def birthday_samples():
    eighths = sum(length for _, length in TUNE)
    eighth = TUNE_SAMPLES / eighths
    out = bytearray()
    elapsed = 0
    for note, length in TUNE:
        elapsed += length
        count = round(eighth * elapsed) - len(out)
        duration = count / RATE
        f = frequency(note)
        for i in range(count):
            value = 0.8 * voice(f, i / RATE, duration)
            out.append(max(0, min(255, 128 + round(127 * value))))
    assert len(out) == TUNE_SAMPLES
    return bytes(out)


def wav(data):
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)
    pad = b"\0" if len(data) % 2 else b""
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(data)) + data + pad)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    (folder / "birthday.wav").write_bytes(wav(birthday_samples()))


if __name__ == "__main__":
    main()
