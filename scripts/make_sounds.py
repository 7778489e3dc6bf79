#!/usr/bin/python3
"""Writes the program's three bell sounds into res/sounds/ (16-bit mono PCM WAV).

ringin.wav: a telephone-like double ring; notify.wav: a short soft chime;
contact.wav (a new message): two rising notes. Run it again after changing a tone.
"""
import math
import os
import struct
import wave

RATE = 22050


def tone(freqs, seconds, volume=0.5, attack=0.01, release=0.08):
    """A sum of sine waves with a short fade in and out."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack, (seconds - t) / release)
        s = sum(math.sin(2 * math.pi * f * t) for f in freqs) / len(freqs)
        out.append(volume * max(env, 0.0) * s)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "sounds")
    os.makedirs(folder, exist_ok=True)
    ring = tone([440, 480], 0.35) + silence(0.12) + tone([440, 480], 0.35)
    write(os.path.join(folder, "ringin.wav"), ring)
    write(os.path.join(folder, "notify.wav"), tone([880, 1320], 0.25, volume=0.4, release=0.2))
    contact = tone([660], 0.14, release=0.04) + silence(0.03) + tone([990], 0.22, release=0.12)
    write(os.path.join(folder, "contact.wav"), contact)


if __name__ == "__main__":
    main()
