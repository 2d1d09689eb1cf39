// Where the screen goes and where input comes from: a real SDL2 window, or an offscreen surface
// for tests and tools. The window system owns one backend; it composes the top-level windows
// straight into the window's pixels when the backend offers them, else into one screen surface
// that it hands to Present.
//
// Environment (read by OptionsFromEnvironment):
//   OVERTRAVEL_BACKEND=offscreen|sdl2   which backend; sdl2 when unset.
//   OVERTRAVEL_FULLSCREEN=1             kiosk: the SDL window covers the whole display.
//                                       Otherwise it is a maximised window on the desktop.
//   OVERTRAVEL_SCREEN_SIZE=WxH          offscreen: the screen size (default 1024x768);
//                                       sdl2 desktop: a window of exactly that size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"

namespace backend {

// Key codes are the Windows virtual-key codes the program uses (VK_RETURN is 0x0D, ...).
enum Modifier : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };

struct InputEvent {
    enum class Kind {
        MouseDown,
        MouseUp,
        MouseMove,
        Wheel,  // left button; wheel: delta in notches
        TouchDown,
        TouchUp,
        TouchMove,  // one finger; SDL's mouse copies are dropped
        KeyDown,
        KeyUp,
        Text,   // Text: what the keyboard typed, UTF-8
        Quit,   // the user closed the SDL window
        Expose  // the window system lost the SDL window's pixels
    };
    Kind kind = Kind::MouseMove;
    gdi::Point pt;      // screen pixels
    int key = 0;        // virtual-key code
    unsigned mods = 0;  // Modifier bits held
    int wheel = 0;
    std::string text;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::string_view Name() const = 0;
    virtual gdi::Size ScreenSize() const = 0;
    // False when nothing outside the process can ever produce input (offscreen).
    virtual bool HasInputSource() const = 0;
    // False when presenting does nothing, so the screen need not be composed for it. It holds
    // for the backend's life: the window system asks once.
    virtual bool WantsPresent() const = 0;
    // Shows the screen. `changed` covers every pixel that differs from what the last call
    // showed (the whole screen on the first call and after an Expose); nothing else need be
    // read. Never called with nothing changed.
    virtual void Present(const gdi::Surface& screen, std::span<const gdi::Rect> changed) = 0;
    // The window's own pixels, when the screen can be composed straight into them (the window
    // is the screen's size and keeps its pixel format), which saves composing into a screen of
    // its own and copying that over. Empty otherwise: then Present is called. Valid until the
    // next call into the backend.
    virtual std::optional<gdi::PixelView> WindowPixels() { return std::nullopt; }
    // Shows what was composed into WindowPixels(); `changed` as for Present.
    virtual void PresentWindowPixels(std::span<const gdi::Rect> /*changed*/) {}
    // Takes one waiting event without blocking.
    virtual bool PollEvent(InputEvent& event) = 0;
    // Blocks for at most timeoutMs of real time until an event may be waiting.
    virtual void WaitEvent(int timeoutMs) = 0;
};

// A backend that hands every call on to another one: a probe or a test that watches some calls
// overrides those alone and calls this class's own for the rest.
class Forwarding : public Backend {
public:
    explicit Forwarding(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}
    std::string_view Name() const override { return inner_->Name(); }
    gdi::Size ScreenSize() const override { return inner_->ScreenSize(); }
    bool HasInputSource() const override { return inner_->HasInputSource(); }
    bool WantsPresent() const override { return inner_->WantsPresent(); }
    void Present(const gdi::Surface& screen, std::span<const gdi::Rect> changed) override {
        inner_->Present(screen, changed);
    }
    std::optional<gdi::PixelView> WindowPixels() override { return inner_->WindowPixels(); }
    void PresentWindowPixels(std::span<const gdi::Rect> changed) override {
        inner_->PresentWindowPixels(changed);
    }
    bool PollEvent(InputEvent& event) override { return inner_->PollEvent(event); }
    void WaitEvent(int timeoutMs) override { inner_->WaitEvent(timeoutMs); }

private:
    std::unique_ptr<Backend> inner_;
};

enum class BackendKind { Offscreen, Sdl2 };

struct Options {
    BackendKind kind = BackendKind::Sdl2;
    bool fullscreen = false;
    gdi::Size size{};  // {0,0}: the backend's default
    std::string title = "Overtravel Monitor";
};

// Reads the OVERTRAVEL_* variables above. An unknown value is an error the caller reports.
struct OptionsResult {
    Options options;
    std::string error;
};
OptionsResult OptionsFromEnvironment();

struct CreateResult {
    std::unique_ptr<Backend> backend;
    std::string error;  // one line for the user when backend is null
};
CreateResult Create(const Options& options);

// What an offscreen screen with a log was handed: how often and how much it was asked to
// present, the rectangles of the last call, and the picture a real screen would show, built
// from the changed rectangles alone.
struct PresentLog {
    int64_t presents = 0;
    int64_t pixels = 0;  // the changed rectangles' areas, summed over every call
    std::vector<gdi::Rect> last;
    gdi::Surface shown{0, 0};
};

// Without a log the offscreen screen wants no presentation at all; with one it wants every
// frame, so that tests and benchmarks can see what the window system presents.
std::unique_ptr<Backend> CreateOffscreen(gdi::Size size, std::shared_ptr<PresentLog> log = {});
CreateResult CreateSdl2(const Options& options);

inline constexpr gdi::Size kDefaultOffscreenSize{1024, 768};

// Parses "1024x768". Returns false for anything else or for a size outside 64..16384.
bool ParseSize(std::string_view text, gdi::Size& size);

}  // namespace backend
