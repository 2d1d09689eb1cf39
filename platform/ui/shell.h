// The shell's "open". The one program the monitor starts is the on-screen keyboard, which here
// is a window of our own window system rather than a separate process. Nothing else is ever
// run: any other file or verb fails as a missing file would.
#pragma once

#include "platform/ui/winapi.h"

// The error result for a file the shell cannot open; anything above 32 is success.
inline constexpr int SE_ERR_FNF = 2;

// Windows form. `operation` "open" (any case; null or empty means the same) with the
// on-screen keyboard's file, in any spelling that names the same file, opens the keyboard or
// brings it to the front, and returns a value above 32. The keyboard belongs to no window: it
// only makes room for `owner` (see OnScreenKeyboard::Open). Parameters, directory and the show
// command are not used: it always shows normally, without taking the focus. Anything else
// returns SE_ERR_FNF and opens nothing.
HINSTANCE ShellExecute(HWND owner, const char* operation, const char* file, const char* parameters,
                       const char* directory, int showCommand);
