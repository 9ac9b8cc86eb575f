// Pictures decoded ahead while a project loads: the decode pool itself, and
// loads that must come out as the in-order load would (pixels, statuses,
// texts and the state a failure leaves).
#include "image/picture_decodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device/device_driver.h"
#include "image/image_importable.h"
#include "io/chunk_reader.h"
#include "platform/message_box.h"
#include "plugin/builtin_class_info.h"
#include "plugin/class_registry.h"
#include "plugin/imported_file.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"

namespace {

TEST(PictureDecodes, EveryDecodeRunsOnceAndAnyFailureShows) {
  const struct {
    int m_i32Count;
    int m_i32Failing;  // -1: none
  } cases[] = {{0, -1}, {1, -1}, {64, -1}, {64, 17}, {3, 2}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_i32Count);
    std::vector<std::atomic<int>> runs(static_cast<size_t>(c.m_i32Count));
    PictureDecodesC decodes(3);
    for (int i = 0; i < c.m_i32Count; ++i) {
      decodes.add([&runs, i, failing = c.m_i32Failing] {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        ++runs[static_cast<size_t>(i)];
        return i != failing;
      });
    }
    EXPECT_EQ(decodes.finish(), c.m_i32Failing < 0);
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  }
}

TEST(PictureDecodes, AThrowingDecodeCountsAsFailed) {
  PictureDecodesC decodes(2);
  decodes.add([] { return true; });
  decodes.add([]() -> bool { throw std::bad_alloc(); });
  EXPECT_FALSE(decodes.finish());
}

TEST(PictureDecodes, DestroyingWaitsForEveryDecode) {
  std::atomic<int> done{0};
  {
    PictureDecodesC decodes(2);
    for (int i = 0; i < 8; ++i) {
      decodes.add([&done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++done;
        return true;
      });
    }
  }
  EXPECT_EQ(done.load(), 8);
}

std::vector<std::string> g_rBoxes;
void capture_box(const char* caption, const char* text) { g_rBoxes.push_back(std::string(caption) + "|" + text); }

const char* const PICTURES[] = {"basn2c08.png", "basn6a08.png", "basi0g08.png", "basn3p08.png",
                                "basn0g16.png", "basi2c16.png", "basn4a08.png", "basn2c16.png"};

// A project of real pictures (both PNG importers, alternating), the device,
// then the composition last, so a load that stops at a picture never reads it.
class PictureProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rBoxes.clear();
    set_message_sink(capture_box);
    register_builtin_classes(m_rRegistry);
    build_bytes();
  }
  void TearDown() override { set_message_sink(nullptr); }

  void build_bytes() {
    ProductionC built(&m_rRegistry);
    built.reset();
    built.get_device_list()->add(dynamic_cast<DeviceDriverC*>(m_rRegistry.create_object(OPENGL_DEVICE_CLASS_ID)));
    int i = 0;
    for (const char* name : PICTURES) {
      const ClassKeyC& id =
          (i++ % 2 ? PluginClass::GLPNG_IMPORTER_CLASS_INFO : PluginClass::PNG_IMPORTER_CLASS_INFO).m_rClassId;
      auto* importable = dynamic_cast<ImportableC*>(m_rRegistry.create_object(id));
      ASSERT_NE(importable, nullptr);
      ASSERT_TRUE(importable->import_file((std::string(KALINDRO_TEST_DATA_DIR) + "/png/" + name).c_str(), {}));
      built.get_file_list()->add_importable(importable, nullptr);
    }
    built.get_composition()->set_size(320, 200);
    ASSERT_EQ(built.save_to_memory(m_rBytes), STATUS_OK);
  }

  // Spoils the header chunk's name of stored picture k, so it no longer
  // decodes.
  void spoil_picture(int k) {
    const uint8_t signature[] = {'I', 'H', 'D', 'R'};
    auto at = m_rBytes.begin();
    for (int i = 0; i <= k; ++i) {
      at = std::search(i == 0 ? at : at + 1, m_rBytes.end(), std::begin(signature), std::end(signature));
      ASSERT_NE(at, m_rBytes.end());
    }
    *(at + 1) = 'X';
  }

  // What a load leaves behind, to compare one load with another.
  struct OutcomeC {
    uint32_t m_ui32Status;
    std::vector<std::string> m_rBoxes;
    std::vector<std::string> m_rInfos;
    std::vector<std::vector<uint8_t>> m_rPixels;
    int m_i32Devices;
    int m_i32Width;
  };

  OutcomeC outcome(ProductionC& p, uint32_t status) {
    OutcomeC o{status, g_rBoxes, {}, {}, p.get_device_list()->get_count(), p.get_composition()->get_width()};
    ImportListC* files = p.get_file_list();
    for (int i = 0; i < files->get_handle_count(); ++i) {
      auto* image = dynamic_cast<ImageImportableC*>(files->get_handle(i)->get_importable());
      o.m_rInfos.emplace_back(image ? image->get_info() : "not a picture");
      const uint8_t* data = image ? image->get_data() : nullptr;
      o.m_rPixels.emplace_back(data, data + (data ? image->get_data_size() : 0));
    }
    g_rBoxes.clear();
    return o;
  }

  // The load as the player runs it, pictures decoded ahead.
  OutcomeC load_ahead() {
    ProductionC p(&m_rRegistry);
    const uint32_t status = p.load_from_memory(m_rBytes.data(), m_rBytes.size());
    return outcome(p, status);
  }

  // The top-level loop alone, every picture decoded in its place.
  OutcomeC load_in_order() {
    ProductionC p(&m_rRegistry);
    p.reset();
    MemoryChunkReaderC reader(&m_rRegistry);
    EXPECT_EQ(reader.open_memory(m_rBytes.data(), m_rBytes.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH),
              STATUS_OK);
    const uint32_t status = p.load_project(&reader);
    return outcome(p, status);
  }

  ClassRegistryC m_rRegistry;
  std::vector<uint8_t> m_rBytes;
};

TEST_F(PictureProjectTest, DecodedAheadEqualsDecodedInOrder) {
  const OutcomeC ahead = load_ahead();
  EXPECT_EQ(ahead.m_ui32Status, STATUS_OK);
  EXPECT_EQ(ahead.m_i32Width, 320);
  ASSERT_EQ(ahead.m_rPixels.size(), std::size(PICTURES));
  for (const auto& pixels : ahead.m_rPixels) EXPECT_FALSE(pixels.empty());
  const OutcomeC in_order = load_in_order();
  EXPECT_EQ(ahead.m_ui32Status, in_order.m_ui32Status);
  EXPECT_EQ(ahead.m_rBoxes, in_order.m_rBoxes);
  EXPECT_EQ(ahead.m_rInfos, in_order.m_rInfos);
  EXPECT_TRUE(ahead.m_rPixels == in_order.m_rPixels);
  EXPECT_EQ(ahead.m_i32Devices, in_order.m_i32Devices);
  EXPECT_EQ(ahead.m_i32Width, in_order.m_i32Width);
}

// A picture that does not decode ends the load at its entry: the entries
// after it, the composition and the second pass's drivers must not show.
TEST_F(PictureProjectTest, AFailedPictureEndsTheLoadWhereItWould) {
  for (const int k : {0, 3, 7}) {
    SCOPED_TRACE(k);
    build_bytes();
    spoil_picture(k);
    const OutcomeC in_order = load_in_order();
    ASSERT_EQ(in_order.m_ui32Status, STATUS_WRONG_FORMAT);
    ASSERT_EQ(in_order.m_rInfos.size(), static_cast<size_t>(k + 1));
    EXPECT_EQ(in_order.m_rInfos.back(), "error loading file");
    const OutcomeC ahead = load_ahead();
    EXPECT_EQ(ahead.m_ui32Status, STATUS_WRONG_FORMAT);
    EXPECT_EQ(ahead.m_rInfos, in_order.m_rInfos);
    EXPECT_EQ(ahead.m_rPixels, in_order.m_rPixels);
    EXPECT_EQ(ahead.m_i32Devices, 1);
    EXPECT_EQ(ahead.m_i32Width, in_order.m_i32Width);
    ASSERT_EQ(ahead.m_rBoxes.size(), 1u);
    EXPECT_EQ(ahead.m_rBoxes[0], "Load Error|Loading file failed.\n\n");
  }
}

}  // namespace
