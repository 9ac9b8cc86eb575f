/*
 * Decodes a whole file in one call to read_video. It picks the best video stream, which must
 * exist, and the best audio stream, which is optional, then opens a decoder for each and routes
 * every packet to decode_packets by stream index. decode_packets drains each frame a packet
 * yields, turning pictures into packed RGB24 and sound into mono float through converter contexts
 * that read_video owns and frees. After the last packet, each decoder gets a null packet so frames
 * it still holds come out. Everything accumulates in the caller's DecodedVideoC.
 */
#pragma once
// Video files written by `kalindro capture`, read back independently of the
// writer through libavformat and libavcodec: every picture as 8-bit RGB
// (top row first) with its time, and the sound as one channel of floats
// with the time of its first sample.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>
#include <vector>

// read_video fills this; m_rPictures and m_rPictureTimes grow together, one entry per picture in
// the order the decoder returns them.
struct DecodedVideoC {
  std::string m_sVideoCodec;
  int m_i32Width = 0;
  int m_i32Height = 0;
  double m_dFrameRate = 0;  // the stream's average
  double m_dDuration = 0;   // the container's, in seconds
  std::vector<std::vector<uint8_t>> m_rPictures;
  std::vector<double> m_rPictureTimes;  // seconds
  bool m_bHasSound = false;
  int m_i32SampleRate = 0;
  double m_dSoundStart = 0;   // seconds, of the first decoded sample
  std::vector<float> m_rSound;  // left and right averaged
};

namespace video_reader_detail {

// Sends one packet, or with nullptr the end-of-stream signal, and appends every frame returned to
// out; it returns false only when the decoder refuses the packet. scale is created on the first
// picture and reused; resample must be ready for an audio stream.
inline bool decode_packets(AVCodecContext* codec, AVPacket* packet, AVFrame* frame, double time_base,
                           DecodedVideoC& out, SwsContext*& scale, SwrContext* resample, bool& sound_started) {
  if (avcodec_send_packet(codec, packet) < 0) return false;
  // Runs until the decoder needs more input or has finished; frame is reused, and each receive
  // replaces what it held.
  while (avcodec_receive_frame(codec, frame) == 0) {
    const int64_t pts = frame->best_effort_timestamp;
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
      // Width and height are the same in and out, so only the pixel format changes; the cached
      // context is rebuilt only when a frame's size or format differs from the last one.
      scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, nullptr, nullptr,
                                   nullptr);
      // Rows are packed with no padding, matching the stride below: a 640×480 picture takes 921600
      // bytes.
      std::vector<uint8_t> rgb(static_cast<size_t>(frame->width) * frame->height * 3);
      uint8_t* planes[1] = {rgb.data()};
      const int strides[1] = {frame->width * 3};
      sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
      out.m_rPictures.push_back(std::move(rgb));
      // A missing timestamp counts as 0; otherwise, pts 3003 at a time base of 1/90000 gives
      // 0.0334 s.
      out.m_rPictureTimes.push_back(pts == AV_NOPTS_VALUE ? 0 : pts * time_base);
    } else {
      // Only the first audio frame sets the start, and later samples are appended after it.
      if (!sound_started) {
        sound_started = true;
        out.m_dSoundStart = pts == AV_NOPTS_VALUE ? 0 : pts * time_base;
      }
      // Room for twice the input count plus 64 floats, one per mono sample, so samples the
      // resampler held from earlier calls also fit; 1024 input samples give 2112.
      std::vector<float> mono(static_cast<size_t>(frame->nb_samples) * 2 + 64);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(mono.data())};
      const int got = swr_convert(resample, planes, static_cast<int>(mono.size()),
                                  const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      // Only the samples actually written are kept; a negative result appends nothing.
      if (got > 0) out.m_rSound.insert(out.m_rSound.end(), mono.begin(), mono.begin() + got);
    }
  }
  return true;
}

}  // namespace video_reader_detail

// False when the file does not open or a stream does not decode.
inline bool read_video(const std::string& path, DecodedVideoC& out) {
  AVFormatContext* format = nullptr;
  // When opening fails, nothing has been allocated that needs freeing here.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
  bool ok = avformat_find_stream_info(format, nullptr) >= 0;
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* codecs[2] = {nullptr, nullptr};
  double time_bases[2] = {0, 0};
  const int streams[2] = {video, sound};
  // A missing video stream fails the read, while a missing audio stream is skipped.
  ok = ok && video >= 0;
  for (int i = 0; ok && i < 2; ++i) {
    if (streams[i] < 0) continue;
    const AVStream* stream = format->streams[streams[i]];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    codecs[i] = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    // A chosen stream with no decoder also fails the whole read.
    ok = codecs[i] && avcodec_parameters_to_context(codecs[i], stream->codecpar) >= 0 &&
         avcodec_open2(codecs[i], decoder, nullptr) >= 0;
    time_bases[i] = av_q2d(stream->time_base);
  }
  SwrContext* resample = nullptr;
  if (ok) {
    const AVStream* v = format->streams[video];
    out.m_sVideoCodec = avcodec_get_name(v->codecpar->codec_id);
    out.m_i32Width = v->codecpar->width;
    out.m_i32Height = v->codecpar->height;
    out.m_dFrameRate = av_q2d(v->avg_frame_rate);
    // The container duration is in AV_TIME_BASE units (microseconds); an unknown or non-positive
    // one is stored as 0.
    out.m_dDuration = format->duration > 0 ? format->duration / static_cast<double>(AV_TIME_BASE) : 0;
    out.m_bHasSound = sound >= 0;
    if (codecs[1]) {
      out.m_i32SampleRate = codecs[1]->sample_rate;
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      // Input and output rates are equal, so swresample only mixes down to one channel and
      // converts to packed float.
      ok = swr_alloc_set_opts2(&resample, &mono, AV_SAMPLE_FMT_FLT, codecs[1]->sample_rate, &codecs[1]->ch_layout,
                               codecs[1]->sample_fmt, codecs[1]->sample_rate, 0, nullptr) >= 0 &&
           swr_init(resample) >= 0;
    }
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scale = nullptr;
  bool sound_started = false;
  // Packets from other streams are ignored; av_packet_unref releases each buffer before the next
  // read.
  while (ok && av_read_frame(format, packet) >= 0) {
    for (int i = 0; i < 2; ++i) {
      if (codecs[i] && packet->stream_index == streams[i])
        ok = video_reader_detail::decode_packets(codecs[i], packet, frame, time_bases[i], out, scale, resample,
                                                 sound_started);
    }
    av_packet_unref(packet);
  }
  // The null packet starts draining mode, so frames the decoder held back for reordering are
  // delivered.
  for (int i = 0; ok && i < 2; ++i) {
    if (codecs[i])
      ok = video_reader_detail::decode_packets(codecs[i], nullptr, frame, time_bases[i], out, scale, resample,
                                               sound_started);
  }
  // Cleanup runs whether or not ok is set; each pointer is null or owned here, and these libav
  // free functions accept null.
  sws_freeContext(scale);
  swr_free(&resample);
  av_frame_free(&frame);
  av_packet_free(&packet);
  for (AVCodecContext*& c : codecs) avcodec_free_context(&c);
  avformat_close_input(&format);
  return ok;
}
