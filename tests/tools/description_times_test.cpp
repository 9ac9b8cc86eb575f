#include <gtest/gtest.h>

#include <string>

#include "project/builtin_classes.h"
#include "tools/authoring_support.h"

namespace {

// 120 beats per minute, 4 units per beat: 2048 ticks a second. The scene
// counts at 60 beats per minute (1024 a second) with markers of its own.
const char* const TIMED = R"({
  "composition": {"length": "drop+2s", "markers": [{"time": "1s", "name": "intro"}, {"time": "0:02.5", "name": "part B"},
                                                  {"time": 8192, "name": "drop"}]},
  "files": [{"scene": {"name": "S", "beats_per_minute": 60, "markers": [{"time": "3s", "name": "intro"}],
                       "layers": [{"time": ["1s", "intro"]}]}}],
  "layers": [{"time": ["intro", "part B-1024", "2.5s", "drop"], "effects": [
    {"class": "Sample", "time": {"offset": "1s", "keys": ["0:01", "drop+4096"]},
     "params": {"Transform": {"Angle": {"keys": [{"time": "intro+0.5s", "value": 1}, {"time": "12288", "value": 2}]}}}}]}]
})";

// Every time of a description takes the command line's forms; the project
// holds ticks, and the dump writes them back as ticks.
TEST(DescriptionTimes, TextTimesBecomeTicksAndDumpAsTicks) {
  ClassRegistryC registry;
  register_authoring_classes(registry);
  register_scene_classes(registry);
  ProductionC production(&registry);
  ASSERT_EQ(build_text(TIMED, production), "");
  TempDirC dir;
  JsonT dumped;
  const std::vector<uint8_t> rebuilt = rebuilt_bytes(production, dir, &dumped);
  EXPECT_EQ(rebuilt, saved_bytes(production));

  const JsonT& effect = dumped["layers"][0]["effects"][0];
  const struct {
    JsonT m_rValue;
    const char* m_sExpected;
  } cases[] = {
      {dumped["composition"]["length"], "12288"},
      {dumped["composition"]["markers"], R"([{"time":2048,"name":"intro"},{"time":5120,"name":"part B"},)"
                                         R"({"time":8192,"name":"drop"}])"},
      {dumped["layers"][0]["time"], "[2048,4096,5120,8192]"},
      {effect["time"], R"({"offset":2048,"keys":[2048,12288]})"},
      {effect["params"]["Transform"]["Angle"]["keys"][0]["time"], "3072"},
      {effect["params"]["Transform"]["Angle"]["keys"][1]["time"], "12288"},
      {dumped["files"][0]["scene"]["markers"], R"([{"time":3072,"name":"intro"}])"},
      {dumped["files"][0]["scene"]["layers"][0]["time"], "[1024,3072]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.m_rValue.dump(), c.m_sExpected);
}

}  // namespace
