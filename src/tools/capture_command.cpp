/*
 * Draws a project's frames into a video file with its music for the `capture` subcommand. capture
 * loads the project through FrameDrawerC and turns --from and --to into a first tick and a frame
 * count with resolve_span. It then opens the sound with CaptureSoundC and the VideoFileC, and has
 * draw_sequence feed frames to a FramePipelineC whose worker writes each picture and then the
 * music up to that picture's end. InterruptGuardC's handler sets g_bInterrupted, which
 * draw_sequence is given so it can stop early; finish_video then closes or abandons the file and
 * picks the exit status.
 */
#include "tools/capture_command.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/music_samples.h"
#include "audio/sound_library.h"
#include "authoring/song_time.h"
#include "frame_output/frame_pipeline.h"
#include "frame_output/video_file.h"
#include "io/whole_file.h"
#include "timeline/composition.h"
#include "tools/frame_drawer.h"
#include "tools/production_source.h"
#include "tools/progress.h"
#include "tools/tool_options.h"

namespace {

// Exit status of a capture stopped by Ctrl-C (the shells' 128 + SIGINT); the
// file holds what was drawn until then.
constexpr int EXIT_INTERRUPTED = 130;

// Option values bound by add_capture_command; m_i32Crf stays -1 when --crf is not given and is
// passed to the video settings as is.
struct CaptureOptionsC {
  std::string m_sProject;
  std::string m_sOut;
  std::string m_sModules;
  std::string m_sMusic;
  std::string m_sSize;
  std::string m_sFrom;
  std::string m_sTo;
  std::string m_sCodec;
  std::string m_sFps = "30";
  int m_i32Crf = -1;
};

// Written only by on_interrupt and reset by InterruptGuardC; volatile sig_atomic_t is the type a
// signal handler may safely write.
volatile std::sig_atomic_t g_bInterrupted = 0;

void on_interrupt(int) {
  g_bInterrupted = 1;
  // A second Ctrl-C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

// Ctrl-C asks the capture to stop and finish its file. Installed before the
// window opens, so the windowing library leaves it in place.
class InterruptGuardC {
 public:
  InterruptGuardC() {
    g_bInterrupted = 0;
    // The previous handler is kept so the destructor puts it back on every return path out of
    // capture.
    m_pPrevious = std::signal(SIGINT, on_interrupt);
  }
  ~InterruptGuardC() { std::signal(SIGINT, m_pPrevious); }
  InterruptGuardC(const InterruptGuardC&) = delete;
  InterruptGuardC& operator=(const InterruptGuardC&) = delete;

 private:
  void (*m_pPrevious)(int) = SIG_DFL;
};

int fail(const std::string& text) {
  std::fprintf(stderr, "kalindro capture: %s\n", text.c_str());
  return 1;
}

// Music sample frames in the first `frames` frames at `rate`.
int64_t samples_in_frames(int64_t frames, const FrameRateC& rate) {
  // frames x mix rate x denominator / numerator, truncated; the product goes through __int128
  // because it can exceed int64. Example: 90 frames at 30/1 give 90 x SOUND_MIX_RATE / 30 = 3
  // seconds of sample frames.
  return static_cast<int64_t>(static_cast<__int128>(frames) * SOUND_MIX_RATE * rate.m_i64Den / rate.m_i64Num);
}

// The frames of the capture: from tick `m_i32From`, `m_i64Count` of them
// before tick `to`. Throws CLI::ValidationError for a span that is empty or
// starts before the song.
struct CaptureSpanC {
  int32_t m_i32From = 0;
  int64_t m_i64Count = 0;
};

CaptureSpanC resolve_span(const CaptureOptionsC& o, const SongClockC& clock, int32_t length, const FrameRateC& rate) {
  CaptureSpanC span;
  // No --from means tick 0 and no --to means the composition's length.
  span.m_i32From = o.m_sFrom.empty() ? 0 : resolve_time(clock, "--from", o.m_sFrom);
  const int32_t to = o.m_sTo.empty() ? length : resolve_time(clock, "--to", o.m_sTo);
  // The message names --to when --to was given, else --from, since then the start alone passed the
  // end.
  if (span.m_i32From < 0) throw CLI::ValidationError("--from", "\"" + o.m_sFrom + "\" is before the start of the song");
  if (to <= span.m_i32From)
    throw CLI::ValidationError(o.m_sTo.empty() ? "--from" : "--to",
                               "the capture ends at tick " + std::to_string(to) + ", not after its start at tick " +
                                   std::to_string(span.m_i32From));
  while (clock.frame_tick(span.m_i32From, span.m_i64Count, rate) < to) ++span.m_i64Count;
  return span;
}

// The video's sound: the music from the sample heard at the first frame's
// tick, to the end of the pictures or of the music, whichever comes first.
class CaptureSoundC {
 public:
  // --music, else the project's track. False after a message when a track
  // was found but does not decode or seek; without one the video is silent.
  bool open(const CaptureOptionsC& o, const std::string& stored, const CaptureSpanC& span, double ticks_per_second,
            const FrameRateC& rate) {
    // Starts as the sound length of all captured frames; shortened below to what the track holds
    // after `first`, or set to 0 without a track.
    m_i64Count = samples_in_frames(span.m_i64Count, rate);
    const std::string path = o.m_sMusic.empty() ? find_project_music(o.m_sProject, stored) : o.m_sMusic;
    if (path.empty()) {
      // A stored music path that cannot be found only warns; the video is made silent instead of
      // failing.
      if (!stored.empty())
        std::fprintf(stderr, "kalindro capture: the project's music \"%s\" is not there; the video has no sound\n",
                     stored.c_str());
      m_i64Count = 0;
      return true;
    }
    // errno is cleared so the message adds a system reason only when the read set one.
    errno = 0;
    if (read_whole_file(path.c_str(), m_vBytes) != ReadFileE::OK) {
      fail("cannot read the music " + path + (errno ? ": " + std::string(std::strerror(errno)) : std::string()));
      return false;
    }
    std::string problem;
    // An empty file is refused before open, which gets the size as an int.
    if (m_vBytes.empty() || !m_rMusic.open(m_vBytes.data(), static_cast<int>(m_vBytes.size()), problem)) {
      fail("the music " + path + " does not decode" + (problem.empty() ? "" : ": " + problem));
      return false;
    }
    // The first frame's tick as a sample frame, rounded to nearest: tick 960 at 480 ticks per
    // second is sample 2 x SOUND_MIX_RATE.
    const int64_t first =
        static_cast<int64_t>(span.m_i32From * static_cast<double>(SOUND_MIX_RATE) / ticks_per_second + 0.5);
    const int64_t length = m_rMusic.get_length_frames();
    // A negative length leaves the count as it is; otherwise the count is clipped to the samples
    // after `first`, and to 0 when `first` is past the track's end.
    if (length >= 0) m_i64Count = std::max<int64_t>(0, std::min(m_i64Count, length - first));
    if (!m_rMusic.seek_frame(first)) {
      fail("cannot seek the music to tick " + std::to_string(span.m_i32From));
      return false;
    }
    return true;
  }
  bool has_sound() const { return m_i64Count > 0; }
  // Writes the sound up to sample frame `end` (at most the track's end).
  std::string write_until(int64_t end, VideoFileC& video) {
    // m_i64Written carries over calls, so each call writes only the samples since the previous
    // one, in chunks of at most SOUND_BUFFER_FRAMES; an `end` at or below it writes nothing.
    end = std::min(end, m_i64Count);
    while (m_i64Written < end) {
      const int n = static_cast<int>(std::min<int64_t>(end - m_i64Written, SOUND_BUFFER_FRAMES));
      m_rMusic.read(m_vSamples.data(), n);
      const std::string failure = video.write_samples(m_vSamples.data(), n);
      if (!failure.empty()) return failure;
      m_i64Written += n;
    }
    return "";
  }
  std::string write_rest(VideoFileC& video) { return write_until(m_i64Count, video); }

 private:
  std::vector<uint8_t> m_vBytes;
  MusicSamplesC m_rMusic;
  // One chunk of SOUND_BUFFER_FRAMES sample frames with SOUND_MIX_CHANNELS interleaved int16
  // values each.
  std::vector<int16_t> m_vSamples = std::vector<int16_t>(static_cast<size_t>(SOUND_BUFFER_FRAMES) * SOUND_MIX_CHANNELS);
  int64_t m_i64Count = 0;
  int64_t m_i64Written = 0;
};

// Ends the file after the frames: closed whole, closed with the frames
// drawn before Ctrl-C, or abandoned. The exit status.
int finish_video(const CaptureOptionsC& o, VideoFileC& video, CaptureSoundC& sound, ProgressC& progress,
                 std::string failure, bool interrupted, int64_t count) {
  // With no picture written there is nothing to keep, so the file is abandoned rather than closed.
  if (interrupted && video.get_picture_count() == 0) {
    progress.finish();
    video.abandon();
    std::fputs("kalindro capture: stopped before the first frame; nothing was written\n", stderr);
    return EXIT_INTERRUPTED;
  }
  // After Ctrl-C the rest of the music is left out, so the sound ends near the last picture
  // written.
  if (failure.empty() && !interrupted) failure = sound.write_rest(video);
  if (failure.empty()) failure = video.close();
  // The progress line reaches the full count only for a capture that ran to its end.
  if (failure.empty() && !interrupted) progress.show_frames(static_cast<size_t>(count), static_cast<size_t>(count));
  progress.finish();
  if (!failure.empty()) {
    video.abandon();
    return fail("cannot write " + o.m_sOut + ": " + failure);
  }
  if (interrupted) {
    std::fprintf(stderr, "kalindro capture: stopped; %s holds the first %lld of %lld frames\n", o.m_sOut.c_str(),
                 static_cast<long long>(video.get_picture_count()), static_cast<long long>(count));
    return EXIT_INTERRUPTED;
  }
  return 0;
}

int capture(const CaptureOptionsC& o, const ToolRunC& run) {
  FrameRateC rate;
  // The return value is not looked at; the default "30" parses, and a given --fps passes
  // frame_rate_check first.
  parse_frame_rate(o.m_sFps, rate);
  FrameDrawerC drawer("capture");
  if (!drawer.load(o.m_sProject, o.m_sModules, run.m_pRegisterClasses)) return 1;
  const CompositionC& composition = drawer.get_composition();
  const SongClockC clock(composition);
  // Written as !(x > 0) so a NaN rate is refused as well as 0 or a negative one.
  if (!(clock.get_ticks_per_second() > 0))
    return fail("the composition has no tempo (0 beats per minute or units per beat), so its frames have no times");
  // May throw CLI::ValidationError, which the tool reports as wrong usage with exit 2.
  const CaptureSpanC span = resolve_span(o, clock, composition.get_length(), rate);
  CaptureSoundC sound;
  if (!sound.open(o, drawer.get_player().get_production().get_music_file(), span, clock.get_ticks_per_second(), rate))
    return 1;

  VideoSettingsC settings;
  settings.m_sPath = o.m_sOut;
  settings.m_sCodec = o.m_sCodec;
  settings.m_i32Width = composition.get_width();
  settings.m_i32Height = composition.get_height();
  // --size overrides the composition's width and height for both the video and the drawing.
  if (!o.m_sSize.empty()) parse_size(o.m_sSize, settings.m_i32Width, settings.m_i32Height);
  settings.m_rRate = rate;
  settings.m_i32Crf = o.m_i32Crf;
  // The video gets a sound stream only when sound.open left sample frames to write.
  settings.m_bAudio = sound.has_sound();
  VideoFileC video;
  const std::string problem = video.open(settings);
  if (!problem.empty()) return fail("cannot write " + o.m_sOut + ": " + problem);

  // Installed before drawer.start opens the window, so the handler is in place first; it lasts
  // until capture returns.
  const InterruptGuardC interrupt_guard;
  if (!drawer.start(settings.m_i32Width, settings.m_i32Height)) return 1;

  // The worker converts and encodes each picture, then the music up to the
  // end of that picture's time, so sound and pictures stay interleaved.
  FramePipelineC pipeline(1, 3, [&](FrameC& frame) -> std::string {
    const std::string failure = video.write_picture(frame);
    if (!failure.empty()) return failure;
    // Sound up to the end of this frame: frame 0 at 30/1 writes up to SOUND_MIX_RATE / 30 sample
    // frames.
    return sound.write_until(samples_in_frames(frame.m_i64Index + 1, rate), video);
  });
  ProgressC progress("kalindro capture");
  // Stays -1 unless draw_sequence reports a frame whose picture could not be read back.
  int64_t unread = -1;
  const int64_t drawn = drawer.draw_sequence(
      pipeline, progress, span.m_i64Count,
      [&](int64_t k) { return static_cast<int32_t>(clock.frame_tick(span.m_i32From, k, rate)); }, &g_bInterrupted,
      unread);
  std::string failure = unread >= 0 ? "cannot read the picture of frame " + std::to_string(unread) + " back" : "";
  // finish runs even after a read failure, and a read failure's message takes precedence over the
  // encoder's.
  const std::string encoded = pipeline.finish();
  if (failure.empty()) failure = encoded;
  // Only a Ctrl-C that left frames undrawn, with no other failure, counts as interrupted; one
  // after the last frame ends as a normal capture.
  const bool interrupted = g_bInterrupted && failure.empty() && drawn < span.m_i64Count;
  return finish_video(o, video, sound, progress, failure, interrupted, span.m_i64Count);
}

}  // namespace

void add_capture_command(CLI::App& tool, ToolRunC& run) {
  // Shared so the callback can reach the values CLI11 fills in during parsing.
  auto o = std::make_shared<CaptureOptionsC>();
  CLI::App* c = tool.add_subcommand("capture", "draw a project into a video file with its music");
  c->add_option("PROJECT", o->m_sProject, "the project file, or a description (.json) built in memory first")->type_name("")->required();
  c->add_option("-o,--out", o->m_sOut, "the video file; its name ends in .mp4, .mkv or .webm")
      ->type_name("FILE")
      ->required()
      ->check(non_empty_check());
  c->add_option("--music", o->m_sMusic,
                "sound track (default: the project's music path, as is or beside the project)")
      ->type_name("FILE")
      ->check(non_empty_check());
  c->add_option("--size", o->m_sSize, "picture size (default: the composition's)")->type_name("WxH")->check(size_check());
  c->add_option("--fps", o->m_sFps, "frames per second: 30 (the default), 29.97, 0.25, 30000/1001 ...")
      ->type_name("F")
      ->check(frame_rate_check());
  add_time_option(*c, "--from", o->m_sFrom, "song time of the first frame (default 0)");
  add_time_option(*c, "--to", o->m_sTo, "song time the video ends at, not drawn (default: the composition's length)");
  c->add_option("--crf", o->m_i32Crf,
                "quality, lower is better: 0-51 for h264 (default 18), 0-63 for vp9 (default 24); ffv1 is lossless")
      ->type_name("N")
      ->check(CLI::Range(0, 63));
  c->add_option("--codec", o->m_sCodec,
                "video codec: h264 (mp4, mkv), vp9 (mp4, mkv, webm) or ffv1 (mkv); default h264 where it can be, "
                "else vp9")
      ->type_name("C")
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(VIDEO_CODECS), std::end(VIDEO_CODECS))));
  add_modules_option(*c, o->m_sModules);
  c->footer(std::string(time_forms_help()) +
            "\nFrame k shows tick FROM + floor(k x ticks per second / F), the frame `render` draws for the same "
            "sequence.\nA terminal shows progress; elsewhere a line every five seconds. Ctrl-C stops and finishes "
            "the file\nwith the frames drawn so far (exit status 130).");
  // The exit code goes into the shared ToolRunC, as the callback returns nothing.
  c->callback([o, &run] { run.m_i32ExitCode = capture(*o, run); });
}
