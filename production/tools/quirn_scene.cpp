// Writes the 3-D scene of "Quirn" as scene text: a valley landscape with a
// sea, a tower with a turning ring of lamps and a fountain of sparks, a sky
// of points, two lights and a camera flying down the valley. Deterministic:
// every build writes the same bytes.
//
// usage: quirn_scene OUT.asx
//   The textures it names (ground.png, spark.png) are drawn by quirn_art
//   into the same folder.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// Scene timing: 30 frames a second, 160 ticks a frame, 32 seconds.
constexpr int FRAME_SPEED = 30;
constexpr int TICKS_PER_FRAME = 160;
constexpr int LAST_FRAME = 960;

// The landscape: a square of GRID x GRID cells, two faces each.
constexpr int GRID = 64;
constexpr double EXTENT = 3200.0;  // half the side
constexpr int SEA_X = 16, SEA_Y = 40;
constexpr double SEA_LEVEL = 12.0;

// The valley's middle line, which the camera follows.
double valley_x(double y) { return 520.0 * std::sin(y / 950.0) + 160.0 * std::sin(y / 420.0 + 1.0); }

double lattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<double>((h ^ (h >> 16)) & 0xffff) / 65535.0;
}
double smooth_noise(double x, double y, uint32_t seed) {
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  const double fx = x - xi, fy = y - yi;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = lattice(xi, yi, seed), b = lattice(xi + 1, yi, seed);
  const double c = lattice(xi, yi + 1, seed), d = lattice(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
double fbm(double x, double y, int octaves, uint32_t seed) {
  double sum = 0, amplitude = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * smooth_noise(x, y, seed + o);
    norm += amplitude;
    x *= 2;
    y *= 2;
    amplitude *= 0.5;
  }
  return sum / norm;
}
double smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Floor of the valley just under the sea, walls rising to ridges.
double height(double x, double y) {
  const double d = std::fabs(x - valley_x(y));
  const double wall = smoothstep(420.0, 1700.0, d);
  return -30.0 + 900.0 * wall * (0.6 + 0.6 * fbm(x / 900.0, y / 900.0, 3, 5)) + 90.0 * fbm(x / 300.0, y / 300.0, 4, 9);
}

// The tower stands on the valley floor, beside the camera's way.
constexpr double TOWER_Y = 350.0;
// The frame from which the production shows the scene in line views only
// (its Mode key at 8 s, 30 frames a second).
constexpr int LINE_VIEWS = 240;
double tower_x() { return valley_x(TOWER_Y) + 260.0; }

struct V3 {
  double x, y, z;
};

// Scene text with the indentation of its blocks.
class TextC {
 public:
  explicit TextC(FILE* f) : m_pFile(f) {}
  void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    for (int i = 0; i < m_i32Depth; ++i) std::fputc('\t', m_pFile);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_pFile, format, args);
    va_end(args);
    std::fputc('\n', m_pFile);
  }
  void open(const char* keyword) {
    line("%s {", keyword);
    ++m_i32Depth;
  }
  void close() {
    --m_i32Depth;
    line("}");
  }

 private:
  FILE* m_pFile;
  int m_i32Depth = 0;
};

struct MeshC {
  std::vector<V3> vertices;
  struct Face {
    int a, b, c, smoothing;
  };
  std::vector<Face> faces;
  std::vector<std::pair<double, double>> uvs;  // one per vertex when present
};

void write_mesh(TextC& t, const MeshC& m) {
  t.open("*MESH");
  t.line("*MESH_NUMVERTEX %zu", m.vertices.size());
  t.line("*MESH_NUMFACES %zu", m.faces.size());
  t.open("*MESH_VERTEX_LIST");
  for (size_t i = 0; i < m.vertices.size(); ++i)
    t.line("*MESH_VERTEX %zu\t%.3f\t%.3f\t%.3f", i, m.vertices[i].x, m.vertices[i].y, m.vertices[i].z);
  t.close();
  t.open("*MESH_FACE_LIST");
  for (size_t i = 0; i < m.faces.size(); ++i) {
    const MeshC::Face& f = m.faces[i];
    t.line("*MESH_FACE %zu:\tA: %d B: %d C: %d SG: %d", i, f.a, f.b, f.c, f.smoothing);
  }
  t.close();
  if (!m.uvs.empty()) {
    t.line("*MESH_NUMTVERTEX %zu", m.uvs.size());
    t.open("*MESH_TVERTLIST");
    for (size_t i = 0; i < m.uvs.size(); ++i)
      t.line("*MESH_TVERT %zu\t%.4f\t%.4f\t0.0000", i, m.uvs[i].first, m.uvs[i].second);
    t.close();
    if (!m.faces.empty()) {
      t.line("*MESH_NUMTVFACES %zu", m.faces.size());
      t.open("*MESH_TFACELIST");
      for (size_t i = 0; i < m.faces.size(); ++i)
        t.line("*MESH_TFACE %zu\t%d\t%d\t%d", i, m.faces[i].a, m.faces[i].b, m.faces[i].c);
      t.close();
    }
  }
  t.close();
}

// Landscape faces on walls steeper than this belong to smoothing group 2,
// the rest to group 1: the foot of every wall keeps a crease.
MeshC landscape() {
  MeshC m;
  for (int j = 0; j <= GRID; ++j) {
    for (int i = 0; i <= GRID; ++i) {
      const double x = -EXTENT + 2 * EXTENT * i / GRID, y = -EXTENT + 2 * EXTENT * j / GRID;
      m.vertices.push_back({x, y, height(x, y)});
      m.uvs.push_back({x / 640.0, y / 640.0});
    }
  }
  auto at = [](int i, int j) { return j * (GRID + 1) + i; };
  for (int j = 0; j < GRID; ++j) {
    for (int i = 0; i < GRID; ++i) {
      const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      for (const auto& tri : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}}) {
        const V3 &p = m.vertices[tri[0]], &q = m.vertices[tri[1]], &r = m.vertices[tri[2]];
        const double rise = std::max({p.z, q.z, r.z}) - std::min({p.z, q.z, r.z});
        m.faces.push_back({tri[0], tri[1], tri[2], rise > 0.9 * (2 * EXTENT / GRID) ? 2 : 1});
      }
    }
  }
  return m;
}

// A flat sheet over the valley; the warp moves it.
MeshC sea() {
  MeshC m;
  const double half_x = 1500.0;
  for (int j = 0; j <= SEA_Y; ++j) {
    for (int i = 0; i <= SEA_X; ++i) {
      m.vertices.push_back({-half_x + 2 * half_x * i / SEA_X, -EXTENT + 2 * EXTENT * j / SEA_Y, 0.0});
    }
  }
  for (int j = 0; j < SEA_Y; ++j) {
    for (int i = 0; i < SEA_X; ++i) {
      const int a = j * (SEA_X + 1) + i, b = a + 1, c = a + SEA_X + 2, d = a + SEA_X + 1;
      m.faces.push_back({a, b, c, 1});
      m.faces.push_back({a, c, d, 1});
    }
  }
  return m;
}

// An eight-sided column, narrowing upwards; flat sides, so a group a side.
MeshC column() {
  MeshC m;
  constexpr int SIDES = 8;
  for (int k = 0; k < 2; ++k) {
    const double r = k == 0 ? 60.0 : 34.0, z = k == 0 ? -40.0 : 420.0;
    for (int s = 0; s < SIDES; ++s)
      m.vertices.push_back({r * std::cos(2 * PI * s / SIDES), r * std::sin(2 * PI * s / SIDES), z});
  }
  m.vertices.push_back({0, 0, 420.0});
  for (int s = 0; s < SIDES; ++s) {
    const int a = s, b = (s + 1) % SIDES, c = b + SIDES, d = a + SIDES;
    m.faces.push_back({a, b, c, 1 << (s % 4)});
    m.faces.push_back({a, c, d, 1 << (s % 4)});
    m.faces.push_back({d, c, 2 * SIDES, 16});
  }
  return m;
}

// A ring of round section around the z axis, smooth all over.
MeshC ring(double radius, double tube) {
  MeshC m;
  constexpr int AROUND = 32, SECTION = 8;
  for (int a = 0; a < AROUND; ++a) {
    const double u = 2 * PI * a / AROUND;
    for (int s = 0; s < SECTION; ++s) {
      const double v = 2 * PI * s / SECTION;
      const double r = radius + tube * std::cos(v);
      m.vertices.push_back({r * std::cos(u), r * std::sin(u), tube * std::sin(v)});
    }
  }
  for (int a = 0; a < AROUND; ++a) {
    for (int s = 0; s < SECTION; ++s) {
      const int p = a * SECTION + s, q = ((a + 1) % AROUND) * SECTION + s;
      const int p1 = a * SECTION + (s + 1) % SECTION, q1 = ((a + 1) % AROUND) * SECTION + (s + 1) % SECTION;
      m.faces.push_back({p, q, q1, 1});
      m.faces.push_back({p, q1, p1, 1});
    }
  }
  return m;
}

// Points only: where the lamps' sprites sit.
MeshC lamp_points(double radius, int count) {
  MeshC m;
  for (int i = 0; i < count; ++i) {
    const double u = 2 * PI * (i + 0.5) / count;
    m.vertices.push_back({radius * std::cos(u), radius * std::sin(u), 0.0});
  }
  m.uvs.push_back({0.5, 0.5});
  return m;
}

void node_tm(TextC& t, const char* name, const V3& p, const V3& axis = {0, 0, 1}, double angle = 0.0) {
  t.open("*NODE_TM");
  t.line("*NODE_NAME \"%s\"", name);
  t.line("*TM_POS %.3f %.3f %.3f", p.x, p.y, p.z);
  t.line("*TM_ROTAXIS %.4f %.4f %.4f", axis.x, axis.y, axis.z);
  t.line("*TM_ROTANGLE %.4f", angle);
  t.line("*TM_SCALE 1.0000 1.0000 1.0000");
  t.line("*TM_SCALEAXIS 0.0000 0.0000 1.0000");
  t.line("*TM_SCALEAXISANG 0.0000");
  t.line("*TM_FLIP 1.0000");
  t.close();
}

// Custom attributes, one line of values each; keys are (frame, value).
struct KeyC {
  int frame;
  double v[3];
};
void attribute(TextC& t, const char* name, const char* type, double value) {
  t.open((std::string("*CA_NAME \"") + name + "\"").c_str());
  t.line("*CA_TYPE \"%s\"", type);
  t.line("*CA_VALUE %.4f", value);
  t.close();
}
void keyed_attribute(TextC& t, const char* name, const char* type, double value, const std::vector<KeyC>& keys) {
  t.open((std::string("*CA_NAME \"") + name + "\"").c_str());
  t.line("*CA_TYPE \"%s\"", type);
  t.line("*CA_VALUE %.4f", value);
  t.open("*CONTROL_FLOAT_TCB");
  for (const KeyC& k : keys) t.line("*CONTROL_TCB_FLOAT_KEY %d %.4f 0 0 0 0 0", k.frame * TICKS_PER_FRAME, k.v[0]);
  t.close();
  t.close();
}
void float_attribute(TextC& t, const char* name, double value, const std::vector<KeyC>& keys) {
  keyed_attribute(t, name, "TYPE_FLOAT", value, keys);
}
void color_attribute(TextC& t, const char* name, const V3& value, const std::vector<KeyC>& keys) {
  t.open((std::string("*CA_NAME \"") + name + "\"").c_str());
  t.line("*CA_TYPE \"TYPE_COLOR\"");
  t.line("*CA_COLOR_VALUE %.4f %.4f %.4f", value.x, value.y, value.z);
  if (!keys.empty()) {
    t.open("*CONTROL_COLOR_LINEAR");
    for (const KeyC& k : keys)
      t.line("*CONTROL_COLOR_KEY %d %.4f %.4f %.4f", k.frame * TICKS_PER_FRAME, k.v[0], k.v[1], k.v[2]);
    t.close();
  }
  t.close();
}

void material(TextC& t, int index, const char* name, const V3& diffuse, double shine, const char* bitmap) {
  t.open((std::string("*MATERIAL ") + std::to_string(index)).c_str());
  t.line("*MATERIAL_NAME \"%s\"", name);
  t.line("*MATERIAL_SHINE %.4f", shine);
  t.line("*MATERIAL_SHINESTRENGTH %.4f", shine > 0 ? 0.6 : 0.0);
  for (const char* control : {"*CONTROL_MAT_AMBIENT", "*CONTROL_MAT_DIFFUSE"}) {
    t.open(control);
    t.line("*CONTROL_TCB_POINT3_KEY 0 %.4f %.4f %.4f 0 0 0 0 0", diffuse.x, diffuse.y, diffuse.z);
    t.close();
  }
  if (bitmap) {
    t.open("*MAP_DIFFUSE");
    t.line("*BITMAP \"%s\"", bitmap);
    t.close();
  }
  t.close();
}

void write_scene(TextC& t) {
  t.line("*3DSMAX_ASCIIEXPORT 200");
  t.line("*COMMENT \"Quirn: the valley\"");
  t.open("*SCENE");
  t.line("*SCENE_FILENAME \"valley\"");
  t.line("*SCENE_FIRSTFRAME 0");
  t.line("*SCENE_LASTFRAME %d", LAST_FRAME);
  t.line("*SCENE_FRAMESPEED %d", FRAME_SPEED);
  t.line("*SCENE_TICKSPERFRAME %d", TICKS_PER_FRAME);
  t.close();

  enum { GROUND, WATER, STONE, BRASS, GLOW };
  t.open("*MATERIAL_LIST");
  t.line("*MATERIAL_COUNT 5");
  material(t, GROUND, "Ground", {0.95, 0.9, 0.85}, 0.0, "ground.png");
  material(t, WATER, "Water", {0.15, 0.35, 0.6}, 0.5, nullptr);
  material(t, STONE, "Stone", {0.7, 0.62, 0.55}, 0.0, nullptr);
  material(t, BRASS, "Brass", {0.95, 0.7, 0.3}, 0.7, nullptr);
  material(t, GLOW, "Glow", {1.0, 1.0, 1.0}, 0.0, "spark.png");
  t.close();

  auto object = [&](const char* name, const char* parent, const V3& at, int mat, double wire) {
    t.line("*NODE_NAME \"%s\"", name);
    if (parent) t.line("*NODE_PARENT \"%s\"", parent);
    const char* arrow = std::strstr(name, "->");
    node_tm(t, arrow ? arrow + 2 : name, at);
    t.line("*MATERIAL_REF %d", mat);
    t.line("*WIREFRAME_COLOR %.4f %.4f %.4f", wire, wire, wire * 1.5);
  };

  t.open("*GEOMOBJECT");
  object("Valley", nullptr, {0, 0, 0}, GROUND, 0.05);
  write_mesh(t, landscape());
  t.close();

  t.open("*GEOMOBJECT");
  object("Warp->Sea", nullptr, {0, 0, SEA_LEVEL}, WATER, 0.02);
  write_mesh(t, sea());
  t.open("*CUSTOM_ATTRIBUTES");
  attribute(t, "_function", "TYPE_INT", 2);
  attribute(t, "_speed", "TYPE_FLOAT", 1.5);
  float_attribute(t, "_param01", 4.0, {{0, {4}}, {240, {14}}, {600, {22}}, {960, {6}}});
  attribute(t, "_param02", "TYPE_FLOAT", 520.0);
  t.close();
  t.close();

  // The tower: a helper carrying the column, the turning ring with its
  // lamps, and the fountain of sparks from its top.
  const V3 tower{tower_x(), TOWER_Y, height(tower_x(), TOWER_Y)};
  t.open("*HELPEROBJECT");
  t.line("*NODE_NAME \"Tower\"");
  t.line("*HELPER_CLASS \"Dummy\"");
  node_tm(t, "Tower", tower);
  t.close();

  t.open("*GEOMOBJECT");
  object("Column", "Tower", {0, 0, 0}, STONE, 0.0);
  write_mesh(t, column());
  t.close();

  t.open("*GEOMOBJECT");
  object("Ring", "Tower", {0, 0, 300}, BRASS, 0.0);
  write_mesh(t, ring(150.0, 14.0));
  t.open("*TM_ANIMATION");
  t.line("*NODE_NAME \"Ring\"");
  t.open("*CONTROL_ROT_TCB");
  // Each key turns a further step about a tilted axis.
  for (int k = 0; k <= 16; ++k)
    t.line("*CONTROL_TCB_ROT_KEY %d 0.2588 0.0000 0.9659 %.4f 0 0 0 0 0", k * 60 * TICKS_PER_FRAME, k == 0 ? 0.0 : 1.2);
  t.close();
  t.close();
  t.close();

  t.open("*GEOMOBJECT");
  object("Billboard->Lamps", "Ring", {0, 0, 0}, GLOW, 1.0);
  write_mesh(t, lamp_points(150.0, 12));
  t.open("*CUSTOM_ATTRIBUTES");
  attribute(t, "color_on", "TYPE_BOOL", 1);
  color_attribute(t, "color_", {1.0, 0.85, 0.5}, {});
  // Lit sprites only: the line views would draw each lamp as an outlined box.
  float_attribute(t, "size_x", 16,
                  {{0, {16}}, {120, {30}}, {LINE_VIEWS - 1, {16}}, {LINE_VIEWS, {0}}, {LAST_FRAME, {0}}});
  float_attribute(t, "size_y", 16,
                  {{0, {16}}, {120, {30}}, {LINE_VIEWS - 1, {16}}, {LINE_VIEWS, {0}}, {LAST_FRAME, {0}}});
  float_attribute(t, "angle", 0, {{0, {0}}, {960, {720}}});
  t.close();
  t.close();

  t.open("*GEOMOBJECT");
  object("Stream->Sparks", "Tower", {0, 0, 420}, GLOW, 1.0);
  t.open("*CUSTOM_ATTRIBUTES");
  // Like the lamps, sparks only while the valley is lit.
  keyed_attribute(t, "flares", "TYPE_INT", 24,
                  {{0, {24}}, {LINE_VIEWS - 1, {24}}, {LINE_VIEWS, {0}}, {LAST_FRAME, {0}}});
  attribute(t, "threads", "TYPE_INT", 8);
  attribute(t, "speed", "TYPE_INT", 90);
  attribute(t, "color_on", "TYPE_BOOL", 1);
  color_attribute(t, "color_", {1.0, 0.6, 0.2}, {{0, {1.0, 0.6, 0.2}}, {480, {0.3, 0.8, 1.0}}, {960, {1.0, 0.4, 0.8}}});
  attribute(t, "size_x", "TYPE_INT", 7);
  attribute(t, "size_y", "TYPE_INT", 7);
  attribute(t, "length_", "TYPE_FLOAT", 560);
  attribute(t, "radius_", "TYPE_FLOAT", 260);
  t.open("*CA_NAME \"texture\"");
  t.line("*CA_TYPE \"TYPE_TEXMAP\"");
  t.open("*MAP_DIFFUSE");
  t.line("*BITMAP \"spark.png\"");
  t.close();
  t.close();
  t.close();
  t.close();

  // Stars: a flat cloud of points high over everything.
  t.open("*GEOMOBJECT");
  object("PNoise->Stars", nullptr, {0, 0, 1500}, GLOW, 1.0);
  t.open("*CUSTOM_ATTRIBUTES");
  attribute(t, "scale_x", "TYPE_INT", 4200);
  attribute(t, "scale_y", "TYPE_INT", 4200);
  attribute(t, "scale_z", "TYPE_INT", 250);
  attribute(t, "seed", "TYPE_INT", 1971);
  attribute(t, "density", "TYPE_INT", 1200);
  color_attribute(t, "color_", {0.9, 0.9, 1.0}, {});
  t.close();
  t.close();

  // The sun low behind the camera's start, and a lantern circling the tower.
  t.open("*LIGHTOBJECT");
  t.line("*NODE_NAME \"Sun\"");
  t.line("*LIGHT_TYPE Omni");
  node_tm(t, "Sun", {-3000, -4500, 3800});
  t.open("*LIGHT_SETTINGS");
  t.line("*LIGHT_COLOR 1.0000 0.7800 0.5500");
  t.line("*LIGHT_INTENS 1.0000");
  t.close();
  t.close();

  t.open("*LIGHTOBJECT");
  t.line("*NODE_NAME \"Lantern\"");
  t.line("*LIGHT_TYPE Omni");
  node_tm(t, "Lantern", {tower.x + 400, tower.y, tower.z + 500});
  t.open("*LIGHT_SETTINGS");
  t.line("*LIGHT_COLOR 0.3000 0.6000 1.0000");
  t.line("*LIGHT_INTENS 0.8000");
  t.close();
  t.open("*TM_ANIMATION");
  t.line("*NODE_NAME \"Lantern\"");
  t.open("*CONTROL_POS_TCB");
  for (int k = 0; k <= 8; ++k) {
    const double u = 2 * PI * k / 8;
    t.line("*CONTROL_TCB_POS_KEY %d %.3f %.3f %.3f 0 0 0 0 0", k * 120 * TICKS_PER_FRAME, tower.x + 700 * std::cos(u),
           tower.y + 700 * std::sin(u), tower.z + 500);
  }
  t.close();
  t.close();
  t.close();

  // The camera flies down the valley a little above the sea, looking ahead
  // along it and banking into the bends; for the last quarter it climbs and
  // looks down on the valley, which then fills the picture.
  constexpr int CAMERA_KEYS = 13;
  constexpr int CLIMB_FROM = 8;
  auto climb = [](int k) { return std::max(0, k - CLIMB_FROM); };
  auto path_y = [](int k) { return -2900.0 + 5800.0 * k / (CAMERA_KEYS - 1); };
  auto eye = [&](int k) {
    const double y = path_y(k);
    return V3{valley_x(y), y, 230.0 + 70.0 * std::sin(k * 0.9) + 420.0 * climb(k)};
  };
  auto ahead = [&](int k) {
    const double y = path_y(k) + 900.0;
    return V3{valley_x(y), y, 200.0 - 170.0 * climb(k)};
  };
  auto frame_of = [](int k) { return k * LAST_FRAME / (CAMERA_KEYS - 1); };
  t.open("*CAMERAOBJECT");
  t.line("*NODE_NAME \"Flyer\"");
  t.line("*CAMERA_TYPE Target");
  node_tm(t, "Flyer", eye(0));
  node_tm(t, "Flyer.Target", ahead(0));
  t.open("*CAMERA_SETTINGS");
  t.line("*TIMEVALUE 0");
  t.line("*CAMERA_NEAR 10.0000");
  t.line("*CAMERA_FAR 7000.0000");
  t.line("*CAMERA_FOV 1.1000");
  t.line("*CAMERA_TDIST 700.0000");
  t.close();
  t.open("*TM_ANIMATION");
  t.line("*NODE_NAME \"Flyer\"");
  t.open("*CONTROL_POS_TCB");
  for (int k = 0; k < CAMERA_KEYS; ++k) {
    const V3 p = eye(k);
    t.line("*CONTROL_TCB_POS_KEY %d %.3f %.3f %.3f 0 0 0 0 0", frame_of(k) * TICKS_PER_FRAME, p.x, p.y, p.z);
  }
  t.close();
  t.open("*CONTROL_FLOAT_TCB");
  for (int k = 0; k < CAMERA_KEYS; ++k) {
    // Bank against the bend: the valley's curvature at the eye.
    const double y = path_y(k), h = 50.0;
    const double bend = (valley_x(y + h) - 2 * valley_x(y) + valley_x(y - h)) / (h * h);
    t.line("*CONTROL_TCB_FLOAT_KEY %d %.4f 0 0 0 0 0", frame_of(k) * TICKS_PER_FRAME,
           std::clamp(bend * 400.0, -0.35, 0.35));
  }
  t.close();
  t.close();
  t.open("*TM_ANIMATION");
  t.line("*NODE_NAME \"Flyer.Target\"");
  t.open("*CONTROL_POS_TCB");
  for (int k = 0; k < CAMERA_KEYS; ++k) {
    const V3 p = ahead(k);
    t.line("*CONTROL_TCB_POS_KEY %d %.3f %.3f %.3f 0 0 0 0 0", frame_of(k) * TICKS_PER_FRAME, p.x, p.y, p.z);
  }
  t.close();
  t.close();
  t.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quirn_scene OUT.asx\n");
    return 2;
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  TextC text(f);
  write_scene(text);
  if (std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
