/*
 * Text parameter: a string with no track, copied after the base fields in both copy directions.
 * Save writes a base chunk without a track, then the value chunk. Load hands each chunk to
 * read_chunks by id and accepted version.
 */
#include "param/text_param.h"

#include <cstring>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/anim_track.h"

namespace {
constexpr uint32_t CHUNK_VALUE = 0x7000;
// The maximum length passed to write_string for the saved text.
constexpr size_t TEXT_LIMIT = 1024;
}  // namespace

TextParamC::TextParamC(ParamGroupC* parent, const char* name, const char* value, int32_t id, uint32_t style)
    : ParameterC(parent, name, id, style, false, KEY_TYPE_NONE), m_sValue(value ? value : "") {}

TextParamC* TextParamC::create() const { return new TextParamC(nullptr, "", "", 0, 0); }

void TextParamC::copy_from(const EditObjectC* other) {
  ParameterC::copy_from(other);
  // The string is copied in both copy_from and restore_from because no track carries it.
  m_sValue = static_cast<const TextParamC*>(other)->m_sValue;
}

void TextParamC::restore_from(const EditObjectC* other) {
  ParameterC::restore_from(other);
  m_sValue = static_cast<const TextParamC*>(other)->m_sValue;
}

void TextParamC::set_value(int32_t time, const char* value) {
  m_sValue = value ? value : "";
  notify(time);
}

const char* TextParamC::get_value(int32_t, char* buffer, int32_t size) const {
  // For example, the text "abc" with size 2 leaves "ab" in the buffer with no terminator.
  if (buffer && size > 0) std::strncpy(buffer, m_sValue.c_str(), static_cast<size_t>(size));
  return m_sValue.c_str();
}

uint32_t TextParamC::save(ChunkWriterC* writer) {
  // The status of save_base is not checked here; the writer's status is read once at the end.
  save_base(writer, false);
  writer->begin_chunk(CHUNK_VALUE, 1);
  writer->write_string(m_sValue, TEXT_LIMIT);
  writer->end_chunk();
  return writer->get_status();
}

uint32_t TextParamC::load(ChunkReaderC* reader) {
  return read_chunks(reader, {{PARAM_CHUNK_BASE, {1}, [&](uint32_t) { return load_base(reader, false); }},
                              {CHUNK_VALUE, {1}, [&](uint32_t) {
                                 std::string text;
                                 const uint32_t status = reader->read_string(text);
                                 // The value is replaced only after a successful read, so a failed
                                 // read keeps the text from the constructor.
                                 if (status == STATUS_OK) m_sValue = std::move(text);
                                 return status;
                               }}});
}
