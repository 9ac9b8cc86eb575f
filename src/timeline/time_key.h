#pragma once
// A point in time (ticks, relative to its owner's offset) with a key-flag
// word: the keys of time segments, and the base of animation keys.
#include <cstdint>

#include "plugin/edit_object.h"

class TimeKeyC : public EditObjectC {
 public:
  TimeKeyC* create() const override;
  void copy_from(const EditObjectC* other) override;
  // Payload without a chunk header: format byte 2, int32 time, flags byte
  // with bit 0 cleared (bit 0 is editor state and never saved).
  uint32_t save(ChunkWriterC* writer) override;
  // Also reads format 1 (a counted block of skipped words before the time);
  // any other format reads nothing more.
  uint32_t load(ChunkReaderC* reader) override;

  virtual int32_t get_time() const { return m_i32Time; }
  virtual void set_time(int32_t time) { m_i32Time = time; }
  virtual void set_key_flags(int32_t flags) { m_i32KeyFlags = flags; }
  virtual void add_key_flags(int32_t flags) { m_i32KeyFlags |= flags; }
  virtual void remove_key_flags(int32_t flags) { m_i32KeyFlags &= ~flags; }
  virtual void toggle_key_flags(int32_t flags) { m_i32KeyFlags ^= flags; }
  virtual int32_t get_key_flags() const { return m_i32KeyFlags; }

 private:
  int32_t m_i32KeyFlags = 0;
  int32_t m_i32Time = 0;
};
