#pragma once
// What an effect needs of a picture it shows: its size and a texture to bind.
// Decoded images implement it, and so does a composition rendered into an
// off-screen buffer, so picture-taking effects never depend on where the
// pixels come from.
#include <cstdint>

class DeviceDriverC;
class ImportableC;

class TextureSourceC {
 public:
  // Size in layout units (an image's before fitting); 0 when unknown.
  virtual float get_width() const = 0;
  virtual float get_height() const = 0;
  // False when binding would give no picture (a failed decode, no buffer).
  virtual bool has_picture() const = 0;
  // Binds the picture to GL_TEXTURE_2D with the TEXTURE_* flags; nothing
  // for a device that is not the OpenGL device.
  virtual void bind_texture(DeviceDriverC* device, uint32_t flags) = 0;

 protected:
  ~TextureSourceC() = default;
};

// The importable's picture, or null when it has none to offer.
TextureSourceC* as_texture_source(ImportableC* importable);
