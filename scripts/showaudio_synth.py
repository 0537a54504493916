#!/usr/bin/env python3
"""Makes the built-in show-audio recordings: four music loops and eight one-shots, 16-bit stereo 44.1 kHz WAV,
each stored gzip-packed (one member, no name, no time stamp) as <name>.wav.gz under assets/showaudio/.

Integer arithmetic only, so the bytes are the same on every machine. Notes are triangle waves of whole-frame
periods held for whole beats, which keeps the packed files small. After changing anything here, run it and
update the digests in src/audio/showaudio/show_audio_assets.cpp (the test prints the new ones).
"""
import gzip
import os
import struct
import sys

RATE = 44100

def tri(i, period, amp):
    """Triangle wave, integer: one period rises from -amp to amp and falls back."""
    ph = i % period
    half = period // 2
    if ph < half:
        return -amp + (2 * amp * ph) // half
    return amp - (2 * amp * (ph - half)) // (period - half)

# Whole-frame periods of a minor scale around 220 Hz (44100 / period Hz).
SCALE = [200, 178, 168, 150, 134, 126, 112, 100]

def music(frames, beat, melody, amp, bass_oct):
    out = bytearray()
    for start in range(0, frames, beat):
        note = melody[(start // beat) % len(melody)]
        p = SCALE[note]
        n = min(beat, frames - start)
        # Bass an octave (or two) below keeps the combined period short.
        block = bytearray()
        for i in range(p * bass_oct):
            v = tri(i, p, amp) + tri(i, p * bass_oct, amp // 2)
            block += struct.pack('<hh', v, (v * 3) // 4)
        reps, rest = divmod(n, p * bass_oct)
        out += block * reps + block[:rest * 4]
    return bytes(out)

def oneshot(frames, top, bottom, amp):
    """A sweep from period top to period bottom, fading out linearly; pitch and level step every 16 periods."""
    out = bytearray()
    i = 0
    while i < frames:
        p = top + (bottom - top) * i // frames
        a = amp * (frames - i) // frames
        cycle = b''.join(struct.pack('<hh', tri(k, p, a), tri(k, p, a)) for k in range(p))
        n = min(16 * p, frames - i)
        reps, rest = divmod(n, p)
        out += cycle * reps + cycle[:rest * 4]
        i += n
    return bytes(out)

def wav(pcm):
    fmt = struct.pack('<HHIIHH', 1, 2, RATE, RATE * 4, 4, 16)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(pcm)) + pcm
    return b'RIFF' + struct.pack('<I', len(body)) + body

MUSIC = {
    'bugsim_infestation_loop.wav': (2116800, 11025, [0, 2, 4, 2, 5, 4, 2, 0], 5000, 2),
    'music_playful.wav': (2110855, 11025, [0, 4, 7, 4, 5, 2, 4, 0], 5000, 2),
    'music_ghost.wav': (1693440, 22050, [0, 3, 2, 0, 5, 3, 1, 0], 4500, 4),
    'music_magic.wav': (1629580, 16538, [4, 6, 7, 6, 4, 2, 3, 1], 4500, 2),
}

SFX = {
    'ghost_arrive.wav': (34795, 200, 300, 7000),
    'ghost_swell.wav': (142002, 300, 120, 7000),
    'playful_arrive.wav': (44100, 120, 60, 6000),
    'playful_swell.wav': (88200, 150, 50, 6000),
    'magic_arrive.wav': (57330, 90, 40, 6000),
    'magic_swell.wav': (171990, 200, 60, 6000),
    'gentle_arrive.wav': (148176, 250, 200, 5000),
    'gentle_swell.wav': (163170, 300, 150, 5000),
}

def write(path, data):
    with open(path, 'wb') as f:
        f.write(gzip.compress(data, compresslevel=9, mtime=0))

def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'showaudio')
    for name, (frames, beat, melody, amp, octv) in MUSIC.items():
        write(os.path.join(root, 'halloween', name + '.gz'), wav(music(frames, beat, melody, amp, octv)))
    for name, (frames, top, bottom, amp) in SFX.items():
        write(os.path.join(root, 'sfx', name + '.gz'), wav(oneshot(frames, top, bottom, amp)))
    return 0

if __name__ == '__main__':
    sys.exit(main())
