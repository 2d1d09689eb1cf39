/*
 * Turns the environment into backend options and creates the backend they choose.
 * OptionsFromEnvironment stops at an unknown kind, while a bad size is reported with the other
 * options already filled in, so the caller must look at the error first.
 */
#include "platform/backend/backend.h"

#include <cstdlib>

#include "platform/os/numeric.h"

namespace backend {
namespace {

std::string_view Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
}

}  // namespace

// Writes size only on success, so a refused text leaves the caller's value alone. "1024x768"
// splits at the first "x" into 1024 and 768; "32x768" fails the lower limit.
bool ParseSize(std::string_view text, gdi::Size& size) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    if (!num::Parse(text.substr(0, x), &w) || !num::Parse(text.substr(x + 1), &h)) return false;
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
    size = {w, h};
    return true;
}

OptionsResult OptionsFromEnvironment() {
    OptionsResult r;
    const std::string_view kind = Env("OVERTRAVEL_BACKEND");
    if (kind == "offscreen") {
        r.options.kind = BackendKind::Offscreen;
    } else if (kind.empty() || kind == "sdl2") {
        r.options.kind = BackendKind::Sdl2;
    } else {
        r.error = "OVERTRAVEL_BACKEND must be offscreen or sdl2, not \"" + std::string(kind) + "\"";
        return r;
    }
    const std::string_view full = Env("OVERTRAVEL_FULLSCREEN");
    r.options.fullscreen = !full.empty() && full != "0";
    const std::string_view size = Env("OVERTRAVEL_SCREEN_SIZE");
    if (!size.empty() && !ParseSize(size, r.options.size)) {
        r.error =
            "OVERTRAVEL_SCREEN_SIZE must look like 1024x768, not \"" + std::string(size) + "\"";
    }
    return r;
}

CreateResult Create(const Options& options) {
    if (options.kind == BackendKind::Offscreen) {
        // Testing the width alone is enough for a parsed size, since ParseSize accepts none with a
        // side below 64.
        const gdi::Size size = options.size.cx > 0 ? options.size : kDefaultOffscreenSize;
        return CreateResult{CreateOffscreen(size), {}};
    }
    return CreateSdl2(options);
}

}  // namespace backend
