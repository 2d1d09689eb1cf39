// The headless screen: nothing to show and no input but what tests inject.
#include "platform/backend/backend.h"

namespace backend {
namespace {

class Offscreen final : public Backend {
public:
    explicit Offscreen(gdi::Size size) : size_(size) {}
    std::string_view Name() const override { return "offscreen"; }
    gdi::Size ScreenSize() const override { return size_; }
    bool HasInputSource() const override { return false; }
    bool WantsPresent() const override { return false; }
    void Present(const gdi::Surface&, const gdi::Rect&) override {}
    bool PollEvent(InputEvent&) override { return false; }
    void WaitEvent(int) override {}

private:
    gdi::Size size_;
};

}  // namespace

std::unique_ptr<Backend> CreateOffscreen(gdi::Size size) {
    return std::make_unique<Offscreen>(size);
}

}  // namespace backend
