#pragma once
// Identity of a plug-in class and of a family of classes.
#include <cstdint>
#include <string>

class ChunkReaderC;
class ChunkWriterC;

// Two words compared as a pair; (0, 0) is the null identifier. Stored as
// 8 bytes, m_ui32IdA first.
class ClassKeyC {
 public:
  constexpr ClassKeyC() = default;
  constexpr ClassKeyC(uint32_t a, uint32_t b) : m_ui32IdA(a), m_ui32IdB(b) {}
  constexpr ClassKeyC(const ClassKeyC&) = default;
  constexpr ClassKeyC& operator=(const ClassKeyC&) = default;
  virtual ~ClassKeyC() = default;

  constexpr bool operator==(const ClassKeyC& o) const { return m_ui32IdA == o.m_ui32IdA && m_ui32IdB == o.m_ui32IdB; }
  constexpr bool is_null() const { return m_ui32IdA == 0 && m_ui32IdB == 0; }
  // " (0x%08x, 0x%08x)", as messages print identifiers.
  std::string to_text() const;

  uint32_t m_ui32IdA = 0;
  uint32_t m_ui32IdB = 0;
};

// Kind of object a class makes: the high byte is the major group (1 effects,
// 2 imported data, 3 graphics device objects). Stored as 4 bytes.
class ClassFamilyIdC {
 public:
  constexpr ClassFamilyIdC() = default;
  constexpr explicit ClassFamilyIdC(uint32_t family) : m_ui32Family(family) {}
  constexpr ClassFamilyIdC(const ClassFamilyIdC&) = default;
  constexpr ClassFamilyIdC& operator=(const ClassFamilyIdC&) = default;
  virtual ~ClassFamilyIdC() = default;

  constexpr bool operator==(const ClassFamilyIdC& o) const { return m_ui32Family == o.m_ui32Family; }

  uint32_t m_ui32Family = 0;
};

constexpr uint32_t FAMILY_NONE = 0x00000000;  // as a file-parameter filter: any family
constexpr uint32_t FAMILY_EFFECT = 0x01000000;
constexpr uint32_t FAMILY_SCENE_DATA = 0x02000000;
constexpr uint32_t FAMILY_IMAGE_DATA = 0x02000001;
constexpr uint32_t FAMILY_IMAGE_MAPS = 0x02020305;
constexpr uint32_t FAMILY_DEVICE_DRIVER = 0x03000001;
constexpr uint32_t FAMILY_VIEWPORT = 0x03000002;
constexpr uint32_t FAMILY_GUI_DRAW = 0x03000003;
constexpr uint32_t FAMILY_GRAPHICS_BUFFER = 0x03000004;

// The OpenGL device driver, required by every class that draws.
inline const ClassKeyC OPENGL_DEVICE_CLASS_ID{0, 10000};

uint32_t read_class_key(ChunkReaderC* reader, ClassKeyC& key);
uint32_t write_class_key(ChunkWriterC* writer, const ClassKeyC& key);
uint32_t read_family_id(ChunkReaderC* reader, ClassFamilyIdC& family);
uint32_t write_family_id(ChunkWriterC* writer, const ClassFamilyIdC& family);
