/*
 * Reads a mesh block and a morph block from the parser's line stream into the scene's types.
 * read_mesh gathers count lines and list lines into a MeshListsC through read_block callbacks,
 * then hand_over checks every index against the lists actually read and pushes vertices, faces,
 * smoothing groups, texture and colour indices into the mesh. Normals are computed only when no
 * list was cut off by the end of the text. read_morph builds a morph track from key lines split
 * into words, and appends one target vertex list per vertex list block, each as long as the
 * object's mesh. Each list is read with the count most recently set by its count line, so count
 * lines must come first.
 */
#include <cstring>
#include <string>

#include "asx/asx_mesh.h"
#include "asx/asx_morph_track.h"
#include "asx/asx_object.h"
#include "asx_parser/asx_parser_blocks.h"
#include "platform/debug_output.h"

namespace {

// Three indices of one face line: A, B and C for geometry faces, or the three scanned numbers for
// texture and colour faces. Readers build it with `TripleC t{}`, so a missing number stays 0.
struct TripleC {
  int32_t m_ai32[3];
};

// What a mesh block lists, before it is checked and handed to the mesh.
struct MeshListsC {
  std::vector<Vec3C> m_rVertices;
  std::vector<TripleC> m_rFaces;
  // One entry per geometry face, pushed together with m_rFaces, so m_rSmoothing[f] always exists
  // for every face f.
  std::vector<int32_t> m_rSmoothing;
  std::vector<Vec2C> m_rTexVertices;
  // Matched to m_rFaces by position, not by any index in the text.
  std::vector<TripleC> m_rTexFaces;
  std::vector<RgbaColorC> m_rColorVertices;
  std::vector<TripleC> m_rColorFaces;
};

// True only when all three indices lie in [0, size). For example, size 4 with {0, 3, 4} fails on
// the 4; with size 0, every triple fails.
bool triple_inside(const TripleC& t, size_t size) {
  for (int32_t i : t.m_ai32)
    if (i < 0 || static_cast<size_t>(i) >= size) return false;
  return true;
}

// A face list whose indices leave `size` is not used at all: its faces
// could only draw from the wrong vertices.
bool check_faces(const std::vector<TripleC>& faces, size_t size, const char* what) {
  // Stops at the first bad face, so a single bad index discards the whole list; an empty face list
  // always passes.
  for (size_t f = 0; f < faces.size(); ++f) {
    if (!triple_inside(faces[f], size)) {
      debug_printf("ASX parser: %s face %zu names a vertex outside the %zu there are; the %s faces are dropped\n",
                   what, f, size, what);
      return false;
    }
  }
  return true;
}

// Both auxiliary face lists are judged before anything is added. Vertex lists go in whole and
// unchecked; only face indices are checked against the lengths actually read, not the declared
// counts.
void hand_over(MeshListsC& m, AsxMeshC& mesh) {
  const size_t vertex_count = m.m_rVertices.size();
  const bool texture_ok = check_faces(m.m_rTexFaces, m.m_rTexVertices.size(), "texture");
  const bool color_ok = check_faces(m.m_rColorFaces, m.m_rColorVertices.size(), "colour");
  for (const Vec3C& v : m.m_rVertices) mesh.add_vertex(v);
  for (const Vec2C& v : m.m_rTexVertices) mesh.add_tex_vertex(v);
  for (const RgbaColorC& c : m.m_rColorVertices) mesh.add_color_vertex(c);
  // The texture and colour faces stay aligned with the faces they belong to.
  for (size_t f = 0; f < m.m_rFaces.size(); ++f) {
    // A dropped face also skips the texture and colour faces at the same position. For example,
    // with three faces where face 1 is bad, the mesh gets faces 0 and 2 together with texture
    // faces 0 and 2.
    if (!triple_inside(m.m_rFaces[f], vertex_count)) {
      debug_printf("ASX parser: face %zu names a vertex outside the %zu there are; dropped\n", f, vertex_count);
      continue;
    }
    for (int32_t i : m.m_rFaces[f].m_ai32) mesh.add_vertex_index(i);
    mesh.add_smoothing_group(m.m_rSmoothing[f]);
    // The texture face list may be shorter than the face list; faces past its end simply get no
    // texture indices.
    if (texture_ok && f < m.m_rTexFaces.size())
      for (int32_t i : m.m_rTexFaces[f].m_ai32) mesh.add_tex_vertex_index(i);
    if (color_ok && f < m.m_rColorFaces.size())
      for (int32_t i : m.m_rColorFaces[f].m_ai32) mesh.add_color_vertex_index(i);
  }
  // Texture or colour faces beyond the faces have no face to go with.
  const size_t faces = m.m_rFaces.size();
  // These extras are still added after all paired ones, in their own order, and only when their
  // list passed check_faces.
  if (texture_ok)
    for (size_t f = faces; f < m.m_rTexFaces.size(); ++f)
      for (int32_t i : m.m_rTexFaces[f].m_ai32) mesh.add_tex_vertex_index(i);
  if (color_ok)
    for (size_t f = faces; f < m.m_rColorFaces.size(); ++f)
      for (int32_t i : m.m_rColorFaces[f].m_ai32) mesh.add_color_vertex_index(i);
}

}  // namespace

// The six counts start at 0. A list that appears before its count line is read with whatever count
// is current at that moment.
void AsxMeshReaderC::read_mesh(AsxMeshC& mesh) {
  MeshListsC m;
  int32_t vertex_count = 0;
  int32_t face_count = 0;
  int32_t tex_vertex_count = 0;
  int32_t color_vertex_count = 0;
  int32_t tex_face_count = 0;
  int32_t color_face_count = 0;
  bool ended = false;
  m_rParser.read_block([&](AsxLineReaderC& l) {
    // The count is reset before scanning, so a count line without a number gives 0 rather than
    // keeping an earlier count.
    const auto count = [&](int32_t& n) {
      n = 0;
      l.scan_ints(&n, 1);
    };
    // Returns a line callback bound by reference to one output vector. The same shape serves both
    // the texture and the colour face lists.
    const auto numbered_triple = [&](std::vector<TripleC>& out) {
      return [&out](AsxLineReaderC& line) {
        TripleC t{};
        line.scan_numbered_ints(t.m_ai32, 3);
        out.push_back(t);
      };
    };
    // Starts true, so the count lines can never mark the mesh as ended.
    bool complete = true;
    if (l.is("*MESH_NUMVERTEX")) {
      count(vertex_count);
    } else if (l.is("*MESH_NUMFACES")) {
      count(face_count);
    } else if (l.is("*MESH_NUMTVERTEX")) {
      count(tex_vertex_count);
    } else if (l.is("*MESH_NUMCVERTEX")) {
      count(color_vertex_count);
    } else if (l.is("*MESH_NUMTVFACES")) {
      count(tex_face_count);
    } else if (l.is("*MESH_NUMCVFACES")) {
      count(color_face_count);
    } else if (l.is("*MESH_VERTEX_LIST")) {
      complete = m_rParser.read_list(vertex_count, [&](AsxLineReaderC& line) {
        float f[3] = {};
        line.scan_numbered_floats(f, 3);
        m.m_rVertices.push_back({f[0], f[1], f[2]});
      });
    } else if (l.is("*MESH_FACE_LIST")) {
      // Declared per face list, outside the line callback, so the first face without an SG: field
      // gets group 0.
      int32_t smoothing = 0;
      complete = m_rParser.read_list(face_count, [&](AsxLineReaderC& line) {
        TripleC t{};
        // Each label is scanned separately, so a face missing B: keeps 0 for that corner.
        line.scan_after("A:", t.m_ai32[0]);
        line.scan_after("B:", t.m_ai32[1]);
        line.scan_after("C:", t.m_ai32[2]);
        // A face without its own group keeps the one before.
        line.scan_after("SG:", smoothing);
        m.m_rFaces.push_back(t);
        m.m_rSmoothing.push_back(smoothing);
      });
    } else if (l.is("*MESH_TVERTLIST")) {
      complete = m_rParser.read_list(tex_vertex_count, [&](AsxLineReaderC& line) {
        float f[2] = {};
        line.scan_numbered_floats(f, 2);
        m.m_rTexVertices.push_back({f[0], f[1]});
      });
    } else if (l.is("*MESH_CVERTLIST")) {
      complete = m_rParser.read_list(color_vertex_count, [&](AsxLineReaderC& line) {
        float f[3] = {};
        line.scan_numbered_floats(f, 3);
        // Colour lines carry three numbers; alpha is fixed at 1.
        m.m_rColorVertices.push_back({f[0], f[1], f[2], 1.0f});
      });
    } else if (l.is("*MESH_TFACELIST")) {
      complete = m_rParser.read_list(tex_face_count, numbered_triple(m.m_rTexFaces));
    } else if (l.is("*MESH_CFACELIST")) {
      complete = m_rParser.read_list(color_face_count, numbered_triple(m.m_rColorFaces));
    } else {
      return false;
    }
    // The text ended inside a list: the mesh keeps what it read so far.
    if (!complete) ended = true;
    return true;
  });
  // Runs even when the text ended early, so partial lists are still checked and handed over.
  hand_over(m, mesh);
  if (!ended) mesh.compute_normals();
}

namespace {

// Tokens of a morph key line, split at tabs and spaces.
std::vector<std::string> split_words(const char* line) {
  // Runs of spaces, tabs, CR or LF yield no empty words. For example, "  a\t b" gives {"a", "b"}.
  std::vector<std::string> words;
  const char* p = line;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    if (p > start) words.emplace_back(start, p);
  }
  return words;
}

float word_float(const std::string& word) {
  // Starts at 0, so the result is 0 whenever read_float stores nothing.
  float v = 0.0f;
  AsxScanC(word.c_str()).read_float(v);
  return v;
}

}  // namespace

void AsxMeshReaderC::read_morph(AsxObjectC& object) {
  // The track is created before the block and always handed to the object, even when it has no
  // keys.
  auto track = std::make_unique<AsxMorphTrackC>();
  int32_t key_count = 0;
  m_rParser.read_block([&](AsxLineReaderC& l) {
    if (l.is("*MORPH_NUMKEYS")) {
      key_count = 0;
      l.scan_ints(&key_count, 1);
    } else if (l.is("*MORPH_NUMVERTICES")) {
      // Read and not used: the targets are as long as the object's mesh.
    } else if (l.is("*MORPH_CONTROLER")) {
      // Words are read by position: word 3 is the time, the next COEFFICIENTS words are the
      // coefficients, and every word after them is a weight. A four-word line gives a time,
      // all-zero coefficients and no weights.
      m_rParser.read_list(key_count, [&](AsxLineReaderC& line) {
        const std::vector<std::string> words = split_words(line.get_line());
        AsxMorphKeyC* key = track->add_key();
        int32_t time = 0;
        if (words.size() > 3) AsxScanC(words[3].c_str()).read_int(time);
        key->set_time(time);
        for (int c = 0; c < AsxMorphKeyC::COEFFICIENTS; ++c) {
          const size_t w = 4 + static_cast<size_t>(c);
          key->set_coefficient(c, w < words.size() ? word_float(words[w]) : 0.0f);
        }
        std::vector<float> weights;
        // The number of weights follows each line's length, so keys can differ in weight count.
        for (size_t w = 4 + AsxMorphKeyC::COEFFICIENTS; w < words.size(); ++w) weights.push_back(word_float(words[w]));
        key->set_weights(std::move(weights));
      });
    } else if (l.is("*MORPH_VERTEX_LIST")) {
      // The mesh is looked up through the scene by the object's mesh index; the target list is
      // read for exactly that mesh's vertex count.
      const AsxMeshC* mesh = m_rParser.m_rScene.get_mesh(object.get_mesh_index());
      std::vector<Vec3C> target;
      m_rParser.read_list(mesh->get_vertex_count(), [&](AsxLineReaderC& line) {
        float f[3] = {};
        line.scan_numbered_floats(f, 3);
        target.push_back({f[0], f[1], f[2]});
      });
      // Targets are appended in the order their blocks appear, with whatever vertices read_list
      // collected.
      object.get_morph_targets().push_back(std::move(target));
    } else {
      return false;
    }
    return true;
  });
  object.set_morph_track(std::move(track));
}
