// Scene text import against assimp's reading of the same file (no
// post-processing), for the largest test scene and for a generated grid of
// more than 100 000 faces; then loading the stored scene from its chunk
// form against a plain copy of its bytes. One run; the best of a few
// repetitions of each, printed as times and ratios.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "asx/asx_scene.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "platform/debug_output.h"

namespace fs = std::filesystem;

namespace {

// Shortest wall-clock run of `work` in seconds; callers multiply by 1e3 to print milliseconds.
double best_seconds(int repetitions, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// An n x n grid of vertices with texture coordinates, two faces a cell.
std::string grid_scene(int n) {
  std::string s = "*3DSMAX_ASCIIEXPORT\t200\n*SCENE {\n\t*SCENE_FIRSTFRAME 0\n\t*SCENE_LASTFRAME 100\n"
                  "\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n}\n*GEOMOBJECT {\n\t*NODE_NAME \"Grid\"\n"
                  "\t*MESH {\n";
  // Two triangles per cell of the (n-1) x (n-1) cells: n = 225 gives 2 x 224 x 224 = 100 352
  // faces.
  const int faces = 2 * (n - 1) * (n - 1);
  char line[160];
  std::snprintf(line, sizeof line, "\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES %d\n\t\t*MESH_VERTEX_LIST {\n", n * n,
                faces);
  s += line;
  for (int i = 0; i < n * n; ++i) {
    // Vertex i sits at column i % n and row i / n, 1.5 apart, with a height of ((7i) mod 13) x
    // 0.25, between 0 and 3; i = 2 gives 14 mod 13 = 1, so height 0.25.
    std::snprintf(line, sizeof line, "\t\t\t*MESH_VERTEX %5d\t%.4f\t%.4f\t%.4f\n", i, (i % n) * 1.5, (i / n) * 1.5,
                  ((i * 7) % 13) * 0.25);
    s += line;
  }
  s += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
  int f = 0;
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      // a is the cell's lower corner; the cell splits into (a, a+1, a+n) and (a+1, a+n+1, a+n), so
      // for n = 3 cell 0 gives (0,1,3) and (1,4,3).
      const int a = y * n + x;
      std::snprintf(line, sizeof line,
                    "\t\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t"
                    "*MESH_MTLID 0\n",
                    f++, a, a + 1, a + n);
      s += line;
      std::snprintf(line, sizeof line,
                    "\t\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t"
                    "*MESH_MTLID 0\n",
                    f++, a + 1, a + n + 1, a + n);
      s += line;
    }
  }
  // One texture vertex per vertex, spread from 0 to 1 across the grid: u = column/(n-1), v =
  // row/(n-1).
  std::snprintf(line, sizeof line, "\t\t}\n\t\t*MESH_NUMTVERTEX %d\n\t\t*MESH_TVERTLIST {\n", n * n);
  s += line;
  for (int i = 0; i < n * n; ++i) {
    std::snprintf(line, sizeof line, "\t\t\t*MESH_TVERT %d\t%.4f\t%.4f\t0.0000\n", i, (i % n) / double(n - 1),
                  (i / n) / double(n - 1));
    s += line;
  }
  // Texture faces repeat the geometry faces index for index, which works because texture vertex i
  // belongs to vertex i.
  std::snprintf(line, sizeof line, "\t\t}\n\t\t*MESH_NUMTVFACES %d\n\t\t*MESH_TFACELIST {\n", faces);
  s += line;
  f = 0;
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      const int a = y * n + x;
      std::snprintf(line, sizeof line, "\t\t\t*MESH_TFACE %d\t%d\t%d\t%d\n", f++, a, a + 1, a + n);
      s += line;
      std::snprintf(line, sizeof line, "\t\t\t*MESH_TFACE %d\t%d\t%d\t%d\n", f++, a + 1, a + n + 1, a + n);
      s += line;
    }
  }
  s += "\t\t}\n\t}\n}\n";
  return s;
}

// Times five imports on each side; the printed face counts come from the last run, and a failed
// assimp read leaves its count at 0.
void compare_import(const std::string& label, const fs::path& path) {
  int faces = 0;
  const double ours = best_seconds(5, [&] {
    AsxSceneC scene;
    scene.import_file(path.string().c_str(), {});
    faces = 0;
    for (int i = 0; i < scene.get_mesh_count(); ++i) faces += scene.get_mesh(i)->get_face_count();
  });
  unsigned reference_faces = 0;
  const double theirs = best_seconds(5, [&] {
    Assimp::Importer importer;
    // Flags 0 ask assimp for no post-processing steps.
    const aiScene* s = importer.ReadFile(path.string(), 0);
    reference_faces = 0;
    for (unsigned i = 0; s && i < s->mNumMeshes; ++i) reference_faces += s->mMeshes[i]->mNumFaces;
  });
  // A ratio above 1 means our import took longer than assimp's.
  std::printf("%-34s %8d faces  import %8.2f ms  assimp %8.2f ms (%u faces)  ratio %.2f\n", label.c_str(), faces,
              ours * 1e3, theirs * 1e3, reference_faces, ours / theirs);
}

// Imports the file once, saves it into memory, wraps the bytes as a project stores them and times
// only the load.
void compare_stored_load(const fs::path& path) {
  AsxSceneC scene;
  scene.import_file(path.string().c_str(), {});
  MemoryChunkWriterC inner;
  scene.save(&inner);
  // As a project holds it: the signature, then the scene's chunk.
  MemoryChunkWriterC outer;
  outer.write(PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH);
  outer.begin_chunk(0x7e57, 1);
  outer.write(inner.get_data().data(), inner.get_data().size());
  outer.end_chunk();
  const std::vector<uint8_t>& bytes = outer.get_data();
  const double load = best_seconds(5, [&] {
    AsxSceneC loaded;
    MemoryChunkReaderC reader;
    // Opened with the same signature the writer put first; begin_chunk enters the wrapping chunk
    // before load reads the scene, and end_chunk leaves it.
    reader.open_memory(bytes.data(), bytes.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH);
    reader.begin_chunk();
    loaded.load(&reader);
    reader.end_chunk();
  });
  std::vector<uint8_t> copy(bytes.size());
  // A memcpy of the same byte count gives the memory-bandwidth bound that the load is compared
  // with.
  const double plain = best_seconds(5, [&] { std::memcpy(copy.data(), bytes.data(), bytes.size()); });
  // MB here is 10^6 bytes; dividing by the best time in seconds gives MB/s.
  const double mb = static_cast<double>(bytes.size()) / 1e6;
  std::printf("stored scene %.2f MB: load %.2f ms (%.0f MB/s), plain copy %.3f ms (%.0f MB/s)\n", mb, load * 1e3,
              mb / load, plain * 1e3, mb / plain);
}

}  // namespace

int main() {
  // Discards debug output so that printing does not land inside the timed imports.
  set_debug_sink([](const char*) {});
  compare_import("regal_dirt.ase (largest test scene)", fs::path(KALINDRO_TEST_DATA) / "ase" / "regal_dirt.ase");
  // The grid goes to a temporary file because both importers read from a path.
  const fs::path grid = fs::temp_directory_path() / "kalindro_grid_bench.ase";
  {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the imports read it.
    std::ofstream(grid, std::ios::binary) << grid_scene(225);
  }
  compare_import("generated grid", grid);
  compare_stored_load(grid);
  // Removed once the stored-load test, its last user, is done.
  fs::remove(grid);
  return 0;
}
