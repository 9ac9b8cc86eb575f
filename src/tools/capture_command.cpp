#include "tools/capture_command.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/music_samples.h"
#include "audio/sound_library.h"
#include "io/whole_file.h"
#include "timeline/composition.h"
#include "tools/frame_drawer.h"
#include "tools/frame_pipeline.h"
#include "tools/progress.h"
#include "tools/song_time.h"
#include "tools/tool_options.h"
#include "tools/video_file.h"

namespace {

// Exit status of a capture stopped by Ctrl-C (the shells' 128 + SIGINT); the
// file holds what was drawn until then.
constexpr int EXIT_INTERRUPTED = 130;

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

// The sound track: --music, else the project's. False after a message when
// a track was found but does not decode; `bytes` stays empty when there is
// none.
bool open_music(const CaptureOptionsC& o, const std::string& stored, std::vector<uint8_t>& bytes,
                MusicSamplesC& music) {
  const std::string path = o.m_sMusic.empty() ? find_project_music(o.m_sProject, stored) : o.m_sMusic;
  if (path.empty()) {
    if (!stored.empty())
      std::fprintf(stderr, "kalindro capture: the project's music \"%s\" is not there; the video has no sound\n",
                   stored.c_str());
    return true;
  }
  errno = 0;
  if (read_whole_file(path.c_str(), bytes) != ReadFileE::OK) {
    fail("cannot read the music " + path + (errno ? ": " + std::string(std::strerror(errno)) : std::string()));
    return false;
  }
  std::string problem;
  if (bytes.empty() || !music.open(bytes.data(), static_cast<int>(bytes.size()), problem)) {
    fail("the music " + path + " does not decode" + (problem.empty() ? "" : ": " + problem));
    return false;
  }
  return true;
}

// Music sample frames in the first `frames` frames at `rate`.
int64_t samples_in_frames(int64_t frames, const FrameRateC& rate) {
  return static_cast<int64_t>(static_cast<__int128>(frames) * SOUND_MIX_RATE * rate.m_i64Den / rate.m_i64Num);
}

int capture(const CaptureOptionsC& o, const ToolRunC& run) {
  FrameRateC rate;
  parse_frame_rate(o.m_sFps, rate);
  FrameDrawerC drawer("capture");
  if (!drawer.load(o.m_sProject, o.m_sModules, run.m_pRegisterClasses)) return 1;
  const CompositionC& composition = drawer.get_composition();
  const SongClockC clock(composition);
  const double ticks_per_second = clock.get_ticks_per_second();
  if (!(ticks_per_second > 0))
    return fail("the composition has no tempo (0 beats per minute or units per beat), so its frames have no times");
  const int32_t from = o.m_sFrom.empty() ? 0 : resolve_time(clock, "--from", o.m_sFrom);
  const int32_t to = o.m_sTo.empty() ? composition.get_length() : resolve_time(clock, "--to", o.m_sTo);
  if (from < 0) throw CLI::ValidationError("--from", "\"" + o.m_sFrom + "\" is before the start of the song");
  if (to <= from)
    throw CLI::ValidationError(o.m_sTo.empty() ? "--from" : "--to",
                               "the capture ends at tick " + std::to_string(to) + ", not after its start at tick " +
                                   std::to_string(from));
  int64_t count = 0;
  while (clock.frame_tick(from, count, rate) < to) ++count;

  std::vector<uint8_t> music_bytes;
  MusicSamplesC music;
  if (!open_music(o, drawer.get_player().get_production().get_music_file(), music_bytes, music)) return 1;
  const bool with_sound = !music_bytes.empty();
  // Music sample frames: the first is the one heard at tick `from`; the
  // track ends with the video or with the music, whichever comes first.
  const int64_t first_sample = static_cast<int64_t>(from * static_cast<double>(SOUND_MIX_RATE) / ticks_per_second + 0.5);
  int64_t sample_count = samples_in_frames(count, rate);
  if (with_sound) {
    const int64_t length = music.get_length_frames();
    if (length >= 0) sample_count = std::max<int64_t>(0, std::min(sample_count, length - first_sample));
    if (!music.seek_frame(first_sample)) return fail("cannot seek the music to tick " + std::to_string(from));
  }

  VideoSettingsC settings;
  settings.m_sPath = o.m_sOut;
  settings.m_sCodec = o.m_sCodec;
  settings.m_i32Width = composition.get_width();
  settings.m_i32Height = composition.get_height();
  if (!o.m_sSize.empty()) parse_size(o.m_sSize, settings.m_i32Width, settings.m_i32Height);
  settings.m_rRate = rate;
  settings.m_i32Crf = o.m_i32Crf;
  settings.m_bAudio = with_sound && sample_count > 0;
  VideoFileC video;
  const std::string problem = video.open(settings);
  if (!problem.empty()) return fail("cannot write " + o.m_sOut + ": " + problem);

  const InterruptGuardC interrupt_guard;
  if (!drawer.start(settings.m_i32Width, settings.m_i32Height)) return 1;

  // The worker converts and encodes each picture, then the music up to the
  // end of that picture's time, so sound and pictures stay interleaved.
  int64_t samples_written = 0;
  std::vector<int16_t> samples(static_cast<size_t>(SOUND_BUFFER_FRAMES) * SOUND_MIX_CHANNELS);
  auto write_sound_until = [&](int64_t end) -> std::string {
    end = std::min(end, sample_count);
    while (settings.m_bAudio && samples_written < end) {
      const int n = static_cast<int>(std::min<int64_t>(end - samples_written, SOUND_BUFFER_FRAMES));
      music.read(samples.data(), n);
      const std::string failure = video.write_samples(samples.data(), n);
      if (!failure.empty()) return failure;
      samples_written += n;
    }
    return "";
  };
  FramePipelineC pipeline(1, 3, [&](FrameC& frame) -> std::string {
    const std::string failure = video.write_picture(frame);
    if (!failure.empty()) return failure;
    return write_sound_until(samples_in_frames(frame.m_i64Index + 1, rate));
  });

  std::string failure;
  ProgressC progress("kalindro capture");
  int64_t unread = -1;
  const int64_t k = drawer.draw_sequence(
      pipeline, progress, count, [&](int64_t i) { return static_cast<int32_t>(clock.frame_tick(from, i, rate)); },
      &g_bInterrupted, unread);
  if (unread >= 0) failure = "cannot read the picture of frame " + std::to_string(unread) + " back";
  const std::string encoded = pipeline.finish();
  if (failure.empty()) failure = encoded;
  const bool interrupted = g_bInterrupted && failure.empty() && k < count;
  if (interrupted && video.get_picture_count() == 0) {
    progress.finish();
    video.abandon();
    std::fputs("kalindro capture: stopped before the first frame; nothing was written\n", stderr);
    return EXIT_INTERRUPTED;
  }
  if (failure.empty() && !interrupted) failure = write_sound_until(sample_count);
  if (failure.empty()) failure = video.close();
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

}  // namespace

void add_capture_command(CLI::App& tool, ToolRunC& run) {
  auto o = std::make_shared<CaptureOptionsC>();
  CLI::App* c = tool.add_subcommand("capture", "draw a project into a video file with its music");
  c->add_option("PROJECT", o->m_sProject, "the project file")->type_name("")->required();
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
  c->callback([o, &run] { run.m_i32ExitCode = capture(*o, run); });
}
