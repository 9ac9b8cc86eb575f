/*
 * Writes an audio-video file through FFmpeg. open() picks the container from the path's extension
 * and a video encoder, then sets up the video and optional audio encoders and streams. It creates
 * a uniquely named temporary file next to the target and writes the header. write_picture()
 * converts each bottom-up RGB frame to the encoder's YUV format and encodes it. write_samples()
 * resamples 16-bit stereo into a sample queue that is drained in whole encoder frames. close()
 * drains both encoders, writes the trailer and renames the temporary file into place; until then
 * the state's destructor removes it. The other calls need a successful open() first.
 */
#include "frame_output/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "frame_output/frame_pipeline.h"
#include "platform/debug_output.h"

namespace {

constexpr int SAMPLE_RATE = 44100;

// av_strerror fills the zeroed buffer, sized to FFmpeg's maximum, with a description of the
// negative error code.
std::string av_text(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

struct ContainerC {
  const char* m_sExtension;
  const char* m_sFormat;  // libavformat's short name
  // Tried in this order when no codec is asked for; null entries pad shorter lists and are
  // skipped.
  const char* m_rCodecs[3];  // by preference
};

constexpr ContainerC CONTAINERS[] = {
    {".mp4", "mp4", {"h264", "vp9", nullptr}},
    {".mkv", "matroska", {"h264", "vp9", "ffv1"}},
    {".webm", "webm", {"vp9", nullptr, nullptr}},
};

// Maps the option's codec names to FFmpeg encoder names; any other name gives null.
const char* encoder_name(const std::string& codec) {
  if (codec == "h264") return "libx264";
  if (codec == "vp9") return "libvpx-vp9";
  if (codec == "ffv1") return "ffv1";
  return nullptr;
}

bool container_takes(const ContainerC& container, const std::string& codec) {
  for (const char* c : container.m_rCodecs) {
    if (c && codec == c) return true;
  }
  return false;
}

// The libraries' own reports are diagnostics: our messages say what failed.
void log_to_debug_output(void* object, int level, const char* format, va_list arguments) {
  // In FFmpeg higher levels are more verbose, so errors, warnings and information pass and verbose
  // and debug output are dropped.
  if (level > AV_LOG_INFO) return;
  char line[1024];
  int prefix = 1;
  av_log_format_line2(object, level, format, arguments, line, sizeof line, &prefix);
  debug_output(line);
}

// Deleters for the unique_ptr members, since FFmpeg's free functions take a pointer to the
// pointer.
void free_codec(AVCodecContext* c) { avcodec_free_context(&c); }
void free_frame(AVFrame* f) { av_frame_free(&f); }
void free_packet(AVPacket* p) { av_packet_free(&p); }

}  // namespace

struct VideoFileC::StateC {
  VideoSettingsC m_rSettings;
  std::string m_sCodec;
  std::string m_sTemporary;
  AVFormatContext* m_pFormat = nullptr;
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> m_pVideo{nullptr, free_codec};
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> m_pAudio{nullptr, free_codec};
  AVStream* m_pVideoStream = nullptr;
  AVStream* m_pAudioStream = nullptr;
  SwsContext* m_pScale = nullptr;
  SwrContext* m_pResample = nullptr;
  AVAudioFifo* m_pFifo = nullptr;
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> m_pPicture{nullptr, free_frame};
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> m_pSamples{nullptr, free_frame};
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> m_pPacket{nullptr, free_packet};
  int64_t m_i64Pictures = 0;
  int64_t m_i64SamplesOut = 0;  // in the audio encoder's rate
  bool m_bClosed = false;

  // Closes the output if it is still open and frees the FFmpeg objects. The temporary file is
  // removed unless close() finished and renamed it, so abandon() and a failed open() leave no file
  // behind.
  ~StateC() {
    sws_freeContext(m_pScale);
    swr_free(&m_pResample);
    if (m_pFifo) av_audio_fifo_free(m_pFifo);
    if (m_pFormat) {
      if (m_pFormat->pb) avio_closep(&m_pFormat->pb);
      avformat_free_context(m_pFormat);
    }
    if (!m_bClosed && !m_sTemporary.empty()) ::unlink(m_sTemporary.c_str());
  }

  // Sends `frame` (null drains) and writes whatever packets come out.
  std::string encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    // A null frame puts the encoder into draining mode; the loop then collects every delayed
    // packet until AVERROR_EOF.
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) return "encoding failed: " + av_text(result);
    for (;;) {
      result = avcodec_receive_packet(codec, m_pPacket.get());
      // EAGAIN means the encoder wants more input; both it and EOF end this call without a
      // problem.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return "";
      if (result < 0) return "encoding failed: " + av_text(result);
      // Packet times come in the encoder's time base and are converted to the stream's, which
      // writing the header may have changed.
      av_packet_rescale_ts(m_pPacket.get(), codec->time_base, stream->time_base);
      m_pPacket->stream_index = stream->index;
      // av_interleaved_write_frame takes over the packet's data and leaves the packet blank for
      // the next receive.
      result = av_interleaved_write_frame(m_pFormat, m_pPacket.get());
      if (result < 0) return av_text(result);
    }
  }

  std::string open_video(const AVCodec* encoder) {
    m_pVideo.reset(avcodec_alloc_context3(encoder));
    if (!m_pVideo) return "out of memory";
    AVCodecContext* c = m_pVideo.get();
    c->width = m_rSettings.m_i32Width;
    c->height = m_rSettings.m_i32Height;
    const FrameRateC& rate = m_rSettings.m_rRate;
    // The time base is one frame period: 25/1 fps gives 1/25 and 30000/1001 gives 1001/30000, so
    // each picture's pts is simply its frame number.
    c->time_base = AVRational{static_cast<int>(rate.m_i64Den), static_cast<int>(rate.m_i64Num)};
    c->framerate = AVRational{static_cast<int>(rate.m_i64Num), static_cast<int>(rate.m_i64Den)};
    // FFV1 keeps full chroma resolution; the other codecs use 4:2:0.
    c->pix_fmt = m_sCodec == "ffv1" ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
    // One keyframe per ten seconds, kept between 1 and 600 frames: 25 fps gives 250, 30000/1001
    // gives 299 and 120 fps gives 600.
    c->gop_size = static_cast<int>(std::clamp<int64_t>(10 * rate.m_i64Num / rate.m_i64Den, 1, 600));
    // Containers with this flag want the codec headers out of band, so the encoder is told to
    // supply them.
    if (m_pFormat->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int crf = m_rSettings.m_i32Crf;
    if (m_sCodec == "h264") {
      if (crf > 51) return "the h264 quality (--crf) goes from 0 to 51, not " + std::to_string(crf);
      av_opt_set(c->priv_data, "preset", "veryfast", 0);
      // A negative crf means the default, 18 for h264 here and 24 for vp9 below.
      av_opt_set_double(c->priv_data, "crf", crf >= 0 ? crf : 18, 0);
    } else if (m_sCodec == "vp9") {
      // Constant quality, tuned for speed: captures are made often.
      c->bit_rate = 0;
      av_opt_set_int(c->priv_data, "crf", crf >= 0 ? crf : 24, 0);
      av_opt_set(c->priv_data, "deadline", "realtime", 0);
      av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
      av_opt_set_int(c->priv_data, "row-mt", 1, 0);
    }
    // (width | height) & 1 is nonzero when either side is odd, so 1921x1080 is refused before the
    // encoder opens.
    if (c->pix_fmt == AV_PIX_FMT_YUV420P && ((c->width | c->height) & 1))
      return "4:2:0 video needs an even width and height, not " + std::to_string(c->width) + "x" +
             std::to_string(c->height);
    int result = avcodec_open2(c, encoder, nullptr);
    if (result < 0) return "cannot start the " + m_sCodec + " encoder: " + av_text(result);
    m_pVideoStream = avformat_new_stream(m_pFormat, nullptr);
    if (!m_pVideoStream) return "out of memory";
    // The stream starts with the encoder's time base; the header may replace it, which is why
    // encode() rescales packets.
    m_pVideoStream->time_base = c->time_base;
    m_pVideoStream->avg_frame_rate = c->framerate;
    result = avcodec_parameters_from_context(m_pVideoStream->codecpar, c);
    if (result < 0) return av_text(result);
    m_pPicture.reset(av_frame_alloc());
    if (!m_pPicture) return "out of memory";
    m_pPicture->format = c->pix_fmt;
    m_pPicture->width = c->width;
    m_pPicture->height = c->height;
    // One reusable picture buffer; av_frame_make_writable before each picture copies it only while
    // the encoder still holds a reference.
    if (av_frame_get_buffer(m_pPicture.get(), 0) < 0) return "out of memory";
    // Same size in and out, so the scaler only converts RGB24 to the encoder's pixel format.
    m_pScale = sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height, c->pix_fmt, SWS_BILINEAR,
                              nullptr, nullptr, nullptr);
    return m_pScale ? "" : "cannot convert RGB to " + std::string(av_get_pix_fmt_name(c->pix_fmt));
  }

  std::string open_audio(const char* format_name) {
    const AVCodec* encoder = nullptr;
    // WebM gets Opus, else Vorbis; every other container gets FFmpeg's AAC encoder.
    if (std::strcmp(format_name, "webm") == 0) {
      encoder = avcodec_find_encoder_by_name("libopus");
      if (!encoder) encoder = avcodec_find_encoder_by_name("libvorbis");
    } else {
      encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    }
    if (!encoder) return "no sound encoder for this container in the FFmpeg libraries";
    m_pAudio.reset(avcodec_alloc_context3(encoder));
    if (!m_pAudio) return "out of memory";
    AVCodecContext* c = m_pAudio.get();
    // The encoder's first listed sample format, or planar float when it lists none.
    c->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    // The first rate the encoder offers that is at least ours (Opus: 48000).
    c->sample_rate = SAMPLE_RATE;
    if (encoder->supported_samplerates) {
      bool ours = false;
      // Walks the zero-terminated list of rates; encoders that list no rates keep 44100.
      for (const int* r = encoder->supported_samplerates; *r; ++r) ours = ours || *r == SAMPLE_RATE;
      if (!ours) c->sample_rate = 48000;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    c->bit_rate = 192000;
    c->time_base = AVRational{1, c->sample_rate};
    if (m_pFormat->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(c, encoder, nullptr);
    if (result < 0) return std::string("cannot start the sound encoder: ") + av_text(result);
    m_pAudioStream = avformat_new_stream(m_pFormat, nullptr);
    if (!m_pAudioStream) return "out of memory";
    m_pAudioStream->time_base = c->time_base;
    result = avcodec_parameters_from_context(m_pAudioStream->codecpar, c);
    if (result < 0) return av_text(result);
    // Converts interleaved signed 16-bit stereo at 44100 Hz to the encoder's layout, sample format
    // and rate.
    result = swr_alloc_set_opts2(&m_pResample, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo,
                                 AV_SAMPLE_FMT_S16, SAMPLE_RATE, 0, nullptr);
    if (result < 0 || swr_init(m_pResample) < 0) return "cannot convert the music for the sound encoder";
    // Starts with room for one encoder frame; av_audio_fifo_write grows it as needed.
    m_pFifo = av_audio_fifo_alloc(c->sample_fmt, 2, c->frame_size > 0 ? c->frame_size : 1024);
    m_pSamples.reset(av_frame_alloc());
    if (!m_pFifo || !m_pSamples) return "out of memory";
    return "";
  }

  // Encoders with a variable frame size report 0 and get 1024-sample frames here.
  int audio_frame_size() const { return m_pAudio->frame_size > 0 ? m_pAudio->frame_size : 1024; }

  // Encodes what the queue holds in whole encoder frames; all of it when
  // `last`.
  std::string drain_samples(bool last) {
    AVCodecContext* c = m_pAudio.get();
    const int size = audio_frame_size();
    // With 1024-sample frames and 2500 queued, two full frames are sent and 452 samples stay; with
    // last set, those 452 go out as a final short frame.
    while (av_audio_fifo_size(m_pFifo) >= size || (last && av_audio_fifo_size(m_pFifo) > 0)) {
      const int n = std::min(size, av_audio_fifo_size(m_pFifo));
      AVFrame* f = m_pSamples.get();
      av_frame_unref(f);
      f->nb_samples = n;
      f->format = c->sample_fmt;
      f->sample_rate = c->sample_rate;
      av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
      if (av_frame_get_buffer(f, 0) < 0) return "out of memory";
      if (av_audio_fifo_read(m_pFifo, reinterpret_cast<void**>(f->data), n) != n) return "sound queue failed";
      // pts counts samples at the encoder's rate, matching its 1/sample_rate time base.
      f->pts = m_i64SamplesOut;
      m_i64SamplesOut += n;
      const std::string problem = encode(c, m_pAudioStream, f);
      if (!problem.empty()) return problem;
    }
    return "";
  }

  // Converts `frames` input frames (null: what the resampler still holds)
  // into the queue.
  std::string queue_samples(const int16_t* samples, int frames) {
    AVCodecContext* c = m_pAudio.get();
    // An upper bound on the output for this input plus what the resampler still holds; 0 means
    // there is nothing to queue.
    const int room = swr_get_out_samples(m_pResample, frames);
    if (room < 0) return "sound conversion failed";
    if (room == 0) return "";
    uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, 2, room, c->sample_fmt, 0) < 0) return "out of memory";
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    // With null input swr_convert flushes the samples the resampler has delayed.
    const int got = swr_convert(m_pResample, converted, room, samples ? in : nullptr, samples ? frames : 0);
    std::string problem;
    if (got < 0) problem = "sound conversion failed";
    else if (got > 0 && av_audio_fifo_write(m_pFifo, reinterpret_cast<void**>(converted), got) != got)
      problem = "out of memory";
    // The allocation made one sample block and one pointer array, and both are freed whether or
    // not conversion succeeded.
    av_freep(&converted[0]);
    av_freep(&converted);
    return problem;
  }
};

VideoFileC::VideoFileC() = default;
VideoFileC::~VideoFileC() = default;

std::string VideoFileC::open(const VideoSettingsC& settings) {
  // The log callback is global to the FFmpeg libraries and stays set after this object ends.
  av_log_set_callback(log_to_debug_output);
  // Replacing an earlier state destroys it, which removes that state's unfinished temporary file.
  m_pState = std::make_unique<StateC>();
  StateC& s = *m_pState;
  s.m_rSettings = settings;
  const std::filesystem::path path(settings.m_sPath);
  const std::string extension = path.extension().string();
  const ContainerC* container = nullptr;
  for (const ContainerC& c : CONTAINERS) {
    // The extension is compared exactly, so ".MP4" matches no container.
    if (extension == c.m_sExtension) container = &c;
  }
  if (!container) return "unknown container \"" + extension + "\" (the name must end in .mp4, .mkv or .webm)";
  if (!settings.m_sCodec.empty() && !container_takes(*container, settings.m_sCodec))
    return "a " + extension + " file cannot hold " + settings.m_sCodec + " video";
  const AVCodec* encoder = nullptr;
  if (settings.m_sCodec.empty()) {
    // Takes the first codec in the container's list whose encoder is present; once one is found
    // the rest are skipped.
    for (const char* codec : container->m_rCodecs) {
      if (!codec || encoder) continue;
      encoder = avcodec_find_encoder_by_name(encoder_name(codec));
      if (encoder) s.m_sCodec = codec;
    }
    if (!encoder) return "the FFmpeg libraries here have no video encoder for " + extension + " files";
  } else {
    s.m_sCodec = settings.m_sCodec;
    encoder = avcodec_find_encoder_by_name(encoder_name(settings.m_sCodec));
    if (!encoder) return "the FFmpeg libraries here have no " + settings.m_sCodec + " encoder";
  }

  // The output format comes from the container's short name, not from guessing by the path.
  int result = avformat_alloc_output_context2(&s.m_pFormat, nullptr, container->m_sFormat, nullptr);
  if (result < 0 || !s.m_pFormat) return "cannot make a " + extension + " file: " + av_text(result);
  std::string problem = s.open_video(encoder);
  if (problem.empty() && settings.m_bAudio) problem = s.open_audio(container->m_sFormat);
  if (!problem.empty()) return problem;

  // A new file beside the final one; the same folder, so the rename at the
  // end cannot cross file systems.
  for (unsigned attempt = 0; s.m_sTemporary.empty() && attempt < 100; ++attempt) {
    // Names run out.mp4.part-1234-0, then -1 and so on, for process 1234. O_EXCL fails with EEXIST
    // on a name already taken, up to 100 names are tried, and any other error stops at once with
    // its message.
    const std::string name = settings.m_sPath + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      // Only the name is kept; the descriptor is closed and avio_open below opens the file again
      // by name.
      s.m_sTemporary = name;
    } else if (errno != EEXIST) {
      return std::strerror(errno);
    }
  }
  if (s.m_sTemporary.empty()) return "no temporary file could be made beside it";
  result = avio_open(&s.m_pFormat->pb, s.m_sTemporary.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) return av_text(result);
  result = avformat_write_header(s.m_pFormat, nullptr);
  if (result < 0) return av_text(result);
  s.m_pPacket.reset(av_packet_alloc());
  return s.m_pPacket ? "" : "out of memory";
}

std::string VideoFileC::write_picture(const FrameC& frame) {
  StateC& s = *m_pState;
  AVCodecContext* c = s.m_pVideo.get();
  // The scaler and the picture buffer were made for the opened size, so other sizes are refused.
  if (frame.m_i32Width != c->width || frame.m_i32Height != c->height) return "a picture of another size";
  if (av_frame_make_writable(s.m_pPicture.get()) < 0) return "out of memory";
  // Rows bottom first: start at the last and step back.
  const int stride = frame.m_i32Width * 3;
  // Starts at the last row and steps back with a negative stride. For 640x480 the stride is 1920,
  // so the first row read begins at byte 1920 × 479 and each next row 1920 bytes earlier, and the
  // encoder gets the picture top row first.
  const uint8_t* source[1] = {frame.m_rPixels.data() + static_cast<size_t>(stride) * (frame.m_i32Height - 1)};
  const int strides[1] = {-stride};
  sws_scale(s.m_pScale, source, strides, 0, frame.m_i32Height, s.m_pPicture->data, s.m_pPicture->linesize);
  // pts is the picture count in the encoder's frame-period time base; the same count is what
  // get_picture_count() reports.
  s.m_pPicture->pts = s.m_i64Pictures++;
  return s.encode(c, s.m_pVideoStream, s.m_pPicture.get());
}

std::string VideoFileC::write_samples(const int16_t* samples, int frames) {
  StateC& s = *m_pState;
  // Without an audio stream, or with no frames, the samples are ignored.
  if (!s.m_pAudio || frames <= 0) return "";
  std::string problem = s.queue_samples(samples, frames);
  // Only whole encoder frames are encoded here; the remainder waits for later samples or close().
  return problem.empty() ? s.drain_samples(false) : problem;
}

std::string VideoFileC::close() {
  StateC& s = *m_pState;
  // Video is drained first; on any problem the file is not renamed, and the temporary file stays
  // until the state is destroyed.
  std::string problem = s.encode(s.m_pVideo.get(), s.m_pVideoStream, nullptr);
  if (problem.empty() && s.m_pAudio) {
    // Flushes the resampler, sends the last short frame, then drains the audio encoder, in that
    // order so every queued sample reaches the encoder before it is drained.
    problem = s.queue_samples(nullptr, 0);
    if (problem.empty()) problem = s.drain_samples(true);
    if (problem.empty()) problem = s.encode(s.m_pAudio.get(), s.m_pAudioStream, nullptr);
  }
  if (!problem.empty()) return problem;
  int result = av_write_trailer(s.m_pFormat);
  if (result < 0) return av_text(result);
  // The output is closed before the rename, so every byte is written under the temporary name.
  result = avio_closep(&s.m_pFormat->pb);
  if (result < 0) return av_text(result);
  if (::rename(s.m_sTemporary.c_str(), s.m_rSettings.m_sPath.c_str()) != 0) return std::strerror(errno);
  // Set only after a successful rename, so the destructor no longer removes the file.
  s.m_bClosed = true;
  return "";
}

// Destroying the state closes the output and removes the temporary file; after this the write
// calls need another open().
void VideoFileC::abandon() { m_pState.reset(); }

int64_t VideoFileC::get_picture_count() const { return m_pState ? m_pState->m_i64Pictures : 0; }

std::string VideoFileC::get_codec() const { return m_pState ? m_pState->m_sCodec : ""; }
