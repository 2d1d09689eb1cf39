// Message boxes: a text, an icon and the usual buttons, run modally. The result is the id of
// the button pressed (IDOK, IDCANCEL, IDYES, ...). Escape answers IDCANCEL where there is a
// Cancel button and IDOK in a box with only "OK"; otherwise it does nothing.
#pragma once

#include <string_view>

#include "platform/ui/winapi.h"

class CWnd;

int MessageBox(CWnd* owner, std::string_view text, std::string_view caption, UINT type);
// Captioned with the application's name, owned by the active window.
int AfxMessageBox(std::string_view text, UINT type = MB_OK);

namespace ui {
// The standard icons' ids, for LoadIcon.
inline constexpr int IDI_HAND = 32513;
inline constexpr int IDI_QUESTION = 32514;
inline constexpr int IDI_EXCLAMATION = 32515;
inline constexpr int IDI_ASTERISK = 32516;
}  // namespace ui
