/*
 * Opens SDL's audio device for signed 16-bit interleaved sound and turns each buffer request from
 * SDL's thread into a call to the fill function given to open. open releases any earlier device
 * first. Each successful subsystem start is paired with a quit, either on failure or in close.
 * lock and unlock do nothing while closed.
 */
#include "audio/audio_output.h"

#include <SDL.h>

#include "platform/debug_output.h"

bool SdlAudioOutputC::open(int rate, int channels, int buffer_frames, FillFunctionT fill, void* user) {
  // Reopening first releases the old device and its hold on the audio subsystem.
  close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    debug_printf("SDL audio: %s\n", SDL_GetError());
    return false;
  }
  m_pFill = fill;
  m_pUser = user;
  m_i32Channels = channels;
  SDL_AudioSpec wanted;
  SDL_zero(wanted);
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = static_cast<Uint16>(buffer_frames);
  wanted.callback = callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained;
  // No changes allowed: SDL converts to whatever the hardware takes, so the
  // fill always works in the format asked for.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    debug_printf("SDL audio: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  m_ui32Device = device;
  // The latency is the buffer size SDL actually granted, which may differ from buffer_frames.
  m_i32LatencyFrames = obtained.samples;
  // SDL opens devices paused; unpausing starts the callbacks.
  SDL_PauseAudioDevice(m_ui32Device, 0);
  return true;
}

void SdlAudioOutputC::close() {
  if (m_ui32Device == 0) return;
  SDL_CloseAudioDevice(m_ui32Device);  // returns once the callback has finished for good
  m_ui32Device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutputC::lock() {
  if (m_ui32Device != 0) SDL_LockAudioDevice(m_ui32Device);
}

void SdlAudioOutputC::unlock() {
  if (m_ui32Device != 0) SDL_UnlockAudioDevice(m_ui32Device);
}

void SdlAudioOutputC::callback(void* self, uint8_t* out, int bytes) {
  const SdlAudioOutputC* output = static_cast<SdlAudioOutputC*>(self);
  // Bytes are converted to frames: 4096 bytes of 16-bit stereo make 1024 frames.
  const int frames = bytes / (output->m_i32Channels * static_cast<int>(sizeof(int16_t)));
  output->m_pFill(output->m_pUser, reinterpret_cast<int16_t*>(out), frames);
}
