/*
 * Looks up the frame-buffer entry points through SDL once a context offering them is current, and
 * keeps them in function-local statics. Every call checks the current context again before handing
 * out that table.
 */
#include "opengl/gl_fbo.h"

#include <SDL.h>

#include <cstdlib>

namespace {

template <typename ProcT>
bool load(ProcT& proc, const char* name) {
  proc = reinterpret_cast<ProcT>(SDL_GL_GetProcAddress(name));
  return proc != nullptr;
}

bool context_has_framebuffers() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return false;
  // atoi takes the leading major number, so a version string starting "4.6" gives 4.
  if (std::atoi(version) >= 3) return true;
  return SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") == SDL_TRUE;
}

}  // namespace

const GLFramebufferApiC* gl_framebuffer_api() {
  static GLFramebufferApiC s_rApi;
  static bool s_bLoaded = false;
  // Looked up only with a context current: before that SDL has no GL library.
  if (!SDL_GL_GetCurrentContext() || !context_has_framebuffers()) return nullptr;
  if (!s_bLoaded) {
    GLFramebufferApiC& a = s_rApi;
    // && stops at the first missing entry; s_bLoaded then stays false and the whole lookup is
    // tried again on the next call.
    s_bLoaded = load(a.m_pGenFramebuffers, "glGenFramebuffers") &&
                load(a.m_pDeleteFramebuffers, "glDeleteFramebuffers") &&
                load(a.m_pBindFramebuffer, "glBindFramebuffer") &&
                load(a.m_pCheckFramebufferStatus, "glCheckFramebufferStatus") &&
                load(a.m_pFramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
                load(a.m_pGenRenderbuffers, "glGenRenderbuffers") &&
                load(a.m_pDeleteRenderbuffers, "glDeleteRenderbuffers") &&
                load(a.m_pBindRenderbuffer, "glBindRenderbuffer") &&
                load(a.m_pRenderbufferStorage, "glRenderbufferStorage") &&
                load(a.m_pGetRenderbufferParameteriv, "glGetRenderbufferParameteriv");
  }
  return s_bLoaded ? &s_rApi : nullptr;
}
