#include "platform/ui/shell.h"

#include <cctype>
#include <string>
#include <string_view>

#include "platform/os/paths.h"
#include "platform/ui/on_screen_keyboard.h"

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Windows file names ignore case; mapping first makes "C:/windows/system32/../System32/OSK.EXE"
// the same file too.
bool IsOnScreenKeyboard(std::string_view file) {
    return EqualsIgnoringCase(os::MapPath(file), os::MapPath(os::kOnScreenKeyboardFile));
}

HINSTANCE Result(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

}  // namespace

HINSTANCE ShellExecute(HWND owner, const char* operation, const char* file, const char*,
                       const char*, int) {
    const std::string_view verb = operation ? operation : "";
    if (!verb.empty() && !EqualsIgnoringCase(verb, "open")) return Result(SE_ERR_FNF);
    if (!file || !*file || !IsOnScreenKeyboard(file)) return Result(SE_ERR_FNF);
    if (!ui::OnScreenKeyboard::Open(owner)) return Result(0);  // no window system to show it on
    return Result(42);  // any value above 32 means the program started
}
