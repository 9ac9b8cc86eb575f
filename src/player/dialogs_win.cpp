// The setup dialog and the loading window with Windows' own controls, built
// in code (dialog_layout.h has the layout): a border-only pop-up window with
// a picture, three push buttons, a drop-down list and a check box. The
// keyboard works as in a dialog box through IsDialogMessage: Tab moves the
// focus, Enter presses the focused push button or else "play" (IDOK), Esc
// is "exit" (IDCANCEL).
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "image/raw_image.h"
#include "platform/wide_path.h"
#include "player/dialog_layout.h"
#include "player/dialog_pictures.h"
#include "player/loading_window.h"
#include "player/setup_dialog.h"
#include "player/web_page.h"

namespace {
constexpr int ID_PLAY = IDOK;
constexpr int ID_EXIT = IDCANCEL;
constexpr int ID_WWW = 3;
constexpr int ID_RESOLUTION = 4;
constexpr int ID_FULLSCREEN = 5;
constexpr int ID_PICTURE = 6;

constexpr UINT MESSAGE_PROGRESS = WM_APP;
constexpr UINT MESSAGE_QUIT = WM_APP + 1;

constexpr wchar_t WINDOW_CLASS[] = L"KalindroDialog";

// What one shown window answers; the loading window answers nothing.
struct DialogRunC {
  SetupChoiceC* m_pChoice = nullptr;  // null for the loading window
  HWND m_hResolution = nullptr;
  HWND m_hFullscreen = nullptr;
  bool m_bDone = false;
  bool m_bPlay = false;
};

void update_resolution_enabled(const DialogRunC& run) {
  EnableWindow(run.m_hResolution, SendMessageW(run.m_hFullscreen, BM_GETCHECK, 0, 0) == BST_CHECKED);
}

void on_command(DialogRunC& run, int id, int code) {
  if (!run.m_pChoice) return;
  switch (id) {
    case ID_PLAY: {
      run.m_pChoice->m_bFullscreen = SendMessageW(run.m_hFullscreen, BM_GETCHECK, 0, 0) == BST_CHECKED;
      const LRESULT selected = SendMessageW(run.m_hResolution, CB_GETCURSEL, 0, 0);
      run.m_pChoice->m_i32ResolutionIndex = selected == CB_ERR ? -1 : static_cast<int32_t>(selected);
      run.m_bPlay = true;
      run.m_bDone = true;
      break;
    }
    case ID_EXIT:
      run.m_bDone = true;
      break;
    case ID_WWW:
      open_web_page(PRODUCTION_WEB_ADDRESS);
      break;
    case ID_FULLSCREEN:
      if (code == BN_CLICKED) update_resolution_enabled(run);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* run = reinterpret_cast<DialogRunC*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (run) {
    if (message == WM_COMMAND) {
      on_command(*run, LOWORD(w), HIWORD(w));
      return 0;
    }
    // Closing is "exit" for the setup dialog; the loading window stays.
    if (message == WM_CLOSE) {
      if (run->m_pChoice) run->m_bDone = true;
      return 0;
    }
  }
  return DefWindowProcW(window, message, w, l);
}

void register_window_class() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = WINDOW_CLASS;
    RegisterClassExW(&window_class);
  });
}

// The picture as a bitmap the picture control shows: 24-bit, top row first,
// rows padded to four bytes, blue first.
HBITMAP make_picture_bitmap(DialogPictureE which) {
  RawImageC image;
  if (!decode_dialog_picture(which, image)) return nullptr;
  const int width = static_cast<int>(image.m_ui32Width);
  const int height = static_cast<int>(image.m_ui32Height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = image.m_rData.data() + static_cast<size_t>(y) * width * 3;
    uint8_t* to = static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      to[3 * x] = from[3 * x + 2];
      to[3 * x + 1] = from[3 * x + 1];
      to[3 * x + 2] = from[3 * x];
    }
  }
  return bitmap;
}

// One shown window with its controls, gone with the object.
class NativeDialogC {
 public:
  NativeDialogC(DialogPictureE picture, DialogRunC& run) {
    register_window_class();
    RECT outer{0, 0, DIALOG_WIDTH, DIALOG_HEIGHT};
    const DWORD style = WS_POPUP | WS_BORDER;
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    m_hWindow = CreateWindowExW(0, WINDOW_CLASS, widen_utf8(DIALOG_TITLE).c_str(), style, x, y, width, height, nullptr,
                                nullptr, GetModuleHandleW(nullptr), &run);
    if (!m_hWindow) return;
    const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));

    HWND picture_control = add_control(L"STATIC", nullptr, SS_BITMAP, DIALOG_PICTURE_RECT, ID_PICTURE, font);
    m_hPicture = make_picture_bitmap(picture);
    if (m_hPicture) SendMessageW(picture_control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_hPicture));
    m_hPlay = add_control(L"BUTTON", L"play", BS_DEFPUSHBUTTON | WS_TABSTOP, DIALOG_PLAY_RECT, ID_PLAY, font);
    add_control(L"BUTTON", L"exit", BS_PUSHBUTTON | WS_TABSTOP, DIALOG_EXIT_RECT, ID_EXIT, font);
    add_control(L"BUTTON", L"www", BS_PUSHBUTTON | WS_TABSTOP, DIALOG_WWW_RECT, ID_WWW, font);
    DialogRectC list = DIALOG_RESOLUTION_RECT;
    list.m_i32Height = DIALOG_RESOLUTION_OPEN_HEIGHT;
    run.m_hResolution = add_control(L"COMBOBOX", nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, list,
                                    ID_RESOLUTION, font);
    run.m_hFullscreen = add_control(L"BUTTON", L"Fullscreen", BS_AUTOCHECKBOX | WS_TABSTOP, DIALOG_FULLSCREEN_RECT,
                                    ID_FULLSCREEN, font);
  }

  ~NativeDialogC() {
    if (m_hWindow) DestroyWindow(m_hWindow);  // and its controls
    if (m_hPicture) DeleteObject(m_hPicture);
  }
  NativeDialogC(const NativeDialogC&) = delete;
  NativeDialogC& operator=(const NativeDialogC&) = delete;

  void disable_controls() {
    for (HWND child = GetWindow(m_hWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (GetDlgCtrlID(child) != ID_PICTURE) EnableWindow(child, FALSE);
    }
  }

  void show() {
    ShowWindow(m_hWindow, SW_SHOWNORMAL);
    UpdateWindow(m_hWindow);
    SetForegroundWindow(m_hWindow);
  }

  // Handles one message of the thread's queue; false once the queue is
  // told to quit (the message is posted again for the caller's loop).
  bool pump_one() {
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (!IsDialogMessageW(m_hWindow, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return true;
  }

  HWND m_hWindow = nullptr;
  HWND m_hPlay = nullptr;

 private:
  HWND add_control(const wchar_t* kind, const wchar_t* text, DWORD style, const DialogRectC& r, int id, WPARAM font) {
    HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, r.m_i32X, r.m_i32Y, r.m_i32Width,
                                   r.m_i32Height, m_hWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, font, FALSE);
    return control;
  }

  HBITMAP m_hPicture = nullptr;
};
}  // namespace

// Windows always has a desktop to show them on.
bool dialog_windows_available() { return !dialogs_hidden_by_environment(); }

bool show_setup_dialog(SetupChoiceC& choice) {
  if (!dialog_windows_available()) return true;

  SetupChoiceC answer = choice;
  DialogRunC run;
  run.m_pChoice = &answer;
  NativeDialogC dialog(DialogPictureE::SETUP, run);
  if (!dialog.m_hWindow) return true;  // as when no dialog can be shown
  for (const ResolutionC& resolution : RESOLUTION_TABLE) {
    SendMessageW(run.m_hResolution, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen_utf8(resolution.m_sText).c_str()));
  }
  SendMessageW(run.m_hResolution, CB_SETCURSEL, static_cast<WPARAM>(initial_resolution_selection(choice)), 0);
  SendMessageW(run.m_hFullscreen, BM_SETCHECK, BST_CHECKED, 0);
  update_resolution_enabled(run);

  dialog.show();
  SetFocus(dialog.m_hPlay);
  while (!run.m_bDone && dialog.pump_one()) {
  }
  if (run.m_bPlay) choice = answer;
  return run.m_bPlay;
}

LoadingWindowC::~LoadingWindowC() { quit_and_wait(); }

bool LoadingWindowC::start() {
  if (is_running() || !dialog_windows_available()) return false;
  m_bQuit = false;
  std::promise<bool> shown;
  std::future<bool> answer = shown.get_future();
  try {
    m_rThread = std::thread(&LoadingWindowC::run, this, std::move(shown));
  } catch (const std::system_error&) {
    return false;
  }
  if (answer.get()) return true;
  quit_and_wait();
  return false;
}

void LoadingWindowC::post_progress(int percent) {
  if (is_running()) PostThreadMessageW(m_ui32ThreadId, MESSAGE_PROGRESS, static_cast<WPARAM>(percent), 0);
}

void LoadingWindowC::quit_and_wait() {
  if (!is_running()) return;
  m_bQuit = true;
  PostThreadMessageW(m_ui32ThreadId, MESSAGE_QUIT, 0, 0);
  m_rThread.join();
  m_ui32ThreadId = 0;
}

void LoadingWindowC::run(std::promise<bool> shown) {
  {
    DialogRunC run;
    NativeDialogC window(DialogPictureE::LOADING, run);
    // The queue exists from the window on, so posts from now on arrive.
    m_ui32ThreadId = GetCurrentThreadId();
    if (!window.m_hWindow) {
      shown.set_value(false);
      return;
    }
    window.disable_controls();
    window.show();
    shown.set_value(true);
    // Progress is not shown; quitting is read from m_bQuit.
    while (!m_bQuit && window.pump_one()) {
    }
  }  // the window goes here, before the thread ends
}
