/*
 * Drives ProductionC's loaders and savers with project bytes put together chunk by chunk, and
 * checks what each load yields and which message boxes it raises. Each fixture's SetUp points the
 * message sink at capture_box, so every box lands in g_rBoxes as "caption|text" and tests compare
 * that list; TearDown sets the sink back to null. ProjectBytesC writes the signature and then
 * appends top-level chunks in call order, so each test picks the order of entries, drivers, music
 * and composition. SampleProductionTest builds and saves a sample production once per test and
 * loads or corrupts those bytes.
 */
#include "project/production.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/chunk_reader.h"
#include "platform/message_box.h"
#include "plugin/class_registry.h"
#include "plugin/imported_file.h"
#include "support/byte_builder.h"
#include "support/null_device.h"
#include "support/temp_dir.h"
#include "support/sample_production.h"
#include "support/test_importable.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/timeline_bytes.h"

namespace {

// Boxes in the order they arrive. Both fixtures and every table row share this list, so each test
// or row clears it before the step it checks.
std::vector<std::string> g_rBoxes;

// Joins caption and text with '|', so a box reads e.g. "Load Error|File is in wrong format.".
void capture_box(const char* caption, const char* text) { g_rBoxes.push_back(std::string(caption) + "|" + text); }

// Project bytes written by hand, one top-level chunk at a time.
class ProjectBytesC {
 public:
  // The signature goes first, so a ProjectBytesC with no chunks is the signature-only project,
  // which the failure table expects to end with STATUS_EOF.
  ProjectBytesC() { m_rBytes.signature(); }
  // Folder entry: flags (0x11 unless given), parent index (-1 at top level) and name, in chunk id
  // 0x1000 like file entries, so folders and files count together toward the indices that parents
  // and references use.
  ProjectBytesC& folder(const std::string& name, int32_t parent, uint32_t flags = 0x11) {
    m_rBytes.chunk(0x1000, 0x10001, ByteBuilderC().u32(flags).i32(parent).str(name));
    return *this;
  }
  // File entry: flags and parent, the importer's class key, a class name, then a nested chunk with
  // the file name and the index of the entry it refers to.
  ProjectBytesC& file(const std::string& name, int32_t parent, int32_t reference, uint32_t version = 0x10001,
                      const ClassKeyC& id = TEST_IMPORTABLE_ID) {
    ByteBuilderC payload;
    // Version 0x10000 entries carry no flags or parent; the loader gives them parent -1, as the
    // forward-reference test checks.
    if (version != 0x10000) payload.u32(0).i32(parent);
    payload.u32(id.m_ui32IdA).u32(id.m_ui32IdB).str("Test File");
    payload.chunk(0x1000, 1, ByteBuilderC().str(name).i32(reference));
    m_rBytes.chunk(0x1000, version, payload);
    return *this;
  }
  // Driver chunk: class key, then name. The loader builds it through the registry, so with the
  // default key a load succeeds only when g_rNullDeviceDesc is registered, as the failure table
  // shows.
  ProjectBytesC& device(const ClassKeyC& id = OPENGL_DEVICE_CLASS_ID) {
    m_rBytes.chunk(0x5000, 0x10001,
                   ByteBuilderC().u32(id.m_ui32IdA).u32(id.m_ui32IdB).str("OpenGL Device Driver"));
    return *this;
  }
  ProjectBytesC& music(const std::string& path) {
    m_rBytes.chunk(0x4000, 0x10001, ByteBuilderC().str(path));
    return *this;
  }
  // Composition chunk wrapping one settings chunk: name, width, height and five more integers.
  ProjectBytesC& composition(int32_t width, int32_t height) {
    const ByteBuilderC settings =
        ByteBuilderC().str("Main Scene").i32(width).i32(height).i32(4096).i32(120).i32(4).i32(4).i32(2);
    m_rBytes.chunk(0x2000, 0x10001, ByteBuilderC().chunk(0x1000, 1, settings));
    return *this;
  }
  // A chunk of any id holding a single word, for ids the loader is expected to step over.
  ProjectBytesC& raw_chunk(uint32_t id, uint32_t version) {
    m_rBytes.chunk(id, version, ByteBuilderC().u32(0xdeadbeef));
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return m_rBytes.bytes(); }

 private:
  ByteBuilderC m_rBytes;
};

class ProductionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rBoxes.clear();
    set_message_sink(capture_box);
    m_rRegistry.add_descriptor(&g_rNullDeviceDesc);
    m_rRegistry.add_descriptor(&g_rTestImportableDesc);
  }
  void TearDown() override { set_message_sink(nullptr); }

  // Loads from memory, which makes the progress callback report only 0 (see the progress test).
  uint32_t load(const ProjectBytesC& p) { return m_rProduction.load_from_memory(p.bytes().data(), p.bytes().size()); }
  // Entry `index` cast to the test importable; null when the index has no handle or the importable
  // is of another class.
  TestImportableC* importable(int index) {
    FileHandleC* h = m_rProduction.get_file_list()->get_handle(index);
    return h ? dynamic_cast<TestImportableC*>(h->get_importable()) : nullptr;
  }

  ClassRegistryC m_rRegistry;
  // Built after m_rRegistry because members are initialised in declaration order, so the pointer
  // it keeps is already valid.
  ProductionC m_rProduction{&m_rRegistry};
};

TEST_F(ProductionTest, LoadsEntriesDriversCompositionAndMusic) {
  ASSERT_EQ(load(ProjectBytesC()
                     .raw_chunk(0x3000, 0x10001)  // editor data, skipped
                     .music("music.mp3")
                     .device()
                     .folder("Pictures", -1)
                     .file("pics/a.png", 0, -1)
                     .composition(800, 600)),
            STATUS_OK);
  // A successful load raises no box at all.
  EXPECT_TRUE(g_rBoxes.empty());
  EXPECT_EQ(m_rProduction.get_music_file(), "music.mp3");
  EXPECT_EQ(m_rProduction.get_device_list()->get_count(), 1);
  ImportListC* files = m_rProduction.get_file_list();
  // Only the folder and the file become handles; the music, driver, composition and skipped chunks
  // add none.
  ASSERT_EQ(files->get_handle_count(), 2);
  EXPECT_TRUE(files->get_handle(0)->is_folder());
  EXPECT_STREQ(files->get_handle(0)->get_name(), "Pictures");
  // Stored parent 0 is the folder at index 0.
  EXPECT_EQ(files->get_handle(1)->get_parent(), 0);
  ASSERT_NE(importable(1), nullptr);
  EXPECT_EQ(importable(1)->m_sFileName, "pics/a.png");
  EXPECT_EQ(m_rProduction.get_composition()->get_width(), 800);
}

TEST_F(ProductionTest, ForwardReferencesAndSkippedEntriesResolveByCountedIndex) {
  // The entry of version 0x10002 is skipped and does not count, so "d.png"
  // is entry 3 although it is the fifth entry chunk.
  ASSERT_EQ(load(ProjectBytesC()
                     .device()
                     .folder("Pictures", -1)
                     .file("a.png", 2, 3)
                     .file("skipped.png", 0, 0, 0x10002)
                     .folder("Sub", 0)
                     .file("d.png", 2, 1)
                     .file("old.png", 0, 3, 0x10000)),
            STATUS_OK);
  ImportListC* files = m_rProduction.get_file_list();
  // Five handles from six entry chunks: indices 0 Pictures, 1 a.png, 2 Sub, 3 d.png, 4 old.png.
  ASSERT_EQ(files->get_handle_count(), 5);
  EXPECT_EQ(files->get_handle(1)->get_parent(), 2);  // forward parent kept as stored
  // a.png stored reference 3, which is d.png under that counting, although d.png comes later in
  // the data.
  EXPECT_EQ(importable(1)->m_pReference, files->get_handle(3));
  EXPECT_EQ(importable(3)->m_sFileName, "d.png");
  // d.png's reference 1 points back to a.png; references resolve in either direction.
  EXPECT_EQ(importable(3)->m_pReference, files->get_handle(1));
  EXPECT_EQ(importable(4)->m_pReference, files->get_handle(3));  // 0x10000 entries have no flags or parent
  EXPECT_EQ(files->get_handle(4)->get_parent(), -1);
}

TEST_F(ProductionTest, FailedPatchesAreRecordedButDoNotFailTheLoad) {
  // Reference 99 names no entry, so its patch cannot be resolved.
  const ProjectBytesC p = ProjectBytesC().device().file("a.png", -1, 99);
  MemoryChunkReaderC reader(&m_rRegistry);
  // Opened by hand instead of through load_from_memory so the test can queue a patch of its own
  // before load_project runs.
  ASSERT_EQ(reader.open_memory(p.bytes().data(), p.bytes().size(), PROJECT_SIGNATURE, 14), STATUS_OK);
  void* slot = &reader;  // must stay unchanged
  // Index -1 also fails to resolve, giving the second of the two errors counted below.
  reader.add_file_patch(&slot, -1);
  EXPECT_EQ(m_rProduction.load_project(&reader), STATUS_OK);
  // One error per failed patch: the stored 99 and the queued -1; the load still returns STATUS_OK.
  ASSERT_EQ(reader.get_error_count(), 2);
  EXPECT_STREQ(reader.get_error(0), "Load Doc: FileHandle patching failed.");
  // A failed patch leaves its slot as it was.
  EXPECT_EQ(slot, &reader);
  EXPECT_EQ(importable(0)->m_pReference, nullptr);
}

// One row of the failure table: project bytes, whether the null device is registered, and the
// expected status and boxes in order.
struct LoadFailureCaseC {
  const char* m_sName;
  ProjectBytesC m_rProject;
  bool m_bRegisterDevice;
  uint32_t m_ui32Status;
  std::vector<std::string> m_rBoxes;
};

TEST_F(ProductionTest, LoadFailuresShowTheirTexts) {
  const LoadFailureCaseC cases[] = {
      {"unknown importer", ProjectBytesC().device().file("a.png", -1, -1, 0x10001, {0x12c4aa04, 0xea423b31}), true,
       STATUS_READ_ERROR,
       {"Load Error|Loading file failed.\n\nFollowing error occured:\n- Load File: Importable Test File (0x12c4aa04, "
        "0xea423b31) cannot be created. Propably missing DLL.\n"}},
      {"unknown device driver", ProjectBytesC().device(), false, STATUS_READ_ERROR,
       {"Load Error|Loading file failed.\n\nFollowing error occured:\n- Device driver: Device driver OpenGL Device "
        "Driver (0x00000000, 0x00002710) cannot be created. Propably missing DLL.\n"}},
      {"no device driver chunk", ProjectBytesC().folder("x", -1), true, STATUS_NOT_OPEN,
       {"Load Error|No default device driver.", "Load Error|Loading file failed.\n\n"}},
      {"no device driver at all", ProjectBytesC().folder("x", -1), false, STATUS_NOT_OPEN,
       {"Load Error|No default device driver.",
        "Load Error|Loading file failed.\n\nFollowing error occured:\nLoad Doc: Could not initialise graphics "
        "device.\n"}},
      {"signature only", ProjectBytesC(), true, STATUS_EOF, {"Load Error|Loading file failed.\n\n"}},
  };
  // The rows show that a project without a driver chunk gives STATUS_NOT_OPEN and a "No default
  // device driver." box even with the class registered, that an unregistered driver adds the
  // graphics-device line to the second box, and that a class that cannot be created gives
  // STATUS_READ_ERROR.
  for (const LoadFailureCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    g_rBoxes.clear();
    // A fresh registry and production per row, so one row's registration or loaded state cannot
    // reach the next.
    ClassRegistryC registry;
    if (c.m_bRegisterDevice) registry.add_descriptor(&g_rNullDeviceDesc);
    ProductionC production(&registry);
    EXPECT_EQ(production.load_from_memory(c.m_rProject.bytes().data(), c.m_rProject.bytes().size()),
              c.m_ui32Status);
    // The whole list is compared, so the number and order of boxes are part of each expectation.
    EXPECT_EQ(g_rBoxes, c.m_rBoxes);
  }
}

// The last chunk of the data ends inside its class id or name (the chunk
// itself fits; the string's length runs past the end): the class cannot be
// made, and the box lists it as missing.
TEST_F(ProductionTest, ClassesCutOffAtTheEndAreListedAsMissing) {
  // Class key (0, 10000) with no name after it; 10000 is the 0x2710 the driver error reports.
  const ByteBuilderC device = ByteBuilderC().u32(0).u32(10000);
  const ByteBuilderC file_head = ByteBuilderC().u32(0).i32(-1);
  // Name length 11 with only three characters after it, so the string runs past the end of the
  // data.
  const ByteBuilderC effect = ByteBuilderC().u32(0x0badc1a5).u32(0x42).u16(11).text("Los");
  // The layer's settings chunk comes first and the effect chunk last, so the cut falls inside the
  // nested effect.
  ByteBuilderC layer = ByteBuilderC().chunk(0x1000, 1, ByteBuilderC().str("L").u32(0x14));
  layer.chunk(0x2000, 1, effect);
  ByteBuilderC composition;
  composition.chunk(0x1000, 1, ByteBuilderC().str("Main").i32(64).i32(64).i32(4096).i32(120).i32(4).i32(4).i32(2));
  // The layer is the composition's last child, which makes the effect the final bytes of the file.
  composition.chunk(0x2000, 1, layer);

  struct Case {
    const char* what;
    uint32_t id;       // of the last top-level chunk
    ByteBuilderC payload;
    bool register_device;
    const char* error;
  };
  // The expected texts report a cut name as empty and a key cut mid-word as (0, 0): the part of
  // the key that fits is not kept either.
  const Case cases[] = {
      {"importer name", 0x1000, ByteBuilderC(file_head).u32(0x12c4aa04).u32(0xea423b31).u16(11).text("Los"), true,
       "- Load File: Importable  (0x12c4aa04, 0xea423b31) cannot be created. Propably missing DLL."},
      {"importer id", 0x1000, ByteBuilderC(file_head).u32(0x12c4aa04).u16(0x3b31), true,
       "- Load File: Importable  (0x00000000, 0x00000000) cannot be created. Propably missing DLL."},
      {"device driver name", 0x5000, ByteBuilderC(device).u16(11).text("Los"), false,
       "- Device driver: Device driver  (0x00000000, 0x00002710) cannot be created. Propably missing DLL."},
      {"effect name", 0x2000, composition, true,
       "Load Layer: Effect  (0x0badc1a5, 0x00000042)cannot be created. Propably missing DLL."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteBuilderC bytes = ByteBuilderC().signature();
    // When registered, the driver chunk comes first so only the last chunk is cut; the driver-name
    // row leaves it out because its own 0x5000 chunk is the cut one.
    if (c.register_device) bytes.chunk(0x5000, 0x10001, ByteBuilderC(device).str("OpenGL Device Driver"));
    bytes.chunk(c.id, 0x10001, c.payload);
    g_rBoxes.clear();
    ClassRegistryC registry;
    if (c.register_device) registry.add_descriptor(&g_rNullDeviceDesc);
    // The importer is registered in every row, so each failure comes from the cut data and not
    // from an unknown class.
    registry.add_descriptor(&g_rTestImportableDesc);
    ProductionC production(&registry);
    EXPECT_EQ(production.load_from_memory(bytes.bytes().data(), bytes.size()), STATUS_READ_ERROR);
    EXPECT_EQ(g_rBoxes, std::vector<std::string>{"Load Error|Loading file failed.\n\nFollowing error occured:\n" +
                                                 std::string(c.error) + "\n"});
  }
}

TEST_F(ProductionTest, OpenFailures) {
  TempDirC dir;
  // A path that does not exist gives STATUS_NOT_OPEN.
  EXPECT_EQ(m_rProduction.load_from_file(dir.file("missing.dmo").c_str()), STATUS_NOT_OPEN);
  // A file whose leading bytes are not the project signature.
  const std::string wrong = dir.write("wrong.dmo", ByteBuilderC().text("TORVA|KALINDRX").bytes());
  EXPECT_EQ(m_rProduction.load_from_file(wrong.c_str()), STATUS_WRONG_FORMAT);
  // A null buffer gives STATUS_NOT_OPEN with no box of its own: three failures, two boxes expected
  // below.
  EXPECT_EQ(m_rProduction.load_from_memory(nullptr, 10), STATUS_NOT_OPEN);
  EXPECT_EQ(g_rBoxes, (std::vector<std::string>{"Load Error|Cannot open file for input.",
                                                "Load Error|File is in wrong format."}));
}

TEST_F(ProductionTest, ProgressFromFilesGrowsAndFromMemoryStaysZero) {
  // Four top-level chunks after the signature; each load below reports progress five times.
  const ProjectBytesC p = ProjectBytesC().device().folder("a", -1).folder("b", -1).composition(640, 480);
  std::vector<float> seen;
  m_rProduction.set_progress_callback([&](float f) { seen.push_back(f); });
  ASSERT_EQ(load(p), STATUS_OK);
  // Loading from memory reports 0 every time.
  EXPECT_EQ(seen, std::vector<float>(5, 0.0f));

  TempDirC dir;
  seen.clear();
  ASSERT_EQ(m_rProduction.load_from_file(dir.write("p.dmo", p.bytes()).c_str()), STATUS_OK);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.front(), 0.0f);
  // Loading from a file reports values that rise strictly, from 0 to 1.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 1.0f);
}

TEST_F(ProductionTest, SaveThenLoadGivesTheSameBytes) {
  ASSERT_EQ(load(ProjectBytesC()
                     .music("track.mp3")
                     .device()
                     .folder("Pictures", -1)
                     .file("a.png", 0, 2)
                     .file("b.png", 0, 1)
                     .composition(320, 200)),
            STATUS_OK);
  std::vector<uint8_t> first;
  ASSERT_EQ(m_rProduction.save_to_memory(first), STATUS_OK);

  ProductionC again(&m_rRegistry);
  ASSERT_EQ(again.load_from_memory(first.data(), first.size()), STATUS_OK);
  // Index 2 is b.png (0 is the folder, 1 a.png), the entry a.png stored as its reference.
  FileHandleC* b = again.get_file_list()->get_handle(2);
  EXPECT_EQ(dynamic_cast<TestImportableC*>(again.get_file_list()->get_handle(1)->get_importable())->m_pReference, b);
  EXPECT_EQ(again.get_composition()->get_width(), 320);
  EXPECT_EQ(again.get_music_file(), "track.mp3");
  std::vector<uint8_t> second;
  ASSERT_EQ(again.save_to_memory(second), STATUS_OK);
  // The second save matches the first byte for byte, so a load keeps everything the saver writes.
  EXPECT_EQ(first, second);

  TempDirC dir;
  ASSERT_EQ(again.save_to_file(dir.file("p.dmo").c_str()), STATUS_OK);
  // Saving to a file writes exactly the bytes saved to memory.
  EXPECT_EQ(read_file_bytes(dir.file("p.dmo")), first);
}

// Every cut of a valid project either loads or fails with a status and the
// load-error box; none may crash or read outside the data (run under the
// sanitizers).
TEST_F(ProductionTest, TruncatedProjectsFailCleanly) {
  const ProjectBytesC p = ProjectBytesC()
                              .music("m.mp3")
                              .device()
                              .folder("F", -1)
                              .file("a.png", 0, 2)
                              .file("b.png", 0, 1)
                              .composition(640, 480);
  const std::vector<uint8_t>& full = p.bytes();
  // Every prefix from one byte to one short of the whole; a failing load must raise at least one
  // box, and a load that succeeds is allowed.
  for (size_t cut = 1; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    g_rBoxes.clear();
    std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(cut));
    // A fresh production per cut so nothing from an earlier failed load carries over.
    ProductionC production(&m_rRegistry);
    const uint32_t status = production.load_from_memory(bytes.data(), bytes.size());
    if (status != STATUS_OK) {
      EXPECT_FALSE(g_rBoxes.empty());
    }
  }
}

}  // namespace

namespace {

class SampleProductionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_message_sink(capture_box);
    g_rBoxes.clear();
    // The sample classes go into the registry before the sample is built and saved, and every
    // loading production here uses the same registry.
    register_sample_classes(m_rRegistry);
    build_sample_production(m_rBuilt);
    ASSERT_EQ(m_rBuilt.save_to_memory(m_rBytes), STATUS_OK);
  }
  void TearDown() override { set_message_sink(nullptr); }

  ClassRegistryC m_rRegistry;
  ProductionC m_rBuilt{&m_rRegistry};
  std::vector<uint8_t> m_rBytes;
};

TEST_F(SampleProductionTest, SaveLoadSaveReproducesEveryObject) {
  ProductionC loaded(&m_rRegistry);
  ASSERT_EQ(loaded.load_from_memory(m_rBytes.data(), m_rBytes.size()), STATUS_OK);
  std::vector<uint8_t> again;
  ASSERT_EQ(loaded.save_to_memory(again), STATUS_OK);
  ASSERT_EQ(again.size(), m_rBytes.size());
  // Byte by byte so a failure names the first offset that differs.
  for (size_t i = 0; i < again.size(); ++i) ASSERT_EQ(again[i], m_rBytes[i]) << "first difference at byte " << i;

  const CompositionC* c = loaded.get_composition();
  ASSERT_EQ(c->get_layer_count(), 3);
  ASSERT_EQ(c->get_marker_count(), 2);
  EXPECT_EQ(c->get_marker(0)->m_sName, "intro");
  const TimelineLayerC* layer = c->get_layer(2);
  // The third layer's time segment must keep its offset of 1024 through the round trip.
  EXPECT_EQ(layer->get_time_segment()->get_offset(), 1024);
  ASSERT_EQ(layer->get_effect_count(), 2);
  auto* effect = dynamic_cast<SampleEffectC*>(layer->get_effect(1));
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(effect->get_name(), "Effect 2.0");
  Vec2C p;
  effect->m_pPosition->get_value(2048, &p);
  // The position is evaluated at time 2048 from the loaded keys.
  EXPECT_EQ(p, Vec2C(22, -2));
  FileHandleC* file = nullptr;
  int32_t file_time = 0;
  effect->m_pFile->get_file(3072, &file, &file_time);
  EXPECT_EQ(file, loaded.get_file_list()->get_handle(2));  // resolved through the patch list
  EXPECT_EQ(file_time, 2048);
  Vec3C pivot;
  effect->m_pPivot->get_value(0, &pivot);
  EXPECT_EQ(pivot, Vec3C(0.5f, 0.25f, 2.0f));
}

// Every cut and every corrupted size word of a full project either loads or
// fails with a status and a box; under the sanitizers none may read outside
// the data or leak.
TEST_F(SampleProductionTest, TruncatedAndCorruptedProjectsFailCleanly) {
  // Prefixes from 14 bytes up; shorter ones are left out of this loop.
  for (size_t cut = 14; cut < m_rBytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    g_rBoxes.clear();
    ProductionC production(&m_rRegistry);
    if (production.load_from_memory(m_rBytes.data(), cut) != STATUS_OK) {
      EXPECT_FALSE(g_rBoxes.empty());
    }
  }
  // Every third offset gets each of four words in turn: zero, a small value, the largest signed
  // 32-bit value and all bits set. The status is not checked, only that the load returns.
  for (size_t at = 14; at + 4 <= m_rBytes.size(); at += 3) {
    std::vector<uint8_t> bytes = m_rBytes;
    const uint32_t bad[] = {0, 11, 0x7fffffff, 0xffffffff};
    for (uint32_t value : bad) {
      // Written in host byte order over a copy, so m_rBytes stays intact for the next offset.
      std::memcpy(bytes.data() + at, &value, 4);
      ProductionC production(&m_rRegistry);
      production.load_from_memory(bytes.data(), bytes.size());
    }
  }
}

}  // namespace
