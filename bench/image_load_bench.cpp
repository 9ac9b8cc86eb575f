// Loading a project full of stored pictures (every importer decodes its
// picture while the project loads) against a bare decode of the same files
// with libpng, libjpeg and OpenJPEG. The ratio of the two is what the
// importers and the loader add to the decoders themselves.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/jpeg_importer.h"
#include "image/png_importer.h"
#include "opengl/opengl_device.h"
#include "plugin/class_registry.h"
#include "plugin/imported_file.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "timeline/device_list.h"

namespace {

namespace fs = std::filesystem;
// Root of the test data, set by the build as KALINDRO_TEST_DATA; sources() reads its png, jpeg and
// jp2 folders.
const fs::path DATA = KALINDRO_TEST_DATA;

// One picture: its path, which the importers and OpenJPEG read from, and its whole contents, which
// the bare PNG and JPEG decodes read from memory.
struct SourceC {
  std::string m_sPath;
  std::vector<uint8_t> m_rBytes;
};

// The valid pictures of the test data: the PNG suite (files not starting
// with 'x'), the JPEG samples and the JPEG-2000 files.
std::vector<SourceC> sources() {
  std::vector<SourceC> out;
  for (const char* folder : {"png", "jpeg", "jp2"}) {
    for (const auto& entry : fs::directory_iterator(DATA / folder)) {
      const std::string name = entry.path().filename().string();
      const std::string ext = entry.path().extension().string();
      // A file is kept only if it is regular, its name does not start with 'x' or contain "cmyk",
      // and it has one of the four extensions; the extension checks in make_project and
      // BM_BareDecode rely on this filter.
      if (!entry.is_regular_file() || name[0] == 'x' || name.find("cmyk") != std::string::npos) continue;
      if (ext != ".png" && ext != ".jpg" && ext != ".jp2" && ext != ".j2k") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // The whole file is read through stream iterators, so each SourceC holds its own copy of the
      // bytes.
      out.push_back({entry.path().string(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
  }
  return out;
}

// Builds the project once, outside any timed loop: a production with one OpenGL device, one
// importable per picture chosen by extension, and the result saved to a byte buffer. A file its
// importer rejects is released and left out of the project.
std::vector<uint8_t> make_project(ClassRegistryC& registry, const std::vector<SourceC>& files) {
  ProductionC production(&registry);
  production.reset();
  production.get_device_list()->add(new OpenGLDeviceC());
  for (const SourceC& f : files) {
    const std::string ext = fs::path(f.m_sPath).extension().string();
    ImportableC* importable = nullptr;
    if (ext == ".png") importable = new PngImportableC();
    if (ext == ".jpg") importable = new JpgImportableC();
    if (ext == ".jp2" || ext == ".j2k") importable = new JpgJp2ImportableC();
    if (!importable->import_file(f.m_sPath.c_str(), {})) {
      importable->release();
      continue;
    }
    production.get_file_list()->add_importable(importable, nullptr);
  }
  std::vector<uint8_t> bytes;
  production.save_to_memory(bytes);
  return bytes;
}

void BM_ProjectLoad(benchmark::State& state) {
  ClassRegistryC registry;
  register_builtin_classes(registry);
  // The files are read and the project built before the loop, so each iteration times only a load
  // from memory.
  const std::vector<uint8_t> project = make_project(registry, sources());
  for (auto _ : state) {
    // A fresh production each iteration, so every load starts empty and every importer decodes its
    // picture again.
    ProductionC production(&registry);
    if (production.load_from_memory(project.data(), project.size()) != 0) state.SkipWithError("load failed");
  }
  // Counts the project's bytes once per load; for example, 50 iterations of a 2 MB project report
  // 100 MB processed.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * project.size()));
}
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond);

// Decodes to 8-bit RGBA with libpng's simplified API, which works out the row stride itself when
// given 0. If the header does not read, pixels keep their previous contents.
void decode_png(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return;
  image.format = PNG_FORMAT_RGBA;
  pixels.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
}

// Decodes to 3-byte RGB one scanline at a time, writing each row straight into pixels at scanline
// * width * 3.
void decode_jpeg(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  pixels.resize(static_cast<size_t>(info.output_width) * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

// OpenJPEG reads from its own file stream here: the file is in the page
// cache after the first round, so this stays a decode measurement.
void decode_jp2(const std::string& path) {
  // A .j2k file is read as a raw codestream; any other extension is read as the JP2 container.
  const bool j2k = fs::path(path).extension() == ".j2k";
  opj_codec_t* codec = opj_create_decompress(j2k ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_setup_decoder(codec, &parameters);
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
  opj_image_t* image = nullptr;
  // The decode runs only when the header reads.
  if (opj_read_header(stream, codec, &image)) opj_decode(codec, stream, image);
  opj_image_destroy(image);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
}

// Decodes every file in each iteration and reuses one pixel buffer. The files were read into
// memory before the loop, so no disk reads fall inside the PNG and JPEG timings.
void BM_BareDecode(benchmark::State& state) {
  const std::vector<SourceC> files = sources();
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    for (const SourceC& f : files) {
      const std::string ext = fs::path(f.m_sPath).extension().string();
      if (ext == ".png") decode_png(f.m_rBytes, pixels);
      if (ext == ".jpg") decode_jpeg(f.m_rBytes, pixels);
      if (ext == ".jp2" || ext == ".j2k") decode_jp2(f.m_sPath);
    }
    // Keeps the decoded pixels observable, so the decodes cannot be optimised away.
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
