#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Synthesises the game's background music loop as a 16-bit stereo WAV file.

Usage: make_music.py OUTPUT.wav

Four bars at 75 beats a minute make a 12.8 s loop: a bell-like pentatonic arpeggio in eighth
notes over a soft pad and a low bass, moving through C, A minor, F and G. Every voice of a bar
fades out by the bar's end, and the arpeggio rests on the last eighth, so the loop both starts
and ends at silence: the game's player restarts the file at its end, and MP3 framing adds a few
milliseconds there that would otherwise click. make_assets.sh encodes the result with lame.

Only the standard library is used, and nothing random, so every run writes the same samples.
"""

import array
import math
import sys
import wave

SAMPLE_RATE = 44100
CHANNELS = 2
SAMPLE_WIDTH = 2  # bytes: 16-bit PCM
FULL_SCALE = 32767

TEMPO_BPM = 75
BEATS_PER_BAR = 4
STEPS_PER_BEAT = 2  # the arpeggio moves in eighth notes
SECONDS_PER_BEAT = 60.0 / TEMPO_BPM
SECONDS_PER_STEP = SECONDS_PER_BEAT / STEPS_PER_BEAT
SECONDS_PER_BAR = SECONDS_PER_BEAT * BEATS_PER_BAR

# One bar per chord. MIDI note numbers; the arpeggio pools keep to C major pentatonic
# (C D E G A), so any order of their notes sounds calm over the pad.
CHORDS = [
    {"pad": [48, 55, 60, 64], "bass": 36, "arpeggio": [72, 79, 84, 86, 88]},  # C
    {"pad": [45, 52, 60, 64], "bass": 33, "arpeggio": [69, 76, 81, 84, 88]},  # A minor
    {"pad": [41, 48, 57, 64], "bass": 29, "arpeggio": [69, 76, 79, 81, 84]},  # F major 9
    {"pad": [43, 50, 57, 62], "bass": 31, "arpeggio": [67, 74, 79, 81, 86]},  # G sus2
]
# Indexes into each bar's arpeggio pool, one per eighth; None is a rest. The last bar rests on
# its final eighth so the loop can die away before it starts again.
ARPEGGIO_SHAPES = [
    [0, 1, 2, 3, 4, 3, 2, 1],
    [0, 1, 2, 4, 3, 2, 1, 2],
    [0, 1, 2, 3, 4, 3, 2, 1],
    [0, 1, 2, 3, 4, 2, 3, None],
]

MASTER_PEAK = 0.6  # leaves headroom for the MP3 encoder's overshoot

BELL_LEVEL = 0.22
BELL_ATTACK = 0.006
BELL_DECAY = 0.55  # time constant of the exponential decay, in seconds
BELL_LENGTH = 2.0
BELL_TAPER = 0.25  # the last part of a note, faded to zero so it ends without a click
BELL_PARTIALS = [(1.0, 1.0, 1.0), (2.0, 0.22, 0.45), (3.0, 0.06, 0.3)]  # ratio, level, decay
BELL_PAN_SPREAD = 0.35  # lowest arpeggio note leans left, highest right, by this much
ARPEGGIO_LOW = 67
ARPEGGIO_HIGH = 88

PAD_LEVEL = 0.055
PAD_DETUNE_CENTS = 5.0
PAD_OCTAVE_LEVEL = 0.18
PAD_SWELL = 0.9  # seconds for the pad to swell in at a bar's start and fade out at its end
PAD_WIDTH = 0.6  # how far the two detuned voices are pulled apart in the stereo image

BASS_LEVEL = 0.16
BASS_ATTACK = 0.04
BASS_DECAY = 1.6
BASS_TAPER = 0.5

ECHO_DELAY_STEPS = 3  # a dotted quarter, so echoes fall between the eighths
ECHO_FEEDBACK = 0.35
ECHO_LEVEL = 0.3
ECHO_TAIL_FADE = SECONDS_PER_STEP  # echoes die away over the final, silent eighth

EDGE_FADE = 0.01  # seconds; a final guarantee of silence at both ends of the loop


def bar_count():
    return len(CHORDS)


def loop_frames():
    return round(bar_count() * SECONDS_PER_BAR * SAMPLE_RATE)


def note_frequency(midi_note, cents=0.0):
    return 440.0 * 2.0 ** ((midi_note - 69 + cents / 100.0) / 12.0)


def pan_gains(pan):
    """Constant-power gains for a position from -1 (left) to 1 (right)."""
    angle = (pan + 1.0) * math.pi / 4.0
    return math.cos(angle), math.sin(angle)


def raised_cosine(fraction):
    """Rises smoothly from 0 to 1 as fraction goes from 0 to 1."""
    fraction = min(max(fraction, 0.0), 1.0)
    return 0.5 - 0.5 * math.cos(math.pi * fraction)


def add_tone(left, right, start, length, partials, envelope, gains):
    """Mixes a sum of sine partials into the buffers from frame start for length frames.

    partials holds (frequency, level, decay time constant or None); envelope maps the seconds
    since the tone's start to its amplitude.
    """
    gain_left, gain_right = gains
    end = min(start + length, len(left))
    for frame in range(start, end):
        t = (frame - start) / SAMPLE_RATE
        amplitude = envelope(t)
        if amplitude == 0.0:
            continue
        value = 0.0
        for frequency, level, decay in partials:
            partial = level * math.sin(2.0 * math.pi * frequency * t)
            if decay is not None:
                partial *= math.exp(-t / decay)
            value += partial
        value *= amplitude
        left[frame] += value * gain_left
        right[frame] += value * gain_right


def bell_envelope(length_seconds):
    def envelope(t):
        attack = min(t / BELL_ATTACK, 1.0)
        taper = raised_cosine((length_seconds - t) / BELL_TAPER)
        return BELL_LEVEL * attack * taper

    return envelope


def add_arpeggio(left, right):
    total = loop_frames()
    for bar, (chord, shape) in enumerate(zip(CHORDS, ARPEGGIO_SHAPES)):
        for step, index in enumerate(shape):
            if index is None:
                continue
            note = chord["arpeggio"][index]
            start_seconds = bar * SECONDS_PER_BAR + step * SECONDS_PER_STEP
            start = round(start_seconds * SAMPLE_RATE)
            # A note that would ring past the loop's end is shortened to end with it.
            length = min(round(BELL_LENGTH * SAMPLE_RATE), total - start)
            frequency = note_frequency(note)
            partials = [
                (frequency * ratio, level, BELL_DECAY * decay_share)
                for ratio, level, decay_share in BELL_PARTIALS
            ]
            height = (note - ARPEGGIO_LOW) / (ARPEGGIO_HIGH - ARPEGGIO_LOW)
            pan = BELL_PAN_SPREAD * (2.0 * height - 1.0)
            envelope = bell_envelope(length / SAMPLE_RATE)
            add_tone(left, right, start, length, partials, envelope, pan_gains(pan))


def add_echo(left, right):
    """A ping-pong echo: each repeat crosses to the other side, quieter than the last."""
    delay = round(ECHO_DELAY_STEPS * SECONDS_PER_STEP * SAMPLE_RATE)
    echo_left = [0.0] * len(left)
    echo_right = [0.0] * len(right)
    for frame in range(delay, len(left)):
        echo_left[frame] = right[frame - delay] + ECHO_FEEDBACK * echo_right[frame - delay]
        echo_right[frame] = left[frame - delay] + ECHO_FEEDBACK * echo_left[frame - delay]
    total = len(left)
    for frame in range(total):
        # Echoes never reach the next pass of the loop, so they are faded out before its end.
        seconds_left = (total - frame) / SAMPLE_RATE
        level = ECHO_LEVEL * raised_cosine(seconds_left / ECHO_TAIL_FADE)
        left[frame] += level * echo_left[frame]
        right[frame] += level * echo_right[frame]


def pad_envelope(t):
    rise = raised_cosine(t / PAD_SWELL)
    fall = raised_cosine((SECONDS_PER_BAR - t) / PAD_SWELL)
    return PAD_LEVEL * rise * fall


def add_pad(left, right):
    bar_frames = round(SECONDS_PER_BAR * SAMPLE_RATE)
    for bar, chord in enumerate(CHORDS):
        start = bar * bar_frames
        for note in chord["pad"]:
            for side in (-1.0, 1.0):
                frequency = note_frequency(note, side * PAD_DETUNE_CENTS)
                partials = [(frequency, 1.0, None), (2.0 * frequency, PAD_OCTAVE_LEVEL, None)]
                gains = pan_gains(side * PAD_WIDTH)
                add_tone(left, right, start, bar_frames, partials, pad_envelope, gains)


def bass_envelope(t):
    attack = min(t / BASS_ATTACK, 1.0)
    taper = raised_cosine((SECONDS_PER_BAR - t) / BASS_TAPER)
    return BASS_LEVEL * attack * math.exp(-t / BASS_DECAY) * taper


def add_bass(left, right):
    bar_frames = round(SECONDS_PER_BAR * SAMPLE_RATE)
    for bar, chord in enumerate(CHORDS):
        partials = [(note_frequency(chord["bass"]), 1.0, None)]
        add_tone(left, right, bar * bar_frames, bar_frames, partials, bass_envelope,
                 pan_gains(0.0))


def fade_edges(left, right):
    fade_frames = round(EDGE_FADE * SAMPLE_RATE)
    total = len(left)
    for frame in range(fade_frames):
        gain = raised_cosine(frame / fade_frames)
        for buffer in (left, right):
            buffer[frame] *= gain
            buffer[total - 1 - frame] *= gain


def render():
    total = loop_frames()
    left = [0.0] * total
    right = [0.0] * total
    add_arpeggio(left, right)
    add_echo(left, right)
    add_pad(left, right)
    add_bass(left, right)
    fade_edges(left, right)
    return left, right


def to_pcm(left, right):
    peak = max(max(abs(value) for value in left), max(abs(value) for value in right))
    scale = MASTER_PEAK * FULL_SCALE / peak
    samples = array.array("h")
    for value_left, value_right in zip(left, right):
        samples.append(round(value_left * scale))
        samples.append(round(value_right * scale))
    if sys.byteorder == "big":
        samples.byteswap()  # WAV files are little-endian
    return samples.tobytes()


def main(argv):
    if len(argv) != 2:
        print(f"usage: {argv[0]} OUTPUT.wav", file=sys.stderr)
        return 2
    left, right = render()
    with wave.open(argv[1], "wb") as output:
        output.setnchannels(CHANNELS)
        output.setsampwidth(SAMPLE_WIDTH)
        output.setframerate(SAMPLE_RATE)
        output.writeframes(to_pcm(left, right))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
