// The changes the page's live stream carries, kept for a while so that each reader of the
// stream catches up at its own pace. Posted by the broker's thread, read by the web's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace plantview {

class ChangeStream {
public:
    explicit ChangeStream(size_t keep = 20000) : keep_(keep) {}

    // One Server-Sent Event: "event: NAME\ndata: JSON\n\n".
    void Post(const char* name, const std::string& json);
    // Where a new reader starts: after what was posted so far.
    uint64_t Head();

    enum class Next { Data, Quiet, Behind, Closed };
    // Waits up to `wait` for what came after *position, appends it to *out and moves *position
    // on. Behind: the reader is so far back that what it missed is gone (it must start afresh).
    Next Wait(uint64_t* position, std::chrono::milliseconds wait, std::string* out);
    // Wakes every reader for good.
    void Close();

private:
    std::mutex mu_;
    std::condition_variable posted_;
    std::deque<std::string> events_;
    uint64_t head_ = 0;  // the number of events ever posted
    size_t keep_;
    bool closed_ = false;
};

}  // namespace plantview
