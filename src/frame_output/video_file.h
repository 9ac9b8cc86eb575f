#pragma once
// A video file written while frames arrive: pictures (8-bit RGB) and the
// music's samples encoded with the system's FFmpeg libraries and muxed into
// MP4, Matroska or WebM. The file grows under a temporary name beside the
// final one and takes the final name only when close() has finished it, so
// a failure never leaves a partial file under that name.
//
// Codecs: "h264" (libx264), "vp9" (libvpx) or "ffv1" (lossless; Matroska
// only); by default H.264 where the container takes it and the encoder is
// there, else VP9, else FFV1. Sound: AAC in MP4 and Matroska, Opus (else
// Vorbis) in WebM. One thread at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "authoring/frame_rate.h"

struct FrameC;

struct VideoSettingsC {
  std::string m_sPath;   // ends in .mp4, .mkv or .webm
  std::string m_sCodec;  // "" for the container's default
  int m_i32Width = 0;
  int m_i32Height = 0;
  FrameRateC m_rRate{25, 1};
  int m_i32Crf = -1;  // quality for h264 and vp9 (lower is better); -1 the default
  bool m_bAudio = false;  // samples: 44100 Hz, stereo, signed 16 bit, interleaved
};

// The video codecs the option names.
constexpr const char* VIDEO_CODECS[] = {"h264", "vp9", "ffv1"};

class VideoFileC {
 public:
  VideoFileC();
  ~VideoFileC();  // abandons a file not closed
  VideoFileC(const VideoFileC&) = delete;
  VideoFileC& operator=(const VideoFileC&) = delete;

  // Chooses the container and codecs and creates the temporary file; "" or
  // what is wrong, for a message after the output's name.
  std::string open(const VideoSettingsC& settings);
  // The next picture (rows bottom first, the size opened with); it shows
  // from frame_count / rate seconds on.
  std::string write_picture(const FrameC& frame);
  // The next `frames` sample frames of the sound track.
  std::string write_samples(const int16_t* samples, int frames);
  // Drains the encoders, finishes the file and gives it its final name.
  std::string close();
  // Removes the temporary file; nothing is left.
  void abandon();

  int64_t get_picture_count() const;
  // "h264", "vp9" or "ffv1" once open.
  std::string get_codec() const;

 private:
  struct StateC;
  std::unique_ptr<StateC> m_pState;
};
