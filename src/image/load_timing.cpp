/*
 * Keeps process-wide atomic totals of decode and upload time, their counts and texture bytes; the
 * add functions accumulate, and picture_load_times reads each counter in turn into a snapshot.
 */
#include "image/load_timing.h"

#include <atomic>

namespace {
std::atomic<int64_t> g_i64DecodeNs{0};
std::atomic<int32_t> g_i32Decoded{0};
std::atomic<int64_t> g_i64UploadNs{0};
std::atomic<int32_t> g_i32Uploaded{0};
std::atomic<int64_t> g_i64TextureBytes{0};
}  // namespace

PictureLoadTimesC picture_load_times() {
  PictureLoadTimesC t;
  t.m_i64DecodeNs = g_i64DecodeNs.load();
  t.m_i32Decoded = g_i32Decoded.load();
  t.m_i64UploadNs = g_i64UploadNs.load();
  t.m_i32Uploaded = g_i32Uploaded.load();
  t.m_i64TextureBytes = g_i64TextureBytes.load();
  return t;
}

void reset_picture_load_times() {
  g_i64DecodeNs = 0;
  g_i32Decoded = 0;
  g_i64UploadNs = 0;
  g_i32Uploaded = 0;
  g_i64TextureBytes = 0;
}

void add_picture_decode(int64_t ns) {
  g_i64DecodeNs += ns;
  ++g_i32Decoded;
}

// Adds one texture's upload time and level-0 bytes and counts it.
void add_picture_upload(int64_t ns, int64_t texture_bytes) {
  g_i64UploadNs += ns;
  ++g_i32Uploaded;
  g_i64TextureBytes += texture_bytes;
}
