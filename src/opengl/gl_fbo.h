#pragma once
// Frame-buffer-object entry points, looked up once through SDL. They are
// context-independent on the platforms SDL supports.
#include <SDL_opengl.h>

struct GLFramebufferApiC {
  PFNGLGENFRAMEBUFFERSPROC m_pGenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC m_pDeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC m_pBindFramebuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC m_pCheckFramebufferStatus = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC m_pFramebufferRenderbuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC m_pGenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC m_pDeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC m_pBindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC m_pRenderbufferStorage = nullptr;
  PFNGLGETRENDERBUFFERPARAMETERIVPROC m_pGetRenderbufferParameteriv = nullptr;
};

// The entry points, or null when the current context offers no frame-buffer
// objects (GL 3.0 or GL_ARB_framebuffer_object). Needs a current context.
const GLFramebufferApiC* gl_framebuffer_api();
