#pragma once
// The window the setup dialog and the loading window share, the same on
// every system: the picture on the left, the buttons "play", "exit", "www",
// the resolution list and the "Fullscreen" box on the right, no caption bar,
// a thin frame, centred on the screen. "play" is the default button: Enter
// presses the focused push button, or "play" when the focus is on the list
// or the box. Layouts were drawn in dialog units of an 8-point font; one
// unit is 1.5 pixels across and 1.75 pixels down, which makes the 400 x 194
// picture fill its 267 x 111 units. Positions below are in pixels inside
// the frame. Each system draws it with its own controls.
#include <cstdint>

#include "player/setup_dialog.h"

// The title both windows carry: the production's name.
inline constexpr const char* DIALOG_TITLE = "Quirn";

struct DialogRectC {
  int32_t m_i32X;
  int32_t m_i32Y;
  int32_t m_i32Width;
  int32_t m_i32Height;
};

// Dialog units to pixels, rounded to the nearest pixel.
constexpr int32_t dialog_units_across(int32_t units) { return (units * 3 + 1) / 2; }
constexpr int32_t dialog_units_down(int32_t units) { return (units * 7 + 2) / 4; }
constexpr DialogRectC dialog_units_rect(int32_t x, int32_t y, int32_t width, int32_t height) {
  return {dialog_units_across(x), dialog_units_down(y), dialog_units_across(width), dialog_units_down(height)};
}

inline constexpr int32_t DIALOG_FRAME = 1;  // thin frame around the client area
inline constexpr int32_t DIALOG_WIDTH = dialog_units_across(329);
inline constexpr int32_t DIALOG_HEIGHT = dialog_units_down(111);
inline constexpr DialogRectC DIALOG_PICTURE_RECT = {0, 0, 400, 194};  // the picture's own size
inline constexpr DialogRectC DIALOG_PLAY_RECT = dialog_units_rect(276, 5, 47, 15);
inline constexpr DialogRectC DIALOG_EXIT_RECT = dialog_units_rect(276, 33, 46, 13);
inline constexpr DialogRectC DIALOG_WWW_RECT = dialog_units_rect(276, 60, 46, 15);
// Closed, the list is one line high; its 104 units were the open list.
inline constexpr DialogRectC DIALOG_RESOLUTION_RECT = dialog_units_rect(268, 83, 59, 12);
inline constexpr DialogRectC DIALOG_FULLSCREEN_RECT = dialog_units_rect(275, 98, 47, 10);

// The list's height when open, for systems whose lists are given it.
inline constexpr int32_t DIALOG_RESOLUTION_OPEN_HEIGHT = dialog_units_down(104);

// True when a dialog may be shown: a display is open (opened here on first
// use) and the process is not headless. KALINDRO_HEADLESS=1 hides them unless
// KALINDRO_SHOW_DIALOGS=1 asks for them anyway (tests of the dialogs do).
bool dialog_windows_available();

// True when the process asked for no dialogs (KALINDRO_HEADLESS=1 without
// KALINDRO_SHOW_DIALOGS=1); dialog_windows_available starts here.
bool dialogs_hidden_by_environment();

// The entry the resolution list selects when the dialog opens: the choice's,
// or -1 (none) when that is outside the table.
int32_t initial_resolution_selection(const SetupChoiceC& choice);
