#pragma once
// The picture an effect shows through a file parameter: the one place that
// turns "the file chosen at time t" into something to texture with, and
// that binds it. Every picture-taking effect goes through it, so they agree
// on what a file without a picture draws like (untextured) and never wear a
// texture an earlier draw left bound.
#include <cstdint>

class DeviceDriverC;
class DeviceListC;
class FileParamC;
class ImportableC;
class TextureSourceC;
class TimeBaseC;

struct ShownPictureC {
  ImportableC* m_pImportable = nullptr;  // the chosen file's, brought to its own time
  TextureSourceC* m_pSource = nullptr;   // its picture, when it offers one
};

// The file `param` (null: none) chooses at effect time `t`, updated to its
// own time (frame offset and speed applied) for this frame.
ShownPictureC look_up_picture(const FileParamC* param, int32_t t, DeviceListC* devices, TimeBaseC* time_base);

// Binds the picture's texture with the TEXTURE_* `flags` and enables
// texturing; without a picture to show (no source, a failed decode, no
// buffer) disables texturing instead.
void bind_picture(TextureSourceC* source, DeviceDriverC* device, uint32_t flags);
