/*
 * Runs the modal setup dialog: widget callbacks share one stack record holding the dialog, the
 * caller's choice and whether "play" was pressed. The function wires the callbacks, fills the
 * resolution list in table order, selects the caller's entry, then spins the event loop until some
 * callback hides the window. Only "play" copies widget values back into the caller's choice.
 */
#include "player/setup_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>

#include "player/dialog_window.h"
#include "player/web_page.h"

namespace {
// Lives on show_setup_dialog's stack; every callback gets it as user data, valid only while that
// function's event loop runs.
struct SetupRunC {
  DialogWindowC* m_pDialog;
  SetupChoiceC* m_pChoice;
  bool m_bPlay = false;
};

void on_play(Fl_Widget*, void* data) {
  auto* run = static_cast<SetupRunC*>(data);
  run->m_pChoice->m_bFullscreen = run->m_pDialog->m_pFullscreen->value() != 0;
  // The list's value is the table index, or -1 when nothing is selected.
  run->m_pChoice->m_i32ResolutionIndex = run->m_pDialog->m_pResolution->value();
  run->m_bPlay = true;
  // Hiding the window ends the wait loop in show_setup_dialog.
  run->m_pDialog->hide();
}

// "exit", Esc and the window's close button all end up here.
void on_cancel(Fl_Widget*, void* data) { static_cast<SetupRunC*>(data)->m_pDialog->hide(); }

void on_fullscreen(Fl_Widget*, void* data) {
  DialogWindowC* dialog = static_cast<SetupRunC*>(data)->m_pDialog;
  // The resolution list is usable only while "Fullscreen" is ticked.
  if (dialog->m_pFullscreen->value()) {
    dialog->m_pResolution->activate();
  } else {
    dialog->m_pResolution->deactivate();
  }
}

void on_www(Fl_Widget*, void*) { open_web_page(PRODUCTION_WEB_ADDRESS); }
}  // namespace

bool show_setup_dialog(SetupChoiceC& choice) {
  if (!dialog_windows_available()) return true;

  DialogWindowC dialog(DialogPictureE::SETUP);
  SetupRunC run{&dialog, &choice};
  // The window's own callback covers Esc and the close button.
  dialog.m_pWindow->callback(on_cancel, &run);
  dialog.m_pPlay->callback(on_play, &run);
  dialog.m_pExit->callback(on_cancel, &run);
  dialog.m_pWww->callback(on_www, &run);
  dialog.m_pFullscreen->callback(on_fullscreen, &run);
  // Setting the value from code does not run on_fullscreen.
  dialog.m_pFullscreen->value(1);
  for (const ResolutionC& resolution : RESOLUTION_TABLE) dialog.m_pResolution->add(resolution.m_sText);
  const int32_t selected = initial_resolution_selection(choice);
  // A negative index leaves the list with no selection instead of an out-of-range entry.
  if (selected >= 0) {
    dialog.m_pResolution->value(selected);
  } else {
    dialog.m_pResolution->value(static_cast<const Fl_Menu_Item*>(nullptr));
  }

  dialog.m_pWindow->set_modal();
  dialog.show_centred();
  while (dialog.m_pWindow->shown()) Fl::wait();
  // Stays false unless on_play ran before the window closed.
  return run.m_bPlay;
}
