"""Writes a short mono 16-bit chime of our own, shared by the sound scripts beside it."""
import struct
import wave


def write_chime(out, rate, length, peak, tones, tone_sample):
    """Sums tone_sample(freq, t - start, tone_length) over `tones` for `length` seconds."""
    frames = bytearray()
    for i in range(int(rate * length)):
        t = i / rate
        value = sum(tone_sample(freq, t - start, tone_length) for freq, start, tone_length in tones)
        frames += struct.pack("<h", max(-32767, min(32767, int(round(value * peak * 32767)))))
    with wave.open(out, "wb") as target:
        target.setnchannels(1)
        target.setsampwidth(2)
        target.setframerate(rate)
        target.writeframes(bytes(frames))
