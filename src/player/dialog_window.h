#pragma once
// The FLTK window the setup dialog and the loading window share, laid out
// as dialog_layout.h says.
//
// FLTK is not thread-safe: one thread at a time may use these windows, and
// the display they share.
#include "image/raw_image.h"
#include "player/dialog_layout.h"
#include "player/dialog_pictures.h"

class Fl_Double_Window;
class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_RGB_Image;

class DialogWindowC {
 public:
  // Builds the window around the picture, hidden. The resolution list is
  // empty and the box unticked; the owner fills and wires them.
  explicit DialogWindowC(DialogPictureE picture);
  ~DialogWindowC();
  DialogWindowC(const DialogWindowC&) = delete;
  DialogWindowC& operator=(const DialogWindowC&) = delete;

  void disable_controls();
  // Shows the window in the middle of the screen and sends it to the server.
  void show_centred();
  // Hides it and makes sure the server took it off the screen.
  void hide();

  Fl_Double_Window* m_pWindow = nullptr;
  Fl_Box* m_pPicture = nullptr;
  Fl_Button* m_pPlay = nullptr;
  Fl_Button* m_pExit = nullptr;
  Fl_Button* m_pWww = nullptr;
  Fl_Choice* m_pResolution = nullptr;
  Fl_Check_Button* m_pFullscreen = nullptr;

 private:
  RawImageC m_rPictureData;  // the pixels m_pPictureImage shows
  Fl_RGB_Image* m_pPictureImage = nullptr;
};
