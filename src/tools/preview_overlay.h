#pragma once
// Lines of text over the preview's picture, drawn after the production's
// frame and before it is shown: the preview's song time and frame rate at
// the top, a fault at the bottom. A small built-in pixel font (capitals,
// digits and punctuation; small letters are drawn as capitals), so the
// preview needs no font files. Main thread, with the window's GL context
// current.
#include <string>
#include <vector>

// The rows of `c`'s 5 x 7 glyph, top first, the leftmost pixel in bit 4.
const unsigned char* overlay_glyph(char c);

// `top` lines from the top-left corner, `bottom` as one line at the bottom
// on a red band; each on a dark band, in pixels of the window's drawable.
void draw_preview_overlay(const std::vector<std::string>& top, const std::string& bottom);
