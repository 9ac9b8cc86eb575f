#pragma once
// The two pictures of the dialogs, carried inside the program as PNG bytes
// (drawn by scripts/draw-dialog-pictures): the setup dialog's and the
// loading window's, both 400 x 194.
#include "image/raw_image.h"

enum class DialogPictureE { SETUP, LOADING };

// Decodes the picture into 8-bit RGB rows, top row first. False only if the
// embedded bytes do not decode, which a build would have to have broken.
bool decode_dialog_picture(DialogPictureE which, RawImageC& image);
