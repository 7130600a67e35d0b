"""The game's sounds, synthesised with sox: two music loops, five effects
and three creature voices, encoded as mp3.

Notes are made one by one with sox's synth, then placed on a sample grid
here. The music loops wrap every note's tail round to the loop's start and
take their echo from the second pass of a doubled loop, so that the end
runs into the start without a seam. sox runs in repeatable mode (-R), so
the noise it draws is the same on every run. The mp3 files are encoded with lame, which records
the encoder delay and padding in the file's info frame; a gapless decoder
(libmpg123, which the desktop host's mixer uses) trims them, so a loop
repeats without a gap.
"""
import array
import os
import subprocess
import tempfile
import wave

RATE = 22050


def sox(*args):
    subprocess.run(["sox", "-R", "-q"] + [str(a) for a in args], check=True)


def encode_mp3(wav, mp3, kbps):
    subprocess.run(["lame", "--quiet", "-m", "m", "-b", str(kbps), wav, mp3], check=True)


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1
        data = array.array("h", w.readframes(w.getnframes()))
    return [v / 32768.0 for v in data]


def write_wav(path, samples):
    peak = max(1e-9, max(abs(v) for v in samples))
    k = 0.89 / peak if peak > 0.89 else 1.0
    data = array.array("h", (int(max(-1.0, min(1.0, v * k)) * 32767) for v in samples))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


class Synth:
    def __init__(self, tmp):
        self.tmp = tmp
        self.cache = {}

    def tone(self, kind, freq, dur, attack=0.005, release=0.08, gain=-6, extra=()):
        key = (kind, freq, dur, attack, release, gain, tuple(extra))
        if key not in self.cache:
            path = os.path.join(self.tmp, "n%d.wav" % len(self.cache))
            sox("-n", "-r", RATE, "-c", 1, "-b", 16, path, "synth", "%.4f" % dur, kind, freq,
                "fade", "q", attack, "%.4f" % dur, release, "gain", gain, *extra)
            self.cache[key] = read_wav(path)
        return self.cache[key]


NOTE = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def hz(name):
    """'A4', 'C#5', 'Bb3' -> frequency."""
    n = NOTE[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        n, rest = n + 1, rest[1:]
    elif rest.startswith("b"):
        n, rest = n - 1, rest[1:]
    octave = int(rest)
    return round(440.0 * 2 ** ((n + (octave - 4) * 12) / 12.0), 2)


def place(buf, samples, at, vol=1.0, wrap=True):
    n = len(buf)
    for i, v in enumerate(samples):
        j = at + i
        if j >= n:
            if not wrap:
                break
            j %= n
        buf[j] += v * vol


def loop(path, synth, bpm, bars, melody, bass, chords, drums, lead="pluck", tmp=None):
    """A seamless music loop: melody and bass as [(beat, note, beats)], chords
    as [(beat, [notes], beats)], drums as [(beat, kind)]."""
    beat = 60.0 / bpm
    total = int(round(bars * 4 * beat * RATE))
    buf = [0.0] * total
    for (b, note, length) in melody:
        place(buf, synth.tone(lead, hz(note), length * beat * 0.95, release=0.12, gain=-4), int(b * beat * RATE), 0.8)
    for (b, note, length) in bass:
        place(buf, synth.tone("triangle", hz(note), length * beat * 0.9, release=0.06, gain=-5), int(b * beat * RATE), 0.7)
    for (b, notes, length) in chords:
        for note in notes:
            place(buf, synth.tone("sine", hz(note), length * beat, attack=0.05, release=0.2, gain=-14),
                  int(b * beat * RATE), 0.5)
    kick = synth.tone("sine", "120:45", 0.16, attack=0.001, release=0.1, gain=-3)
    hat = synth.tone("whitenoise", 0, 0.04, attack=0.001, release=0.03, gain=-18, extra=("highpass", 6000))
    snare = synth.tone("pinknoise", 0, 0.12, attack=0.001, release=0.1, gain=-12, extra=("bandpass", 1800, "1.2q"))
    for (b, kind) in drums:
        place(buf, {"k": kick, "h": hat, "s": snare}[kind], int(b * beat * RATE), 0.8)
    raw = os.path.join(tmp, "loop.wav")
    twice = os.path.join(tmp, "twice.wav")
    wet = os.path.join(tmp, "wet.wav")
    write_wav(raw, buf)
    sox(raw, raw, twice)
    sox(twice, wet, "gain", -4, "reverb", 30, 50, 60, "trim", "%ds" % total, "%ds" % total)
    encode_mp3(wet, path, 96)


def bgm_mouse(path, synth, tmp):
    """A bouncy C major tune for the creatures' room."""
    prog = [["C4", "E4", "G4"], ["A3", "C4", "E4"], ["F3", "A3", "C4"], ["G3", "B3", "D4"]] * 2
    roots = ["C3", "A2", "F2", "G2"] * 2
    tune = ["E5", "G5", "C6", "G5", "A5", "G5", "E5", "C5", "F5", "A5", "C6", "A5", "G5", "F5", "E5", "D5",
            "E5", "G5", "C6", "E6", "D6", "C6", "A5", "G5", "F5", "E5", "D5", "E5", "C5", "D5", "C5", "G4"]
    melody = [(i * 1.0, n, 0.9) for i, n in enumerate(tune)]
    bass = []
    chords = []
    drums = []
    for bar in range(8):
        b0 = bar * 4
        bass += [(b0, roots[bar], 1), (b0 + 1.5, roots[bar], 0.5), (b0 + 2, roots[bar], 1), (b0 + 3, roots[bar], 0.5)]
        chords.append((b0, prog[bar], 4))
        drums += [(b0, "k"), (b0 + 2, "k"), (b0 + 1, "s"), (b0 + 3, "s")]
        drums += [(b0 + h * 0.5, "h") for h in range(8)]
    loop(path, synth, 116, 8, melody, bass, chords, drums, lead="pluck", tmp=tmp)


def bgm_cat(path, synth, tmp):
    """A sneaky A minor tune while a cat is in the room (and for the prologue)."""
    prog = [["A3", "C4", "E4"], ["F3", "A3", "C4"], ["D3", "F3", "A3"], ["E3", "G#3", "B3"]] * 2
    roots = ["A2", "F2", "D2", "E2"] * 2
    tune = [(0, "A4", 0.5), (0.5, "C5", 0.5), (1, "E5", 1), (2.5, "D5", 0.5), (3, "C5", 1),
            (4, "F4", 0.5), (4.5, "A4", 0.5), (5, "C5", 1), (6.5, "B4", 0.5), (7, "A4", 1),
            (8, "D5", 0.5), (8.5, "F5", 0.5), (9, "A5", 1), (10.5, "G5", 0.5), (11, "F5", 1),
            (12, "E5", 1), (13, "G#4", 1), (14, "B4", 1), (15, "E5", 1)]
    melody = list(tune) + [(b + 16, n, l) for (b, n, l) in tune[:14]] + [(30, "B4", 1), (31, "G#4", 1)]
    bass, chords, drums = [], [], []
    for bar in range(8):
        b0 = bar * 4
        for k in range(4):
            bass.append((b0 + k, roots[bar], 0.45))
            bass.append((b0 + k + 0.5, roots[bar][0] + str(int(roots[bar][-1]) + 1), 0.4))
        chords.append((b0, prog[bar], 4))
        drums += [(b0, "k"), (b0 + 1.5, "k"), (b0 + 2, "s"), (b0 + 3.5, "s")]
        drums += [(b0 + h * 0.5, "h") for h in range(8)]
    loop(path, synth, 132, 8, melody, bass, chords, drums, lead="square", tmp=tmp)


def effect(path, parts, tmp, gain=-2):
    """An effect from sox synth parts [(seconds at, [synth args...], [effects...])]."""
    total = max(at + float(args[0]) for (at, args, _) in parts) + 0.1
    buf = [0.0] * int(total * RATE)
    for i, (at, args, fx) in enumerate(parts):
        p = os.path.join(tmp, "fx%d.wav" % i)
        sox("-n", "-r", RATE, "-c", 1, "-b", 16, p, "synth", *args, *fx)
        place(buf, read_wav(p), int(at * RATE), wrap=False)
    raw = os.path.join(tmp, "fx.wav")
    write_wav(raw, buf)
    quiet = os.path.join(tmp, "fx_gain.wav")
    sox(raw, quiet, "gain", gain)
    encode_mp3(quiet, path, 64)


def write_all(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        synth = Synth(tmp)
        bgm_mouse(os.path.join(out_dir, "bgm_mouse.mp3"), synth, tmp)
        bgm_cat(os.path.join(out_dir, "bgm_cat.mp3"), synth, tmp)
        effect(os.path.join(out_dir, "ok.mp3"), [
            (0.0, ["0.09", "sine", hz("E6")], ["fade", "q", 0.002, 0.09, 0.05]),
            (0.07, ["0.16", "sine", hz("B6")], ["fade", "q", 0.002, 0.16, 0.12]),
        ], tmp)
        effect(os.path.join(out_dir, "ng.mp3"), [
            (0.0, ["0.14", "square", hz("E3")], ["fade", "q", 0.002, 0.14, 0.04, "gain", -8]),
            (0.16, ["0.22", "square", hz("C3")], ["fade", "q", 0.002, 0.22, 0.1, "gain", -8]),
        ], tmp)
        effect(os.path.join(out_dir, "cat_eat.mp3"), [
            (0.0, ["0.12", "brownnoise"], ["fade", "q", 0.001, 0.12, 0.1, "lowpass", 1200]),
            (0.02, ["0.18", "sine", "220:70"], ["fade", "q", 0.001, 0.18, 0.14]),
            (0.22, ["0.1", "brownnoise"], ["fade", "q", 0.001, 0.1, 0.08, "lowpass", 900]),
            (0.24, ["0.14", "sine", "180:60"], ["fade", "q", 0.001, 0.14, 0.1]),
        ], tmp)
        effect(os.path.join(out_dir, "cat_play.mp3"), [
            (0.0, ["0.05", "whitenoise"], ["fade", "q", 0.0005, 0.05, 0.045, "highpass", 2500]),
            (0.01, ["0.35", "sine", "900:300"], ["fade", "q", 0.002, 0.35, 0.3, "tremolo", 18, 60, "gain", -4]),
            (0.18, ["0.05", "whitenoise"], ["fade", "q", 0.0005, 0.05, 0.045, "highpass", 2500]),
        ], tmp)
        effect(os.path.join(out_dir, "gogogo.mp3"), [
            (0.0, ["2.4", "brownnoise"], ["fade", "q", 0.3, 2.4, 0.8, "lowpass", 300, "tremolo", 7, 80]),
            (0.0, ["2.4", "sine", "55:40"], ["fade", "q", 0.3, 2.4, 0.8, "tremolo", 7, 60, "gain", -6]),
        ], tmp)
        voices = {"pimroy_speed1.mp3": (1.0, 620), "pimroy_speed2.mp3": (0.8, 760), "pimroy_speed3.mp3": (0.62, 920)}
        for name, (k, f) in voices.items():
            effect(os.path.join(out_dir, name), [
                (0.0, ["%.3f" % (0.08 * k), "sine", "%d:%d" % (f, f * 1.5)],
                 ["fade", "q", 0.005, "%.3f" % (0.08 * k), 0.02]),
                (0.1 * k, ["%.3f" % (0.26 * k), "sine", "%d:%d" % (f * 1.3, f * 0.8)],
                 ["fade", "q", 0.01, "%.3f" % (0.26 * k), 0.12, "tremolo", 22, 40]),
                (0.1 * k, ["%.3f" % (0.26 * k), "triangle", "%d:%d" % (f * 2.6, f * 1.6)],
                 ["fade", "q", 0.01, "%.3f" % (0.26 * k), 0.12, "gain", -14]),
            ], tmp)
