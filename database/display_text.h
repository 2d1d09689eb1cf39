// Texts from files are kept as the bytes they are. For showing, they become UTF-8: unchanged
// when they already are valid UTF-8, otherwise read as Windows-1252 (the code page older
// files were written in).
#pragma once

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);
std::string DisplayText(std::string_view bytes);
