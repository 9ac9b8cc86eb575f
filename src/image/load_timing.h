#pragma once
// Process-wide tallies of where picture loading spends its time, for the
// benchmark tools: decoding the stored bytes, and turning the decoded
// picture into a texture (fitting, mipmaps, the uploads). Counting costs two
// clock reads per picture; safe from several threads.
#include <cstdint>

struct PictureLoadTimesC {
  int64_t m_i64DecodeNs = 0;
  int32_t m_i32Decoded = 0;
  int64_t m_i64UploadNs = 0;
  int32_t m_i32Uploaded = 0;
  // Bytes of level 0 of every texture made: the decoded pictures' share of
  // memory while they are kept.
  int64_t m_i64TextureBytes = 0;
};

PictureLoadTimesC picture_load_times();
void reset_picture_load_times();

void add_picture_decode(int64_t ns);
void add_picture_upload(int64_t ns, int64_t texture_bytes);
