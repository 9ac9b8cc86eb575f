#include "player/dialog_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <unistd.h>

#include <initializer_list>
#include <vector>

namespace {
// Close to the 8-point sans face the layout was drawn for.
constexpr int LABEL_SIZE = 11;

template <class WidgetT>
WidgetT* add_control(const DialogRectC& r, const char* label) {
  auto* widget = new WidgetT(r.m_i32X + DIALOG_FRAME, r.m_i32Y + DIALOG_FRAME, r.m_i32Width, r.m_i32Height, label);
  widget->labelsize(LABEL_SIZE);
  return widget;
}

// The dialog's default button: Enter presses the push button that has the
// focus, and this one wherever else the focus is (the list, the box).
class DefaultButtonC : public Fl_Button {
 public:
  using Fl_Button::Fl_Button;
  // The other push buttons, which Enter presses when they have the focus.
  void set_push_buttons(std::initializer_list<Fl_Button*> buttons) { m_vPushButtons = buttons; }

  int handle(int event) override {
    const int key = Fl::event_key();
    if (event != FL_SHORTCUT || (key != FL_Enter && key != FL_KP_Enter)) return Fl_Button::handle(event);
    Fl_Button* target = this;
    for (Fl_Button* button : m_vPushButtons) {
      if (Fl::focus() == button && button->active_r()) target = button;
    }
    target->do_callback();
    return 1;
  }

 private:
  std::vector<Fl_Button*> m_vPushButtons;
};

template <class ButtonT = Fl_Button>
ButtonT* add_flat_button(const DialogRectC& r, const char* label) {
  ButtonT* button = add_control<ButtonT>(r, label);
  button->box(FL_BORDER_BOX);
  button->down_box(FL_BORDER_BOX);
  return button;
}
}  // namespace

bool dialog_windows_available() {
  if (dialogs_hidden_by_environment()) return false;
  if (fl_display) return true;
  // FLTK ends the process when it cannot open the display itself, so it is
  // handed one that is known to work.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  fl_open_display(display);
  return true;
}

DialogWindowC::DialogWindowC(DialogPictureE picture) {
  const int width = DIALOG_WIDTH + 2 * DIALOG_FRAME;
  const int height = DIALOG_HEIGHT + 2 * DIALOG_FRAME;
  m_pWindow = new Fl_Double_Window(width, height, DIALOG_TITLE);
  m_pWindow->box(FL_BORDER_BOX);
  m_pWindow->border(0);

  m_pPicture = add_control<Fl_Box>(DIALOG_PICTURE_RECT, nullptr);
  m_pPicture->box(FL_NO_BOX);
  if (decode_dialog_picture(picture, m_rPictureData)) {
    m_pPictureImage = new Fl_RGB_Image(m_rPictureData.m_rData.data(), static_cast<int>(m_rPictureData.m_ui32Width),
                                       static_cast<int>(m_rPictureData.m_ui32Height), 3);
    m_pPicture->image(m_pPictureImage);
  }

  DefaultButtonC* play = add_flat_button<DefaultButtonC>(DIALOG_PLAY_RECT, "play");
  m_pPlay = play;
  m_pExit = add_flat_button(DIALOG_EXIT_RECT, "exit");
  m_pWww = add_flat_button(DIALOG_WWW_RECT, "www");
  play->set_push_buttons({m_pExit, m_pWww});
  m_pResolution = add_control<Fl_Choice>(DIALOG_RESOLUTION_RECT, nullptr);
  m_pResolution->box(FL_BORDER_BOX);
  m_pResolution->down_box(FL_BORDER_BOX);
  m_pResolution->textsize(LABEL_SIZE);
  m_pFullscreen = add_control<Fl_Check_Button>(DIALOG_FULLSCREEN_RECT, "Fullscreen");
  m_pWindow->end();
}

DialogWindowC::~DialogWindowC() {
  hide();
  delete m_pWindow;  // and its controls
  delete m_pPictureImage;
}

void DialogWindowC::disable_controls() {
  m_pPlay->deactivate();
  m_pExit->deactivate();
  m_pWww->deactivate();
  m_pResolution->deactivate();
  m_pFullscreen->deactivate();
}

void DialogWindowC::show_centred() {
  int x = 0, y = 0, w = 0, h = 0;
  Fl::screen_xywh(x, y, w, h, 0);
  m_pWindow->position(x + (w - m_pWindow->w()) / 2, y + (h - m_pWindow->h()) / 2);
  m_pWindow->show();
  // Lets window managers (and tests) tell which process a "Quirn" window is.
  const long pid = getpid();
  XChangeProperty(fl_display, fl_xid(m_pWindow), XInternAtom(fl_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  Fl::flush();
  XFlush(fl_display);
}

void DialogWindowC::hide() {
  if (!m_pWindow->shown()) return;
  m_pWindow->hide();
  XSync(fl_display, False);
}
