#!/usr/bin/env python3
"""Writes friend_request.wav: two soft rising sine chimes, 16-bit PCM mono at 44.1 kHz.

The sound is ours, made from nothing but this script; run it again after changing a tone.
Usage: make_friend_request_wav.py [output path]  (default: next to this script)
"""
import math
import os
import sys

from wav_chime import write_chime

RATE = 44100
PEAK = 0.32  # of full scale: a notice, not an alarm
# (frequency in Hz, start in s, length in s): G5, then D6 a fifth above.
TONES = [(784.0, 0.000, 0.16), (1174.7, 0.11, 0.26)]
LENGTH = 0.40
ATTACK = 0.008


def tone_sample(freq, t, length):
    if t < 0.0 or t >= length:
        return 0.0
    attack = min(1.0, t / ATTACK)
    decay = math.exp(-t * 9.0)
    # Fade the last 30 ms to zero so the tone never ends on a click.
    release = min(1.0, (length - t) / 0.03)
    wave_value = math.sin(2 * math.pi * freq * t) + 0.18 * math.sin(4 * math.pi * freq * t)
    return attack * decay * release * wave_value / 1.18


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "friend_request.wav")
    write_chime(out, RATE, LENGTH, PEAK, TONES, tone_sample)


if __name__ == "__main__":
    main()
