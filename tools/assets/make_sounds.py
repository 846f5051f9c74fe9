#!/usr/bin/python3
"""Sound effects, synthesised from fixed seeds.

  land1.wav .. land5.wav  a piece settles: five different stone-on-stone knocks
                          (16-bit PCM mono 44100 Hz; 0.23, 0.20, 0.15, 0.13, 0.17 s)
  gameover.wav            the game ends: a slow falling minor motif
                          (16-bit PCM mono 44100 Hz, 0.59 s)
  rows.wav                rows are cleared: a rising shimmer of bells that rings out
                          (Microsoft ADPCM 4-bit mono 22050 Hz, 2.7 s; converted by sox)

Every sound is built from sines, filtered noise and envelopes with numpy, then
given a little room with a convolution reverb, and normalised to a fixed peak
level below full scale.

Usage: make_sounds.py OUTPUT_DIR   (needs sox on the PATH for rows.wav)
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 44100
SEED = 25040


def t_axis(seconds, rate=RATE):
    return np.arange(int(round(seconds * rate))) / rate


def band_noise(rng, n, lo, hi, rate=RATE):
    """White noise limited to the band lo..hi Hz with soft edges, by FFT filtering."""
    spectrum = np.fft.rfft(rng.standard_normal(n))
    f = np.fft.rfftfreq(n, 1.0 / rate)
    shape = 1.0 / (1.0 + (lo / np.maximum(f, 1.0)) ** 4) / (1.0 + (f / hi) ** 4)
    out = np.fft.irfft(spectrum * shape, n)
    return out / (np.abs(out).max() + 1e-12)


def lowpass(x, cutoff, rate=RATE):
    spectrum = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / rate)
    return np.fft.irfft(spectrum / (1.0 + (f / cutoff) ** 4), len(x))


def room(x, rng, seconds, decay, mix, cutoff, rate=RATE):
    """Convolution with a short decaying noise tail: a small stone room."""
    n = int(seconds * rate)
    t = np.arange(n) / rate
    ir = rng.standard_normal(n) * np.exp(-t / decay)
    ir = lowpass(ir, cutoff, rate)
    ir[: int(0.004 * rate)] *= np.linspace(0, 1, int(0.004 * rate))
    ir /= np.sqrt((ir ** 2).sum())
    size = len(x) + n
    wet = np.fft.irfft(np.fft.rfft(x, size) * np.fft.rfft(ir, size), size)[: len(x)]
    return x + mix * wet


def fade_out(x, seconds, rate=RATE):
    n = min(len(x), int(seconds * rate))
    x = x.copy()
    x[-n:] *= np.cos(np.linspace(0, np.pi / 2, n)) ** 2
    return x


def normalise(x, peak_db):
    return x * (10 ** (peak_db / 20.0) / np.abs(x).max())


def write_pcm16(path, x, rate=RATE):
    data = np.clip(np.round(x * 32767), -32767, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


# ---------------------------------------------------------------------------
# Landing: a short knock of stone on stone. A brief low thump with a falling
# pitch gives the weight, a few quickly damped resonances the hard body of the
# block, a click of grit the moment of contact; some variants rock once more
# before they settle, and a little grit trickles after.

LANDINGS = [
    # length s, thump Hz, thump decay s, body modes (Hz, decay s, level), click band Hz,
    # second knock (delay s, level) or None, grit level
    (0.23, 88, 0.026, [(290, 0.030, 0.55), (655, 0.020, 0.40), (1480, 0.009, 0.22)],
     (1500, 5000), (0.062, 0.45), 0.10),
    (0.20, 125, 0.020, [(420, 0.022, 0.50), (980, 0.015, 0.42), (2240, 0.007, 0.25)],
     (2500, 8000), None, 0.08),
    (0.15, 105, 0.022, [(350, 0.026, 0.50), (810, 0.017, 0.38), (1870, 0.008, 0.22)],
     (1800, 6000), (0.038, 0.35), 0.07),
    (0.13, 150, 0.016, [(520, 0.018, 0.45), (1240, 0.011, 0.42), (2900, 0.006, 0.26)],
     (3000, 9000), None, 0.05),
    (0.17, 96, 0.024, [(315, 0.028, 0.55), (720, 0.018, 0.36), (1650, 0.008, 0.22)],
     (1700, 5500), (0.048, 0.30), 0.09),
]


def knock(rng, t, thump_hz, thump_decay, modes, click_band):
    n = len(t)
    on = t >= 0
    tt = np.clip(t, 0, None)
    # Thump: the pitch falls from a bit higher to the resting frequency.
    f = thump_hz * (1.0 + 0.8 * np.exp(-tt / 0.008))
    phase = 2 * np.pi * np.cumsum(f * on) / RATE
    thump = np.sin(phase) * np.exp(-tt / thump_decay) * (1 - np.exp(-tt / 0.001))
    # Body: detuned a little at random so no two knocks ring quite the same.
    body = np.zeros(n)
    for hz, decay, level in modes:
        hz *= rng.uniform(0.97, 1.03)
        body += level * np.sin(2 * np.pi * hz * tt + rng.uniform(0, 2 * np.pi)) * np.exp(-tt / decay)
    body *= 1 - np.exp(-tt / 0.0006)
    # Click of contact: a few milliseconds of bright noise.
    click = band_noise(rng, n, *click_band) * np.exp(-tt / 0.002)
    return on * (0.75 * thump + 0.6 * body + 0.45 * click)


def landing(rng, length, thump_hz, thump_decay, modes, click_band, second, grit_level):
    t = t_axis(length)
    n = len(t)
    sound = knock(rng, t, thump_hz, thump_decay, modes, click_band)
    if second is not None:
        delay, level = second
        # The block rocks back once, a little higher and quieter.
        sound += level * knock(rng, t - delay, thump_hz * 1.1,
                               thump_decay * 0.7, [(hz * 1.04, d * 0.8, l) for hz, d, l in modes],
                               click_band)
    # Grit trickling after the impact.
    grit = band_noise(rng, n, 700, 4500)
    env = np.exp(-t / 0.035) * (1 - np.exp(-t / 0.004))
    sound += grit_level * grit * env
    sound = room(sound, rng, 0.10, 0.022, 0.2, 5000)
    sound = fade_out(sound, 0.03)
    return normalise(sound, -6.0)


# ---------------------------------------------------------------------------
# Game over: four notes falling through a minor chord, the last one sagging flat
# with a slow vibrato, on a soft reedy tone.

def reed(t, f_of_t, rng):
    phase = 2 * np.pi * np.cumsum(f_of_t) / RATE
    tone = np.zeros_like(t)
    for k in range(1, 9):
        tone += np.sin(k * phase + rng.uniform(0, 0.3)) / k ** (1.6 if k % 2 else 2.4)
    return tone + 0.35 * np.sin(0.5 * phase)


def game_over(rng):
    length = 0.59
    t = t_axis(length)
    notes = [  # start s, length s, Hz
        (0.000, 0.11, 392.00),   # G4
        (0.125, 0.11, 311.13),   # E flat 4
        (0.250, 0.11, 261.63),   # C4
        (0.375, 0.215, 246.94),  # B3, sagging
    ]
    out = np.zeros(len(t))
    for i, (start, dur, hz) in enumerate(notes):
        local = t - start
        tail = 0.10 if i == len(notes) - 1 else 0.012
        on = (local >= 0) & (local < dur + tail)
        last = i == len(notes) - 1
        f = np.full(len(t), hz)
        if last:
            # The final note droops a semitone and wavers.
            f = hz * (1.0 - 0.06 * np.clip(local / dur, 0, 1) ** 1.5) * (1 + 0.012 * np.sin(2 * np.pi * 6.0 * local))
        tone = reed(t, f, rng)
        attack = np.clip(local / 0.012, 0, 1)
        release = np.clip((dur + tail - local) / (tail + 0.01), 0, 1)
        # Each note swells a little and then sinks, like a breath into a muted horn.
        swell = np.clip(local / 0.04, 0, 1) ** 0.5
        decay = np.exp(-np.clip(local, 0, None) / (0.28 if last else 0.10))
        out += on * tone * attack * release * (0.6 + 0.4 * swell) * decay
    out = lowpass(out, 2400)
    out = room(out, rng, 0.4, 0.08, 0.22, 3000)
    out = fade_out(out, 0.08)
    return normalise(out, -3.0)


# ---------------------------------------------------------------------------
# Rows cleared: a quick rising run of bells on a major pentatonic scale, a
# sparkle of high partials swept upwards, and a soft chord under them; all of it
# rings out in a bright hall and fades.

def bell(t, start, hz, level, decay):
    local = t - start
    on = local >= 0
    local = np.clip(local, 0, None)
    # Slightly inharmonic partials give the glassy chime.
    partials = [(1.0, 1.0, 1.0), (2.0, 0.45, 0.6), (2.76, 0.35, 0.45), (4.07, 0.18, 0.3), (5.4, 0.10, 0.2)]
    out = np.zeros(len(t))
    for ratio, amp, dec in partials:
        f = hz * ratio
        if f > 10000:
            continue
        out += amp * np.sin(2 * np.pi * f * local) * np.exp(-local / (decay * dec))
    return on * level * out * (1 - np.exp(-local / 0.002))


def rows_cleared(rng, rate):
    length = 2.7
    t = t_axis(length, rate)
    out = np.zeros(len(t))
    scale = [523.25, 587.33, 659.26, 783.99, 880.00]  # C D E G A
    run = [scale[i % 5] * 2 ** (i // 5) for i in range(12)]
    for i, hz in enumerate(run):
        start = 0.055 * i
        out += bell(t, start, hz, 0.55 + 0.03 * i, 0.9 - 0.04 * i)
    # The top of the run is crowned by an octave chord that rings longest.
    for hz in (1046.5 * 2, 1318.5 * 2, 1568.0 * 2):
        out += bell(t, 0.68, hz, 0.45, 1.1)
    # Sparkle: many high, short glints at random times, rising in pitch over the sweep.
    for _ in range(70):
        start = rng.uniform(0.05, 1.3)
        hz = 3000 + 3500 * (start / 1.3) + rng.uniform(-500, 500)
        out += bell(t, start, hz, rng.uniform(0.04, 0.12), 0.25)
    # Rising breath of noise under the run.
    sweep = np.zeros(len(t))
    noise = rng.standard_normal(len(t))
    spectrum = np.fft.rfft(noise)
    f = np.fft.rfftfreq(len(t), 1.0 / rate)
    for lo, hi, a, b in ((2000, 4000, 0.0, 0.4), (4000, 7000, 0.3, 0.8), (7000, 10000, 0.6, 1.1)):
        band = np.fft.irfft(spectrum * ((f >= lo) & (f < hi)), len(t))
        band /= np.abs(band).max()
        env = np.clip((t - a) / 0.25, 0, 1) * np.clip((b + 0.4 - t) / 0.4, 0, 1)
        sweep += band * env
    out += 0.10 * sweep
    # A soft C major pad with a ninth, swelling in and fading with the rest.
    pad = np.zeros(len(t))
    for hz in (261.63, 392.00, 523.25, 587.33, 659.26):
        pad += np.sin(2 * np.pi * hz * t + rng.uniform(0, 6.28)) * (1 + 0.3 * np.sin(2 * np.pi * 5.5 * t))
    out += 0.10 * pad * np.clip(t / 0.3, 0, 1) * np.exp(-t / 0.8)
    out = room(out, rng, 1.6, 0.45, 0.6, 7000, rate)
    out *= np.exp(-np.clip(t - 1.2, 0, None) / 0.55)
    out = fade_out(out, 0.4, rate)
    return normalise(out, -4.0)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "."
    rng = np.random.default_rng(SEED)
    for i, params in enumerate(LANDINGS, start=1):
        write_pcm16(os.path.join(outdir, f"land{i}.wav"), landing(rng, *params))
    write_pcm16(os.path.join(outdir, "gameover.wav"), game_over(rng))
    with tempfile.TemporaryDirectory() as tmp:
        pcm = os.path.join(tmp, "rows.wav")
        write_pcm16(pcm, rows_cleared(rng, 22050), 22050)
        subprocess.run(["sox", "-D", pcm, "-e", "ms-adpcm", os.path.join(outdir, "rows.wav")], check=True)


if __name__ == "__main__":
    main()
