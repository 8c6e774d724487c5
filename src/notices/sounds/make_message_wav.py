#!/usr/bin/env python3
"""Writes message.wav: a short soft bell drop for a new message, 16-bit PCM mono at 44.1 kHz.

The sound is ours, made from nothing but this script; run it again after changing a tone.
It falls where the friend-request chime rises, so the two are told apart by ear.
Usage: make_message_wav.py [output path]  (default: next to this script)
"""
import math
import os
import sys

from wav_chime import write_chime

RATE = 44100
PEAK = 0.30  # of full scale: a quiet tap, it may come often
# (frequency in Hz, start in s, length in s): E6, then B5 a fourth below.
TONES = [(1318.5, 0.000, 0.12), (987.8, 0.07, 0.22)]
LENGTH = 0.30
ATTACK = 0.004


def tone_sample(freq, t, length):
    if t < 0.0 or t >= length:
        return 0.0
    attack = min(1.0, t / ATTACK)
    decay = math.exp(-t * 14.0)
    # Fade the last 25 ms to zero so the tone never ends on a click.
    release = min(1.0, (length - t) / 0.025)
    # A faint inharmonic partial gives the tone a small bell's colour.
    wave_value = math.sin(2 * math.pi * freq * t) + 0.12 * math.sin(2 * math.pi * freq * 2.76 * t)
    return attack * decay * release * wave_value / 1.12


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "message.wav")
    write_chime(out, RATE, LENGTH, PEAK, TONES, tone_sample)


if __name__ == "__main__":
    main()
