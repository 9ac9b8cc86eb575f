// Renders the sound track of "Quirn" from the score below: a small
// subtractive synthesiser writing 44.1 kHz stereo 16-bit WAV. The result is
// deterministic (the noise comes from a fixed generator), so every build
// makes the same music.
//
// usage: quirn_synth OUT.wav
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr double BPM = 120.0;
// At 120 BPM a beat is 0.5 s and a bar 2 s, so the 64 bars take 128 s and main's buffer, with
// TAIL, holds frame_at(130) = 5,733,000 frames.
constexpr double BEAT = 60.0 / BPM;  // seconds
constexpr double BAR = 4 * BEAT;
constexpr int BARS = 64;
constexpr double TAIL = 2.0;  // reverb and release after the last bar
constexpr double PI = 3.14159265358979323846;

// Sections, in bars.
constexpr int INTRO_END = 8;
// Section ends are exclusive bar indices: the intro is bars 0–7, part A 8–23 and the break 24–31.
// Every voice tests them as half-open ranges.
constexpr int PART_A_END = 24;
constexpr int BREAK_END = 32;
constexpr int PART_B_END = 44;
constexpr int PART_C_END = 56;  // the flight through the valley
constexpr int PART_D_END = 60;  // the valley on the globe; the outro follows

// Equal-tempered MIDI note to Hz with note 69 at 440 Hz; e.g. note 57 gives 440·2^(-12/12) = 220
// Hz.
double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

struct StereoBufferC {
  std::vector<float> left, right;
  explicit StereoBufferC(size_t frames) : left(frames), right(frames) {}
  // Constant-power pan: at pan 0 each side gets value·√0.5 ≈ 0.707·value, and at pan 1 left gets 0
  // and right gets value, so left² + right² stays value².
  void add(size_t i, double value, double pan) {  // pan -1 .. 1
    // Frames past the end are dropped, so notes that run over the buffer's end need no bound check
    // by the caller.
    if (i >= left.size()) return;
    left[i] += static_cast<float>(value * std::sqrt(0.5 * (1.0 - pan)));
    right[i] += static_cast<float>(value * std::sqrt(0.5 * (1.0 + pan)));
  }
};

// State shared by every noise() call and never reset, so each sample depends on the whole sequence
// of snare and hat calls since start.
uint32_t g_ui32Noise = 0x1234567u;
double noise() {
  g_ui32Noise = g_ui32Noise * 1664525u + 1013904223u;
  // Linear congruential step modulo 2^32 (unsigned wrap does the modulo); the top 24 bits scaled
  // by 2^-23, minus 1, land in [-1, 1).
  return static_cast<double>(g_ui32Noise >> 8) / static_cast<double>(1u << 23) - 1.0;
}

// Oscillators take phase in cycles and use only its fractional part: saw rises from -1 to 1,
// square is 1 for the first half cycle, triangle is -1 at 0 and 1 at 0.5.
double saw(double phase) { return 2.0 * (phase - std::floor(phase)) - 1.0; }
double square(double phase) { return phase - std::floor(phase) < 0.5 ? 1.0 : -1.0; }
double triangle(double phase) { return 1.0 - 4.0 * std::fabs(phase - std::floor(phase) - 0.5); }

// Truncates toward zero; e.g. frame_at(0.2) = 8820 frames.
size_t frame_at(double seconds) { return static_cast<size_t>(seconds * RATE); }

// One-pole low-pass coefficient for a cut-off in Hz.
double lowpass_coefficient(double cutoff) { return 1.0 - std::exp(-2.0 * PI * cutoff / RATE); }

// i - VI - III - VII in A minor, one chord a bar: root notes and triads.
constexpr int CHORD_ROOTS[4] = {45, 41, 48, 43};  // A2, F2, C3, G2
// Triads indexed by bar % 4, like CHORD_ROOTS, so pad, bass and arpeggio follow the same chord
// each bar.
constexpr int CHORDS[4][3] = {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62}};

// Each bar plays three voices, one per chord note, panned -0.6, 0 and 0.6. Each voice averages
// three detuned saws through a one-pole low-pass whose cut-off swings between 400 and 1400 Hz from
// bar to bar. A voice lasts BAR + 0.6 s, so it overlaps the next chord while fading out.
void pad(StereoBufferC& out) {
  for (int bar = 0; bar < BARS; ++bar) {
    const double start = bar * BAR;
    double level = 0.14;
    // Intro fade-in: bar 0 plays at half level, bar 4 at 0.75, full level from bar 8.
    if (bar < INTRO_END) level *= 0.5 + 0.5 * bar / INTRO_END;
    if (bar >= PART_C_END && bar < PART_D_END) level *= 1.5;
    // Outro loses 20 % of the base level per bar: bars 60–63 play at 1.0, 0.8, 0.6 and 0.4 times
    // 0.14.
    if (bar >= PART_D_END) level *= 1.0 - 0.2 * (bar - PART_D_END);
    for (int v = 0; v < 3; ++v) {
      const double hz = midi_hz(CHORDS[bar % 4][v]);
      const double pan = (v - 1) * 0.6;
      // Phases restart every bar; the first copy starts at 0.1·v so the three voices do not begin
      // in step.
      double lp = 0.0, phase[3] = {0.1 * v, 0.37, 0.71};
      const double a = lowpass_coefficient(900.0 + 500.0 * std::sin(bar * 0.7));
      const size_t first = frame_at(start), count = frame_at(BAR + 0.6);
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // 0.35 s linear attack, held until t = BAR, then a 0.6 s linear release over the overlap.
        const double env = std::min(1.0, t / 0.35) * (t > BAR ? std::max(0.0, 1.0 - (t - BAR) / 0.6) : 1.0);
        double s = 0.0;
        for (int d = 0; d < 3; ++d) {
          // d = 0, 1, 2 detunes by -0.4 %, 0 and +0.4 %; e.g. at 220 Hz the copies run at 219.12,
          // 220 and 220.88 Hz, which gives the beating chorus.
          phase[d] += hz * (1.0 + (d - 1) * 0.004) / RATE;
          s += saw(phase[d]);
        }
        // One-pole low-pass: lp moves the fraction a of the way toward the averaged saw each
        // frame.
        lp += a * (s / 3.0 - lp);
        out.add(first + i, lp * env * level, pan);
      }
    }
  }
}

// From the intro's end to PART_D_END, silent in the break. Parts A and B play eight eighths a bar
// on the chord root, with steps 3 and 7 an octave up (step % 4 == 3); from PART_C_END one
// whole-bar note.
void bass(StereoBufferC& out) {
  for (int bar = INTRO_END; bar < PART_D_END; ++bar) {
    if (bar >= PART_A_END && bar < BREAK_END) continue;
    // Over the globe the bass holds one long note a bar.
    const bool held = bar >= PART_C_END;
    for (int step = 0; step < (held ? 1 : 8); ++step) {
      const double note = CHORD_ROOTS[bar % 4] + (step % 4 == 3 ? 12 : 0);
      const double hz = midi_hz(note);
      const size_t first = frame_at(bar * BAR + step * BEAT / 2), count = frame_at(held ? BAR : BEAT / 2);
      double phase = 0.0, lp = 0.0;
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // Exponential decay (6/s for eighths, 1.2/s for held notes) times a 200-frame linear fade
        // at the note's end, so each note stops without a click.
        const double env = std::exp(-t * (held ? 1.2 : 6.0)) * std::min(1.0, (count - i) / 200.0);
        phase += hz / RATE;
        // Filter pluck: the cut-off starts at 2050 Hz and falls toward 250 Hz at rate 18/s, so the
        // coefficient is recomputed each frame.
        lp += lowpass_coefficient(250.0 + 1800.0 * std::exp(-t * 18.0)) * (saw(phase) - lp);
        out.add(first + i, lp * env * 0.22, 0.0);
      }
    }
  }
}

// Sixteenths from bar 4 to bar 61. Level ramps 0.03, 0.06, 0.09 and 0.12 over bars 4–7, then holds
// at 0.11.
void arpeggio(StereoBufferC& out) {
  for (int bar = 4; bar < BARS - 2; ++bar) {
    const double level = bar < INTRO_END ? 0.03 * (bar - 3) : 0.11;
    for (int step = 0; step < 16; ++step) {
      // step % 3 picks the chord note and every other group of three is an octave up; e.g. steps
      // 0–2 play the triad, 3–5 the triad +12, and step 15 gives note 0 of the triad +12.
      const int note = CHORDS[bar % 4][step % 3] + 12 * ((step / 3) % 2);
      const double hz = midi_hz(note);
      const size_t first = frame_at(bar * BAR + step * BEAT / 4), count = frame_at(0.2);
      double phase = 0.0;
      // Pan follows 0.7·sin(0.8·step), so the notes wander within ±0.7 in the same pattern every
      // bar.
      const double pan = std::sin(step * 0.8) * 0.7;
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        phase += hz / RATE;
        // Square plus a triangle an octave up (phase·2); each 0.2 s note decays at rate 22/s.
        out.add(first + i, (0.6 * square(phase) + 0.4 * triangle(phase * 2.0)) * std::exp(-t * 22.0) * level, pan);
      }
    }
  }
}

// Sine whose pitch falls from 130 Hz toward 45 Hz (rate 30/s) while the level decays at 9/s. The
// phase is accumulated, so the falling pitch has no jumps.
void kick(StereoBufferC& out, double at) {
  const size_t first = frame_at(at), count = frame_at(0.35);
  double phase = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / RATE;
    phase += (45.0 + 85.0 * std::exp(-t * 30.0)) / RATE;
    out.add(first + i, std::sin(2.0 * PI * phase) * std::exp(-t * 9.0) * 0.45, 0.0);
  }
}

// A 185 Hz sine body (decay 30/s) mixed half and half with noise (decay 16/s), panned slightly
// right.
void snare(StereoBufferC& out, double at) {
  const size_t first = frame_at(at), count = frame_at(0.25);
  double phase = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / RATE;
    phase += 185.0 / RATE;
    const double body = std::sin(2.0 * PI * phase) * std::exp(-t * 30.0);
    out.add(first + i, (0.5 * body + 0.5 * noise() * std::exp(-t * 16.0)) * 0.25, 0.1);
  }
}

void hat(StereoBufferC& out, double at) {
  const size_t first = frame_at(at), count = frame_at(0.06);
  double previous = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / RATE;
    const double n = noise();
    // Subtracting the previous noise sample is a first-difference filter, which removes low
    // frequencies and leaves the hiss.
    out.add(first + i, (n - previous) * std::exp(-t * 60.0) * 0.08, -0.3);  // high-passed
    previous = n;
  }
}

// From bar 8 to the end, silent in the break. The kick plays every beat, only on beats 0 and 2
// over the globe, and not in the last two bars. The snare plays on beats 1 and 3 from BREAK_END to
// PART_C_END, and off-beat hats play until PART_C_END.
void drums(StereoBufferC& out) {
  for (int bar = INTRO_END; bar < BARS; ++bar) {
    if (bar >= PART_A_END && bar < BREAK_END) continue;
    for (int beat = 0; beat < 4; ++beat) {
      const double at = bar * BAR + beat * BEAT;
      const bool globe = bar >= PART_C_END && bar < PART_D_END;
      if (bar < BARS - 2 && (!globe || beat % 2 == 0)) kick(out, at);
      if (bar >= BREAK_END && bar < PART_C_END && (beat == 1 || beat == 3)) snare(out, at);
      if (bar < PART_C_END) hat(out, at + BEAT / 2);
      // The flight runs on sixteenths.
      if (bar >= PART_B_END && bar < PART_C_END) {
        hat(out, at + BEAT / 4);
        hat(out, at + 3 * BEAT / 4);
      }
    }
  }
}

// The melody, two bars a phrase, in eighths; 0 is a rest.
constexpr int MELODY[2][16] = {
    {69, 0, 72, 71, 69, 0, 67, 0, 65, 0, 64, 65, 67, 0, 0, 0},
    {64, 0, 67, 69, 72, 0, 71, 0, 67, 0, 69, 71, 69, 0, 0, 0},
};
// The flight's answer, higher and wider.
constexpr int FLIGHT_MELODY[2][16] = {
    {76, 0, 0, 74, 72, 0, 69, 0, 72, 0, 74, 0, 76, 0, 79, 0},
    {77, 0, 0, 76, 74, 0, 72, 0, 71, 0, 72, 74, 72, 0, 0, 0},
};

void lead(StereoBufferC& out) {
  // Two-bar phrases from PART_A_END to PART_C_END; (bar / 2) % 2 alternates the two phrases of
  // MELODY, or of FLIGHT_MELODY from PART_B_END on.
  for (int bar = PART_A_END; bar < PART_C_END; bar += 2) {
    const bool flight = bar >= PART_B_END;
    const int* phrase = flight ? FLIGHT_MELODY[(bar / 2) % 2] : MELODY[(bar / 2) % 2];
    for (int step = 0; step < 16; ++step) {
      if (phrase[step] == 0) continue;
      // A note absorbs the rests after it, up to 3 eighths, stopping at the next note or the
      // phrase end; e.g. step 12 of MELODY[0] is followed by three rests, so its length is 3.
      int length = 1;
      while (step + length < 16 && phrase[step + length] == 0 && length < 3) ++length;
      // Played an octave above the written note.
      const double hz = midi_hz(phrase[step] + 12);
      // The extra 0.1 s lets each note ring past its slot into the next.
      const size_t first = frame_at(bar * BAR + step * BEAT / 2), count = frame_at(length * BEAT / 2 + 0.1);
      double phase = 0.0;
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // 5.5 Hz vibrato of ±0.6 % in pitch, faded in over the first 0.25 s.
        const double vibrato = 1.0 + 0.006 * std::sin(2.0 * PI * 5.5 * t) * std::min(1.0, t * 4.0);
        phase += hz * vibrato / RATE;
        // 20 ms attack, slow decay at 1.5/s, and an 800-frame fade at the end so notes stop
        // without a click.
        const double env = std::min(1.0, t / 0.02) * std::exp(-t * 1.5) * std::min(1.0, (count - i) / 800.0);
        const double voice = flight ? 0.45 * triangle(phase) + 0.55 * saw(phase) : 0.7 * triangle(phase) + 0.3 * saw(phase);
        out.add(first + i, voice * env * 0.12, flight ? -0.2 : 0.2);
      }
    }
  }
}

// A few feedback delays: enough space to glue the parts together.
void reverb(StereoBufferC& out) {
  // Four comb filters with delays of 29.7 to 43.7 ms; e.g. frame_at(0.0297) = 1309 frames.
  const size_t delays[4] = {frame_at(0.0297), frame_at(0.0371), frame_at(0.0411), frame_at(0.0437)};
  std::vector<float> wet_left(out.left.size()), wet_right(out.right.size());
  // Even-numbered combs go to the left wet buffer and odd ones to the right, which widens the
  // image.
  for (int d = 0; d < 4; ++d) {
    std::vector<float> line(delays[d], 0.0f);
    size_t pos = 0;
    for (size_t i = 0; i < out.left.size(); ++i) {
      // Each comb is fed the mono sum of the dry signal only, so no comb's output feeds another;
      // feedback 0.78 makes each echo fade.
      const float in = 0.5f * (out.left[i] + out.right[i]);
      const float delayed = line[pos];
      line[pos] = in + delayed * 0.78f;
      pos = (pos + 1) % line.size();
      (d % 2 ? wet_right : wet_left)[i] += delayed * 0.12f;
    }
  }
  // Wet is added only after all combs have run, because the combs read out.left and out.right;
  // adding it earlier would feed reverb into the later combs.
  for (size_t i = 0; i < out.left.size(); ++i) {
    out.left[i] += wet_left[i];
    out.right[i] += wet_right[i];
  }
}

void put_u32(FILE* f, uint32_t v) {
  // Little-endian byte order, as WAV requires, whatever the host's order.
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
void put_u16(FILE* f, uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

bool write_wav(const char* path, const StereoBufferC& out) {
  // Starting at 1e-6 keeps the gain finite on a silent buffer.
  float peak = 1e-6f;
  for (size_t i = 0; i < out.left.size(); ++i) peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
  // The loudest sample of either channel maps to 0.89·32767 ≈ 29163.
  const float gain = 0.89f / peak;  // about -1 dBFS
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  // frames·4 below is the data size in bytes (2 channels × 2 bytes); e.g. 5,733,000 frames give
  // 22,932,000 bytes.
  const uint32_t frames = static_cast<uint32_t>(out.left.size());
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size counts everything after this field: 36 header bytes plus the data.
  put_u32(f, 36 + frames * 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  // fmt chunk: 16 bytes, PCM (1), 2 channels, the rate, byte rate RATE·4, block align 4, 16 bits
  // per sample.
  put_u32(f, 16);
  put_u16(f, 1);
  put_u16(f, 2);
  put_u32(f, RATE);
  put_u32(f, RATE * 4);
  put_u16(f, 4);
  put_u16(f, 16);
  std::fwrite("data", 1, 4, f);
  put_u32(f, frames * 4);
  for (size_t i = 0; i < frames; ++i) {
    // The signed sample is written through its uint16 bit pattern; the gain keeps values within
    // ±29163, so no sample clips.
    put_u16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(out.left[i] * gain * 32767.0f))));
    put_u16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(out.right[i] * gain * 32767.0f))));
  }
  // fclose can fail on buffered writes, so its result decides success.
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quirn_synth OUT.wav\n");
    return 2;
  }
  StereoBufferC out(frame_at(BARS * BAR + TAIL));
  pad(out);
  bass(out);
  arpeggio(out);
  drums(out);
  lead(out);
  // Reverb runs after every voice, as it reads the finished mix.
  reverb(out);
  if (!write_wav(argv[1], out)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
