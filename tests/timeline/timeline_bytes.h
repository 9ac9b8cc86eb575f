#pragma once
// Hand-built payloads of time segments, effects, layers and compositions,
// written independently of the engine's save code.
#include <initializer_list>
#include <string>
#include <vector>

#include "io/chunk_reader.h"
#include "io/status.h"
#include "plugin/class_key.h"
#include "support/byte_builder.h"

inline ByteBuilderC& append(ByteBuilderC& to, const ByteBuilderC& from) {
  return to.raw(from.bytes().data(), from.size());
}

struct KeyBytesC {
  int32_t m_i32Time;
  uint8_t m_ui8Flags = 0;
};

// Segment as written: offset chunk v2, then one key chunk v2 per key.
inline ByteBuilderC span_bytes(int32_t offset, std::initializer_list<KeyBytesC> keys) {
  ByteBuilderC b;
  b.chunk(0x1000, 2, ByteBuilderC().u32(static_cast<uint32_t>(offset)));
  for (const KeyBytesC& k : keys) {
    b.chunk(0x2000, 2, ByteBuilderC().u8(2).u32(static_cast<uint32_t>(k.m_i32Time)).u8(k.m_ui8Flags));
  }
  return b;
}

// One layer chunk entry: class id, class name, then the base chunk of a
// test effect (instance name, flags, segment).
inline ByteBuilderC effect_chunk(const ClassKeyC& id, const std::string& class_name, const std::string& name,
                                 uint32_t flags, const ByteBuilderC& span, uint32_t version = 1) {
  ByteBuilderC base = ByteBuilderC().str(name).u32(flags);
  append(base, span);
  ByteBuilderC payload = ByteBuilderC().u32(id.m_ui32IdA).u32(id.m_ui32IdB).str(class_name);
  payload.chunk(0x1000, 1, base);
  return ByteBuilderC().chunk(0x2000, version, payload);
}

// Layer payload: header chunk, then the given effect chunks in file order.
inline ByteBuilderC layer_bytes(const std::string& name, uint32_t flags, const ByteBuilderC& span,
                                std::initializer_list<ByteBuilderC> effects) {
  ByteBuilderC header = ByteBuilderC().str(name).u32(flags);
  append(header, span);
  ByteBuilderC b = ByteBuilderC().chunk(0x1000, 1, header);
  for (const ByteBuilderC& e : effects) append(b, e);
  return b;
}

// Signature, then `payload` inside one top-level chunk, as a project holds a composition.
inline std::vector<uint8_t> in_project_chunk(const ByteBuilderC& payload) {
  return ByteBuilderC().signature().chunk(0x2000, 0x10001, payload).bytes();
}

// Opens `bytes` (signature first) and runs `load` inside the first top-level
// chunk, as the project loader would. The bytes must outlive the reader.
template <typename LoadT>
uint32_t load_in_chunk(MemoryChunkReaderC& reader, const std::vector<uint8_t>& bytes, LoadT load) {
  if (reader.open_memory(bytes.data(), bytes.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH) != STATUS_OK)
    return STATUS_NOT_OPEN;
  const uint32_t begin = reader.begin_chunk();
  if (begin != STATUS_OK) return begin;
  const uint32_t status = load(&reader);
  reader.end_chunk();
  return status;
}
