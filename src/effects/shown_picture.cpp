/*
 * Resolves the picture a file parameter shows at a given time and binds it for drawing; each
 * lookup updates the chosen file to this frame before its texture source is taken.
 */
#include "effects/shown_picture.h"

#include <GL/gl.h>

#include "image/texture_source.h"
#include "param/file_param.h"
#include "plugin/imported_file.h"

ShownPictureC look_up_picture(const FileParamC* param, int32_t t, DeviceListC* devices, TimeBaseC* time_base) {
  ShownPictureC shown;
  FileHandleC* file = nullptr;
  int32_t file_time = 0;
  // With a null `param`, or none chosen, `file` stays null and an empty ShownPictureC comes back.
  if (param) param->get_file(t, &file, &file_time);
  shown.m_pImportable = file ? file->get_importable() : nullptr;
  if (!shown.m_pImportable) return shown;
  // The update comes before as_texture_source, so the source reflects this frame's file time.
  shown.m_pImportable->update(file_time, devices, time_base);
  shown.m_pSource = as_texture_source(shown.m_pImportable);
  return shown;
}

void bind_picture(TextureSourceC* source, DeviceDriverC* device, uint32_t flags) {
  if (!source || !source->has_picture()) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  // A source that cannot make its texture must not show the one bound before.
  glBindTexture(GL_TEXTURE_2D, 0);
  source->bind_texture(device, flags);
  glEnable(GL_TEXTURE_2D);
}
