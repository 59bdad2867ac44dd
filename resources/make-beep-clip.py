#!/usr/bin/env python3
"""Writes Kelbo's beep: a short tone for an appointment of today, as an 8-bit mono 22050 Hz PCM WAV.

Usage: make-beep-clip.py [OUTPUT]   (default: beep.wav beside this script)
The output is the same byte for byte at every run, so the committed clip can be checked.
"""
import math
import struct
import sys
from pathlib import Path

RATE = 22050
SAMPLES = 4410  # the tone: 0.2 seconds
# Silence on both sides of the tone: a sound system may swallow the first and last tenth of a
# second of a stream while it starts and drains it; the silence goes then, not the tone.
PADDING = 3307  # 0.15 seconds
FREQUENCY = 880.0  # A5: clear over speakers of any size


def samples():
    out = bytearray([128] * PADDING)
    for i in range(SAMPLES):
        t = i / RATE
        attack = min(1.0, t / 0.005)
        release = min(1.0, (SAMPLES - i) / (RATE * 0.02))
        decay = math.exp(-4.0 * t)
        wave = math.sin(2 * math.pi * FREQUENCY * t) + 0.2 * math.sin(4 * math.pi * FREQUENCY * t)
        value = 0.7 * attack * release * decay * wave / 1.2
        out.append(max(0, min(255, 128 + round(127 * value))))
    out.extend([128] * PADDING)
    return bytes(out)


def wav(data):
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)
    pad = b"\0" if len(data) % 2 else b""
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(data)) + data + pad)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("beep.wav")
    target.write_bytes(wav(samples()))


if __name__ == "__main__":
    main()
