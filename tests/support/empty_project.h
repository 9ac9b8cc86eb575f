#pragma once
// Project bytes of the OpenGL device and an empty composition, for the
// tool tests that only need a timeline to run over: its size, length,
// background and markers as the test asks. Written by hand (ByteBuilderC),
// not by the engine's writer.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/byte_builder.h"

struct EmptyProjectC {
  std::string m_sName = "Main";
  int32_t m_i32Width = 320;
  int32_t m_i32Height = 200;
  int32_t m_i32Length = 4096;  // ticks; 120 beats a minute and 4 units a beat make 2048 a second
  std::optional<std::array<float, 4>> m_rBackground;  // the frames' clear colour
  std::vector<std::pair<std::string, int32_t>> m_rMarkers;

  std::vector<uint8_t> bytes() const {
    ByteBuilderC composition;
    composition.chunk(
        0x1000, 1,
        ByteBuilderC().str(m_sName).i32(m_i32Width).i32(m_i32Height).i32(m_i32Length).i32(120).i32(4).i32(4).i32(2));
    if (m_rBackground) {
      const auto& c = *m_rBackground;
      composition.chunk(0x1002, 1, ByteBuilderC().f32(c[0]).f32(c[1]).f32(c[2]).f32(c[3]));
    }
    for (const auto& [name, time] : m_rMarkers) composition.chunk(0x3000, 1, ByteBuilderC().str(name).i32(time));
    ByteBuilderC b;
    b.signature()
        .chunk(0x5000, 0x10001, ByteBuilderC().u32(0).u32(10000).str("OpenGL Device Driver"))
        .chunk(0x2000, 0x10001, composition);
    return b.bytes();
  }
};

// Orange frames: what the render and capture tests look for.
inline std::vector<uint8_t> orange_project(int32_t length = 4096) {
  EmptyProjectC p;
  p.m_i32Length = length;
  p.m_rBackground = std::array<float, 4>{1.0f, 0.5f, 0.0f, 1.0f};
  return p.bytes();
}
