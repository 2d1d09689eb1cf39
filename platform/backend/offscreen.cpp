// The headless screen: nothing to show and no input but what tests inject. With a log it keeps
// what it was handed instead of showing it.
#include <algorithm>

#include "platform/backend/backend.h"

namespace backend {
namespace {

// Shares the log with whoever passed it in, so a test can read the results after each Present.
// Whether there is a log is settled at construction, which keeps WantsPresent constant.
class Offscreen final : public Backend {
public:
    Offscreen(gdi::Size size, std::shared_ptr<PresentLog> log)
        : size_(size), log_(std::move(log)) {
        if (log_) log_->shown = gdi::Surface(size.cx, size.cy);
    }
    std::string_view Name() const override { return "offscreen"; }
    gdi::Size ScreenSize() const override { return size_; }
    bool HasInputSource() const override { return false; }
    bool WantsPresent() const override { return log_ != nullptr; }
    void Present(const gdi::Surface& screen, std::span<const gdi::Rect> changed) override {
        if (!log_) return;
        ++log_->presents;
        log_->last.assign(changed.begin(), changed.end());
        gdi::Surface& shown = log_->shown;
        // Limits copying to what both surfaces have, so a screen of another size cannot lead to
        // reads or writes past a row.
        const gdi::Rect bounds{0, 0, std::min(shown.Width(), screen.Width()),
                               std::min(shown.Height(), screen.Height())};
        for (const gdi::Rect& c : changed) {
            // Counts the area as handed over, before clipping, and overlapping rectangles count
            // twice. Widening first keeps the product from overflowing int.
            log_->pixels += int64_t{c.Width()} * c.Height();
            const gdi::Rect r = c.Intersect(bounds);
            for (int y = r.top; y < r.bottom; ++y) {
                std::copy(screen.Row(y) + r.left, screen.Row(y) + r.right, shown.Row(y) + r.left);
            }
        }
    }
    bool PollEvent(InputEvent&) override { return false; }
    // Returns at once whatever the timeout, as no event can arrive to wait for.
    void WaitEvent(int) override {}

private:
    gdi::Size size_;
    std::shared_ptr<PresentLog> log_;
};

}  // namespace

std::unique_ptr<Backend> CreateOffscreen(gdi::Size size, std::shared_ptr<PresentLog> log) {
    return std::make_unique<Offscreen>(size, std::move(log));
}

}  // namespace backend
