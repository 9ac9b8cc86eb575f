/*
 * Implements an off-screen render target on a GL frame-buffer object with a colour renderbuffer
 * and one depth-stencil renderbuffer, tied to the context of the OpenGL device that made it. init
 * builds the surface and records the device's context serial. enter_context checks that serial
 * before GL work and drops the names when the context has changed; activate then rebuilds the
 * surface at the viewport's size. In texture mode, flush copies the picture into a texture that
 * bind_texture binds, while read_pixels copies the colour attachment to memory. The tag is 1 while
 * no surface is ready and 0 after a successful init.
 */
#include "opengl/opengl_buffer.h"

#include <SDL_opengl.h>
#include <GL/glu.h>

#include "opengl/gl_fbo.h"
#include "opengl/opengl_device.h"
#include "opengl/opengl_viewport.h"
#include "platform/debug_output.h"

namespace {

// Writes `where` with the GL error text when an error is pending.
void report_gl_error(const char* where) {
  // glGetError hands back and clears one pending error, so only the first is reported.
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  const char* text = reinterpret_cast<const char*>(gluErrorString(error));
  debug_printf("%s %s\n", where, text ? text : "");
}

struct PixelKindC {
  GLenum m_eFormat;
  GLenum m_eType;
  size_t m_uBytes;
};

// Unknown kinds give false; depth is read as floats of sizeof(float) bytes each.
bool pixel_kind(int kind, PixelKindC& out) {
  switch (kind) {
    case BUFFER_PIXELS_RGB: out = {GL_RGB, GL_UNSIGNED_BYTE, 3}; return true;
    case BUFFER_PIXELS_RGBA: out = {GL_RGBA, GL_UNSIGNED_BYTE, 4}; return true;
    case BUFFER_PIXELS_ALPHA: out = {GL_ALPHA, GL_UNSIGNED_BYTE, 1}; return true;
    case BUFFER_PIXELS_DEPTH: out = {GL_DEPTH_COMPONENT, GL_FLOAT, sizeof(float)}; return true;
    case BUFFER_PIXELS_STENCIL: out = {GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, 1}; return true;
    default: return false;
  }
}

// Binds a frame buffer for the span of a scope and puts the old one back.
class FramebufferScopeC {
 public:
  FramebufferScopeC(const GLFramebufferApiC* api, GLuint framebuffer) : m_pApi(api) {
    // The old binding is read before the change, so nested scopes restore in reverse order.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_i32Previous);
    m_pApi->m_pBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  }
  ~FramebufferScopeC() { m_pApi->m_pBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_i32Previous)); }
  FramebufferScopeC(const FramebufferScopeC&) = delete;
  FramebufferScopeC& operator=(const FramebufferScopeC&) = delete;

 private:
  const GLFramebufferApiC* m_pApi;
  GLint m_i32Previous = 0;
};

}  // namespace

// The buffer owns the viewport it makes and releases it in its destructor; tag 1 marks that no
// surface is ready.
OpenGLBufferC::OpenGLBufferC(DeviceDriverC* device) : m_pDevice(device), m_pViewport(new OpenGLViewportC()) {
  set_tag(1);
}

OpenGLBufferC::~OpenGLBufferC() {
  release_surface();
  m_pViewport->release();
}

DeviceComponentC* OpenGLBufferC::query_interface(const ClassFamilyIdC& family) {
  return family.m_ui32Family == FAMILY_VIEWPORT ? m_pViewport : nullptr;
}

OpenGLDeviceC* OpenGLBufferC::gl_device() const {
  // A device that is not an OpenGLDeviceC, or that has no GL context, counts as none.
  OpenGLDeviceC* device = dynamic_cast<OpenGLDeviceC*>(m_pDevice);
  return device && device->get_gl_context() ? device : nullptr;
}

bool OpenGLBufferC::enter_context() {
  OpenGLDeviceC* device = gl_device();
  if (!device || m_ui32Framebuffer == 0) return false;
  if (device->get_context_serial() != m_ui32ContextSerial) {
    // The context the frame buffer was made in is gone, and its names with it.
    m_ui32Framebuffer = m_ui32ColorBuffer = m_ui32DepthStencilBuffer = 0;
    return false;
  }
  return device->make_current();
}

void OpenGLBufferC::release_surface() {
  // GL deletes run only while the buffer's own context is current.
  if (m_ui32Framebuffer != 0 && enter_context()) {
    const GLFramebufferApiC* api = gl_framebuffer_api();
    if (api) {
      GLint bound = 0;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
      // If this frame buffer is bound, the default one is bound in its place before deletion.
      if (static_cast<GLuint>(bound) == m_ui32Framebuffer) api->m_pBindFramebuffer(GL_FRAMEBUFFER, 0);
      api->m_pDeleteFramebuffers(1, &m_ui32Framebuffer);
      const GLuint renderbuffers[2] = {m_ui32ColorBuffer, m_ui32DepthStencilBuffer};
      api->m_pDeleteRenderbuffers(2, renderbuffers);
    }
    if (m_ui32Texture != 0) glDeleteTextures(1, &m_ui32Texture);
  }
  // Without the context the texture may already be gone; its name is dropped.
  m_ui32Framebuffer = m_ui32ColorBuffer = m_ui32DepthStencilBuffer = 0;
  m_ui32Texture = 0;
  m_ui32ContextSerial = 0;
  set_tag(1);
}

namespace {

// The texture a texture-mode buffer's picture is copied into, w x h, left unbound.
GLuint make_copy_texture(GLint width, GLint height) {
  GLuint texture = 0;
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindTexture(GL_TEXTURE_1D, 0);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // Allocates RGBA storage with no data; GL_RGB and GL_FLOAT only describe the absent source.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGB, GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

}  // namespace

bool OpenGLBufferC::init(int mode, int width, int height) {
  set_tag(1);
  // Any earlier surface goes first, so calling init again resizes the buffer or changes its mode.
  release_surface();
  OpenGLDeviceC* device = gl_device();
  if (!device || width <= 0 || height <= 0) return false;
  device->activate();
  const GLFramebufferApiC* api = gl_framebuffer_api();
  if (!api) return false;

  // The driver may give less than asked: the renderbuffer's own size counts.
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
  // A reported maximum of 0 leaves the size unclamped; asking for 5000 × 3000 with a limit of 4096
  // gives 4096 × 3000.
  if (max_size > 0) {
    if (width > max_size) width = max_size;
    if (height > max_size) height = max_size;
  }
  GLint previous_renderbuffer = 0;
  // The current renderbuffer binding is saved here and put back once both renderbuffers are set
  // up.
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous_renderbuffer);
  GLuint renderbuffers[2] = {0, 0};
  api->m_pGenRenderbuffers(2, renderbuffers);
  api->m_pBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
  api->m_pRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  GLint real_width = 0;
  GLint real_height = 0;
  api->m_pGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &real_width);
  api->m_pGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &real_height);
  api->m_pBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
  // The depth-stencil buffer uses the colour buffer's actual size, so both attachments match.
  api->m_pRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, real_width, real_height);
  api->m_pBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous_renderbuffer));

  GLuint framebuffer = 0;
  api->m_pGenFramebuffers(1, &framebuffer);
  GLenum status = 0;
  {
    FramebufferScopeC scope(api, framebuffer);
    api->m_pFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    api->m_pFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    // The one packed depth-stencil buffer serves both attachment points.
    api->m_pFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    status = api->m_pCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  // Names are stored before the status check, so release_surface can delete them when the check
  // fails.
  m_ui32Framebuffer = framebuffer;
  m_ui32ColorBuffer = renderbuffers[0];
  m_ui32DepthStencilBuffer = renderbuffers[1];
  m_ui32ContextSerial = device->get_context_serial();
  if (status != GL_FRAMEBUFFER_COMPLETE || real_width <= 0 || real_height <= 0) {
    release_surface();
    return false;
  }

  // The viewport keeps the real size, which activate, flush and read_pixels use afterwards.
  m_pViewport->set_dimension(0, 0, real_width, real_height);
  if (mode == BUFFER_MODE_TEXTURE) m_ui32Texture = make_copy_texture(real_width, real_height);
  report_gl_error("OpenGLBufferC::init() [done]");
  // The mode is kept so that activate can rebuild a lost surface the same way.
  m_i32Mode = mode;
  set_tag(0);
  return true;
}

void OpenGLBufferC::activate() {
  // A buffer that was never made, or was released, stays inactive.
  if (m_ui32Framebuffer == 0) return;
  if (!enter_context()) {
    // Lost with its context: made again at the same size, picture gone.
    if (!init(m_i32Mode, m_pViewport->get_width(), m_pViewport->get_height()) || !enter_context()) return;
  }
  const GLFramebufferApiC* api = gl_framebuffer_api();
  if (!api) return;
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindTexture(GL_TEXTURE_1D, 0);
  api->m_pBindFramebuffer(GL_FRAMEBUFFER, m_ui32Framebuffer);
  // The GL viewport covers the whole surface before the viewport component applies its own state.
  glViewport(0, 0, m_pViewport->get_width(), m_pViewport->get_height());
  m_pViewport->activate();
}

void OpenGLBufferC::flush() {
  if (!enter_context()) return;
  glFlush();
  const GLFramebufferApiC* api = gl_framebuffer_api();
  // glFlush runs in any mode; the copy into the texture happens only in texture mode, with a
  // texture and the entry points present.
  if (m_i32Mode != BUFFER_MODE_TEXTURE || m_ui32Texture == 0 || !api) return;
  FramebufferScopeC scope(api, m_ui32Framebuffer);
  GLint read_buffer = 0;
  // The read buffer is switched to the colour attachment and restored at the end; the frame-buffer
  // binding returns when the scope ends.
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindTexture(GL_TEXTURE_2D, m_ui32Texture);
  report_gl_error("OpenGLBufferC::flush() [bind]");
  // The texture was made at the same real size, so the whole viewport-sized picture fits at its
  // origin.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_pViewport->get_width(), m_pViewport->get_height());
  report_gl_error("OpenGLBufferC::flush() [copy]");
  glBindTexture(GL_TEXTURE_2D, 0);
  glReadBuffer(static_cast<GLenum>(read_buffer));
}

void OpenGLBufferC::bind_texture(DeviceDriverC* device, int) {
  // Only a device with the OpenGL device class id binds the texture; the int argument is not used.
  if (!device || !(device->get_class_id() == OPENGL_DEVICE_CLASS_ID) || m_ui32Texture == 0) return;
  report_gl_error("OpenGLBufferC::bind_texture [has tex ID]");
  glBindTexture(GL_TEXTURE_2D, m_ui32Texture);
  report_gl_error("OpenGLBufferC::bind_texture [bind]");
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

bool OpenGLBufferC::read_pixels(int kind, void* destination, size_t capacity) {
  PixelKindC format;
  if (!pixel_kind(kind, format) || !destination) return false;
  const int width = m_pViewport->get_width();
  const int height = m_pViewport->get_height();
  // Checked in size_t before any GL call: 640 × 480 RGBA needs 1 228 800 bytes, and a smaller
  // capacity gives false.
  if (static_cast<size_t>(width) * static_cast<size_t>(height) * format.m_uBytes > capacity) return false;
  if (!enter_context()) return false;
  const GLFramebufferApiC* api = gl_framebuffer_api();
  if (!api) return false;
  FramebufferScopeC scope(api, m_ui32Framebuffer);
  GLint read_buffer = 0;
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Client pixel-store state is saved and set for tight rows with alignment 1, matching the byte
  // count checked above, then popped after the read.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, format.m_eFormat, format.m_eType, destination);
  glPopClientAttrib();
  glReadBuffer(static_cast<GLenum>(read_buffer));
  return true;
}
