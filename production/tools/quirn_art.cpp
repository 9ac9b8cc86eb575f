// Draws the pictures of "Quirn": procedural, deterministic, no input files.
//
// usage: quirn_art OUT_DIR
//   sky.png      512 x 256  night sky with a nebula and stars
//   planet.png   512 x 256  surface map wrapped around the sphere
//   tile.png     256 x 256  seamless interference pattern for the plasma
//   title.png    512 x 128  the word QUIRN, white on transparent
//   glow.png     128 x 128  a soft round light for trails
//   frame.png    256 x 256  a square picture with a bright rim, for borders
//   ground.png   256 x 256  seamless grass and rock for the valley of the scene
//   spark.png     64 x  64  a bright round spark on black, for the scene's sprites
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame_output/png_writer.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct ColorC {
  double r, g, b;
};
// Linear blend per channel: t = 0 gives a, t = 1 gives b, and t = 0.25 between 0.2 and 0.6 gives
// 0.3; t outside 0..1 extrapolates.
ColorC mix(const ColorC& a, const ColorC& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Clamps to 0..1, then rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, and negative or
// above-1 values saturate to 0 or 255.
uint8_t byte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// Value noise on an integer lattice that wraps every `period` cells, so the
// pictures tile seamlessly where they must.
double lattice(int x, int y, int period, uint32_t seed) {
  // Wraps negative cells too: in C++ -1 % 8 is -1, plus 8 gives 7, and 7 % 8 stays 7.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  // Unsigned arithmetic wraps modulo 2^32, so these products overflow in a defined way; a
  // different seed gives an unrelated field.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Keeps the low 16 bits, so every result lies in 0..1 in 65536 steps.
  return static_cast<double>((h ^ (h >> 16)) & 0xffff) / 65535.0;
}
double smooth_noise(double x, double y, int period, uint32_t seed) {
  // floor rather than truncation, so negative coordinates fall into the cell below.
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  const double fx = x - xi, fy = y - yi;
  // Weights 3t^2 - 2t^3 have zero slope at the corners, which hides the lattice's grid lines.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = lattice(xi, yi, period, seed), b = lattice(xi + 1, yi, period, seed);
  const double c = lattice(xi, yi + 1, period, seed), d = lattice(xi + 1, yi + 1, period, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
// Fractal sum over `octaves`, each octave twice the frequency and period.
double fbm(double x, double y, int period, int octaves, uint32_t seed) {
  // Dividing by the summed amplitudes keeps the result in lattice's 0..1 range for any octave
  // count.
  double sum = 0, amplitude = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // seed + o gives each octave its own field.
    sum += amplitude * smooth_noise(x, y, period, seed + o);
    norm += amplitude;
    x *= 2;
    y *= 2;
    // Period doubles with the coordinates, so every octave wraps at the same pixel distance: x /
    // 32 with period 8 wraps every 256 pixels.
    period *= 2;
    amplitude *= 0.5;
  }
  return sum / norm;
}

// Rows of interleaved bytes, 3 channels for RGB or 4 for RGBA; set writes alpha only when there
// are 4, and callers keep x and y inside the picture.
struct PictureC {
  int width, height, channels;
  std::vector<uint8_t> pixels;
  PictureC(int w, int h, int c) : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * h * c) {}
  void set(int x, int y, const ColorC& color, double alpha = 1.0) {
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
    p[0] = byte(color.r);
    p[1] = byte(color.g);
    p[2] = byte(color.b);
    if (channels == 4) p[3] = byte(alpha);
  }
};

PictureC sky() {
  PictureC pic(512, 256, 3);
  const ColorC top{0.01, 0.01, 0.06}, horizon{0.10, 0.04, 0.18};
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      const double v = static_cast<double>(y) / pic.height;
      ColorC c = mix(top, horizon, v * v);
      // x / 64 with period 8 wraps at 512 pixels, the width, so the sky joins at its left and
      // right edges.
      const double n = fbm(x / 64.0, y / 64.0, 8, 5, 11);
      // No nebula below noise 0.45; full strength near 0.9, since 0.45 * 2.2 is about 1.
      const double cloud = std::max(0.0, n - 0.45) * 2.2;
      c = mix(c, mix(ColorC{0.5, 0.15, 0.55}, ColorC{0.1, 0.45, 0.7}, fbm(x / 40.0, y / 40.0, 13, 3, 5)), cloud);
      // With a huge period the lattice is per-pixel noise: pixels above 0.9975, about one in 400,
      // become stars of strength 0.6 to 1.0 from a second seed.
      if (lattice(x, y, 1 << 20, 99) > 0.9975) c = mix(c, ColorC{1, 1, 0.95}, 0.6 + 0.4 * lattice(x, y, 1 << 20, 7));
      pic.set(x, y, c);
    }
  }
  return pic;
}

PictureC planet() {
  PictureC pic(512, 256, 3);
  for (int y = 0; y < pic.height; ++y) {
    // 0 on the middle row, 1 on the top and bottom rows.
    const double latitude = std::fabs(y - pic.height / 2.0) / (pic.height / 2.0);
    for (int x = 0; x < pic.width; ++x) {
      // Wraps every 512 pixels, the width, so the map closes around the sphere.
      const double h = fbm(x / 64.0, y / 64.0, 8, 6, 21);
      ColorC c;
      // Below 0.48 sea deepening to shallows, 0.48 to 0.5 beach, above that land turning from
      // green to brown by 0.75.
      if (h < 0.48) {
        c = mix(ColorC{0.02, 0.08, 0.25}, ColorC{0.05, 0.3, 0.5}, h / 0.48);
      } else if (h < 0.5) {
        c = ColorC{0.75, 0.7, 0.45};
      } else {
        c = mix(ColorC{0.2, 0.45, 0.15}, ColorC{0.45, 0.3, 0.2}, std::min(1.0, (h - 0.5) * 4.0));
      }
      // Ice starts at latitude 0.78 and is full about 0.125 further on; high land ices sooner: h =
      // 0.6 already gives 0.2 at 0.78.
      const double ice = std::clamp((latitude - 0.78) * 8.0 + (h - 0.5) * 2.0, 0.0, 1.0);
      pic.set(x, y, mix(c, ColorC{0.92, 0.95, 1.0}, ice));
    }
  }
  return pic;
}

PictureC tile() {
  PictureC pic(256, 256, 3);
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      // u and v each run one full turn across the picture and every term has whole-number
      // frequencies, so the pattern repeats exactly at the edges.
      const double u = 2 * PI * x / pic.width, v = 2 * PI * y / pic.height;
      const double s = std::sin(u * 2 + std::sin(v)) + std::sin(v * 3 - u) + std::cos(u + v * 2);
      // Three terms each in -1..1, so t stays in 0..1.
      const double t = 0.5 + s / 6.0;
      // Channels are 2.1 radians apart, about a third of a turn, giving a cycling rainbow palette.
      pic.set(x, y, {0.5 + 0.5 * std::sin(2 * PI * t), 0.5 + 0.5 * std::sin(2 * PI * t + 2.1),
                     0.5 + 0.5 * std::sin(2 * PI * t + 4.2)});
    }
  }
  return pic;
}

// Five letters on a 5 x 7 grid, one string per row, '#' set.
constexpr const char* GLYPHS[5][7] = {
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},  // Q
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"},  // I
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"},  // N
};

PictureC title() {
  PictureC pic(512, 128, 4);
  constexpr int CELL = 12, GAP = 24;
  // 5 letters * 5 cells * 12 + 4 gaps * 24 = 396 pixels, so left = (512 - 396) / 2 = 58 and top =
  // (128 - 84) / 2 = 22.
  const int word_width = 5 * 5 * CELL + 4 * GAP;
  const int left = (pic.width - word_width) / 2, top = (pic.height - 7 * CELL) / 2;
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      // Coverage of rounded cells, sampled 4 x 4 per pixel for soft edges.
      double coverage = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4 - left, py = y + (sy + 0.5) / 4 - top;
          // Letters repeat every 84 pixels; floor makes samples left of the word negative, so they
          // are skipped.
          const int letter = static_cast<int>(std::floor(px / (5 * CELL + GAP)));
          if (letter < 0 || letter > 4 || py < 0) continue;
          const double lx = px - letter * (5 * CELL + GAP);
          // In the gap after a letter, lx is 60 to 84 and col is 5 or 6, which the next test
          // rejects; below the word row passes 6.
          const int col = static_cast<int>(lx / CELL), row = static_cast<int>(py / CELL);
          if (col > 4 || row > 6 || GLYPHS[letter][row][col] != '#') continue;
          const double cx = std::fmod(lx, CELL) - CELL / 2.0, cy = std::fmod(py, CELL) - CELL / 2.0;
          // The larger of the two offsets tests a square 0.92 of a cell wide, leaving thin seams
          // between cells.
          if (std::max(std::fabs(cx), std::fabs(cy)) < CELL * 0.46) coverage += 1.0 / 16;
        }
      }
      // Red and green run from 1.0 on the word's top row to 0.85 on its bottom; values outside
      // that clamp in byte, and coverage is zero there anyway.
      const double shade = 0.85 + 0.15 * (1.0 - static_cast<double>(y - top) / (7 * CELL));
      pic.set(x, y, {shade, shade, 1.0}, coverage);
    }
  }
  return pic;
}

PictureC glow() {
  PictureC pic(128, 128, 4);
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      const double dx = (x + 0.5) / 64.0 - 1.0, dy = (y + 0.5) / 64.0 - 1.0;
      const double d = std::sqrt(dx * dx + dy * dy);
      // 1 at the centre, 0 from the inscribed circle outwards; the exponent 2.2 gives about 0.22
      // at half the radius.
      const double a = std::pow(std::max(0.0, 1.0 - d), 2.2);
      pic.set(x, y, mix(ColorC{1.0, 0.6, 0.2}, ColorC{1.0, 1.0, 0.9}, a), a);
    }
  }
  return pic;
}

PictureC frame() {
  PictureC pic(256, 256, 3);
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      // Distance to the nearest border, so the white rim is 6 pixels wide on every side.
      const int edge = std::min({x, y, pic.width - 1 - x, pic.height - 1 - y});
      const double rim = edge < 6 ? 1.0 : 0.0;
      const double n = fbm(x / 32.0, y / 32.0, 8, 4, 3);
      const ColorC inside = mix(ColorC{0.1, 0.2, 0.45}, ColorC{0.9, 0.4, 0.3}, n);
      pic.set(x, y, mix(inside, ColorC{1, 1, 1}, rim));
    }
  }
  return pic;
}

PictureC ground() {
  PictureC pic(256, 256, 3);
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      // Both noises wrap at 256 pixels, 32 * 8 and 8 * 32, matching the tile.
      const double n = fbm(x / 32.0, y / 32.0, 8, 5, 41);
      const double fine = fbm(x / 8.0, y / 8.0, 32, 2, 43);
      // Patches of grass between rock, with light streaks along the strata.
      const ColorC rock = mix(ColorC{0.42, 0.36, 0.3}, ColorC{0.62, 0.56, 0.48}, fine);
      const ColorC grass = mix(ColorC{0.16, 0.34, 0.12}, ColorC{0.36, 0.5, 0.2}, fine);
      // Rock below noise 0.45, full grass from about 0.62.
      ColorC c = mix(rock, grass, std::clamp((n - 0.45) * 6.0, 0.0, 1.0));
      // y / 32 gives 8 whole stripes over 256 rows, so the strata still tile vertically; 0.4 * n
      // bends them.
      const double strata = 0.5 + 0.5 * std::sin(2 * PI * (y / 32.0 + 0.4 * n));
      pic.set(x, y, mix(c, ColorC{0.8, 0.75, 0.65}, 0.18 * strata * strata));
    }
  }
  return pic;
}

PictureC spark() {
  PictureC pic(64, 64, 3);
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      const double dx = (x + 0.5) / 32.0 - 1.0, dy = (y + 0.5) / 32.0 - 1.0;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double core = std::pow(std::max(0.0, 1.0 - d), 1.6);
      // Nonzero only within 1/6 of an axis through the centre, giving a cross of rays that fades
      // with distance.
      const double rays = std::max(0.0, 1.0 - 6.0 * std::min(std::fabs(dx), std::fabs(dy))) * std::max(0.0, 1.0 - d);
      const double a = std::min(1.0, core + 0.6 * rays);
      // No alpha channel: the spark is blended onto black by a.
      pic.set(x, y, mix(ColorC{0, 0, 0}, mix(ColorC{1.0, 0.55, 0.2}, ColorC{1.0, 1.0, 0.95}, core), a));
    }
  }
  return pic;
}

}  // namespace

// Exit code 2 for wrong usage, 1 at the first picture that fails to write, after which the rest
// are skipped.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quirn_art OUT_DIR\n");
    return 2;
  }
  // The slash is always appended, so OUT_DIR works without one.
  const std::string dir = std::string(argv[1]) + "/";
  const struct {
    const char* name;
    PictureC (*draw)();
  } pictures[] = {{"sky.png", sky},     {"planet.png", planet}, {"tile.png", tile},
                  {"title.png", title}, {"glow.png", glow},     {"frame.png", frame},
                  {"ground.png", ground}, {"spark.png", spark}};
  for (const auto& p : pictures) {
    const PictureC pic = p.draw();
    if (!write_png(dir + p.name, pic.width, pic.height, pic.channels, pic.pixels)) {
      std::fprintf(stderr, "quirn_art: cannot write %s%s\n", dir.c_str(), p.name);
      return 1;
    }
  }
  return 0;
}
