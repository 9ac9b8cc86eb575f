#pragma once
// Builds chunk-format bytes by hand, independently of the engine's writer,
// so reader tests do not trust the code they check.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ByteBuilderC {
 public:
  ByteBuilderC& raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    m_rBytes.insert(m_rBytes.end(), b, b + n);
    return *this;
  }
  ByteBuilderC& text(const std::string& s) { return raw(s.data(), s.size()); }
  ByteBuilderC& signature() { return text("TORVA|KALINDRO"); }
  ByteBuilderC& u8(uint8_t v) { return raw(&v, 1); }
  ByteBuilderC& u16(uint16_t v) { return u8(v & 0xff).u8(v >> 8); }
  ByteBuilderC& u32(uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
  ByteBuilderC& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  ByteBuilderC& f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
  }
  ByteBuilderC& str(const std::string& s) { return u16(static_cast<uint16_t>(s.size())).text(s); }
  // Header with an explicit size field (header included), payload to follow.
  ByteBuilderC& header(uint32_t id, uint32_t version, uint32_t size) { return u32(id).u32(version).u32(size); }
  // Whole chunk around an already built payload.
  ByteBuilderC& chunk(uint32_t id, uint32_t version, const ByteBuilderC& payload) {
    header(id, version, static_cast<uint32_t>(12 + payload.size()));
    return raw(payload.m_rBytes.data(), payload.size());
  }

  size_t size() const { return m_rBytes.size(); }
  const std::vector<uint8_t>& bytes() const { return m_rBytes; }

 private:
  std::vector<uint8_t> m_rBytes;
};
