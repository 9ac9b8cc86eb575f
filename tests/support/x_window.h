#pragma once
// Finding, reading and poking this process's top-level X windows from a
// test, over a display connection of the test's own. Input is sent to the
// window itself (XSendEvent), never through the shared pointer or keyboard
// focus, so tests running side by side on one X server cannot steal it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/wait_until.h"

struct XPixelC {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const XPixelC&) const = default;
};

inline void PrintTo(const XPixelC& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// A window's pixels, top row first.
struct XCaptureC {
  int m_i32Width = 0;
  int m_i32Height = 0;
  std::vector<XPixelC> m_vPixels;

  bool is_empty() const { return m_vPixels.empty(); }
  XPixelC at(int x, int y) const { return m_vPixels[static_cast<size_t>(y) * m_i32Width + x]; }
  // The pixels of a rectangle, row by row, for comparing regions.
  std::vector<XPixelC> region(int x, int y, int w, int h) const {
    std::vector<XPixelC> out;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) out.push_back(at(i, j));
    return out;
  }
};

// Windows of other programs may vanish while they are looked at; the errors
// that gives are ignored while one of these is alive.
class XErrorTrapC {
 public:
  explicit XErrorTrapC(Display* display) : m_pDisplay(display), m_pPrevious(XSetErrorHandler(ignore)) {}
  ~XErrorTrapC() {
    XSync(m_pDisplay, False);
    XSetErrorHandler(m_pPrevious);
  }
  XErrorTrapC(const XErrorTrapC&) = delete;
  XErrorTrapC& operator=(const XErrorTrapC&) = delete;

 private:
  static int ignore(Display*, XErrorEvent*) { return 0; }
  Display* m_pDisplay;
  XErrorHandler m_pPrevious;
};

class XTestDisplayC {
 public:
  XTestDisplayC() : m_pDisplay(XOpenDisplay(nullptr)) {}
  ~XTestDisplayC() {
    if (m_pDisplay) XCloseDisplay(m_pDisplay);
  }
  XTestDisplayC(const XTestDisplayC&) = delete;
  XTestDisplayC& operator=(const XTestDisplayC&) = delete;

  bool is_open() const { return m_pDisplay != nullptr; }

  // A viewable top-level window titled `title` of process `pid` (this one
  // when -1), or 0.
  Window find_window(const std::string& title, long pid = -1) {
    Window root = DefaultRootWindow(m_pDisplay), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    XErrorTrapC trap(m_pDisplay);
    if (!XQueryTree(m_pDisplay, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      if (is_ours(children[i], title, pid < 0 ? static_cast<long>(getpid()) : pid)) found = children[i];
    }
    if (children) XFree(children);
    return found;
  }

  Window wait_for_window(const std::string& title, double seconds = 10.0, long pid = -1) {
    Window window = 0;
    wait_until([&] { return (window = find_window(title, pid)) != 0; }, seconds);
    return window;
  }

  bool wait_until_gone(const std::string& title, double seconds = 10.0, long pid = -1) {
    return wait_until([&] { return find_window(title, pid) == 0; }, seconds);
  }

  // Position on the screen and size of the window.
  bool geometry(Window window, int& x, int& y, int& width, int& height) {
    XErrorTrapC trap(m_pDisplay);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_pDisplay, window, &attributes)) return false;
    Window child = 0;
    XTranslateCoordinates(m_pDisplay, window, DefaultRootWindow(m_pDisplay), 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
    return true;
  }

  void screen_size(int& width, int& height) {
    width = DisplayWidth(m_pDisplay, DefaultScreen(m_pDisplay));
    height = DisplayHeight(m_pDisplay, DefaultScreen(m_pDisplay));
  }

  // Raises the window above any other, so what it draws is what is read.
  void raise(Window window) {
    XErrorTrapC trap(m_pDisplay);  // the window may have closed already
    XRaiseWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
  }

  // Raises the window first: other programs' windows may lie over it, and X
  // reads whatever is on the screen. A window that was covered redraws a
  // moment later, so callers poll until they see what they wait for.
  XCaptureC capture(Window window) {
    raise(window);
    XCaptureC capture;
    int x = 0, y = 0, width = 0, height = 0;
    if (!geometry(window, x, y, width, height)) return capture;
    XErrorTrapC trap(m_pDisplay);
    XImage* image = XGetImage(m_pDisplay, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return capture;
    capture.m_i32Width = width;
    capture.m_i32Height = height;
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        const unsigned long p = XGetPixel(image, i, j);
        capture.m_vPixels.push_back(
            {channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)});
      }
    }
    XDestroyImage(image);
    return capture;
  }

  // A left click at (x, y) inside the window: press, then release.
  void click(Window window, int x, int y) {
    XErrorTrapC trap(m_pDisplay);  // the window may have closed already
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent event{};
      event.xbutton.type = type;
      event.xbutton.display = m_pDisplay;
      event.xbutton.window = window;
      event.xbutton.root = DefaultRootWindow(m_pDisplay);
      event.xbutton.time = CurrentTime;
      event.xbutton.x = x;
      event.xbutton.y = y;
      int wx = 0, wy = 0, w = 0, h = 0;
      geometry(window, wx, wy, w, h);
      event.xbutton.x_root = wx + x;
      event.xbutton.y_root = wy + y;
      event.xbutton.button = Button1;
      event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
      event.xbutton.same_screen = True;
      XSendEvent(m_pDisplay, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync(m_pDisplay, False);
  }

  // Tells the window it has the keyboard focus (what the server would send
  // when focus moves there) without moving the server's focus.
  void tell_focused(Window window) {
    XErrorTrapC trap(m_pDisplay);
    XEvent event{};
    event.xfocus.type = FocusIn;
    event.xfocus.display = m_pDisplay;
    event.xfocus.window = window;
    event.xfocus.mode = NotifyNormal;
    event.xfocus.detail = NotifyNonlinear;
    XSendEvent(m_pDisplay, window, False, FocusChangeMask, &event);
    XSync(m_pDisplay, False);
  }

  // What a window manager sends when the viewer closes the window.
  void close(Window window) {
    XErrorTrapC trap(m_pDisplay);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_pDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_pDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_pDisplay, window, False, NoEventMask, &event);
    XSync(m_pDisplay, False);
  }

 private:
  bool is_ours(Window window, const std::string& title, long pid) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_pDisplay, window, &attributes) || attributes.map_state != IsViewable) return false;
    char* name = nullptr;
    const bool titled = XFetchName(m_pDisplay, window, &name) && name && title == name;
    if (name) XFree(name);
    return titled && pid_of(window) == pid;
  }

  long pid_of(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(m_pDisplay, window, XInternAtom(m_pDisplay, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data) == Success &&
        data && items == 1 && format == 32) {
      pid = *reinterpret_cast<long*>(data);
    }
    if (data) XFree(data);
    return pid;
  }

  static int channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long max = mask >> shift;
    return static_cast<int>(value * 255 / max);
  }

  Display* m_pDisplay;
};

// Held by a test while it drives windows on the X server in DISPLAY, so that
// tests in other processes on the same server wait for their turn: pop-up
// menus grab the pointer and keyboard, and windows placed at the same spot
// would cover each other.
class XServerTurnC {
 public:
  XServerTurnC() {
    std::string name = "kalindro-x-turn";
    for (const char* c = std::getenv("DISPLAY"); c && *c; ++c)
      name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    const std::string path = (std::filesystem::temp_directory_path() / (name + ".lock")).string();
    m_i32Fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_i32Fd >= 0) flock(m_i32Fd, LOCK_EX);
  }
  ~XServerTurnC() {
    if (m_i32Fd >= 0) close(m_i32Fd);  // releases the lock
  }
  XServerTurnC(const XServerTurnC&) = delete;
  XServerTurnC& operator=(const XServerTurnC&) = delete;

 private:
  int m_i32Fd = -1;
};

// Sends keys to the window with xdotool (as events to the window itself).
// Its exit status is no guide: xdotool fails when the window goes away
// between a key's press and its release, which is what a closing key does.
inline void send_keys(Window window, const std::string& keys) {
  char command[256];
  std::snprintf(command, sizeof command, "xdotool key --window %lu %s > /dev/null 2>&1", window, keys.c_str());
  [[maybe_unused]] const int status = std::system(command);
}
