/*
 * Keeps the newest keep_ events in a deque under one mutex and counts them in head_, so that a
 * reader needs nothing but its own position to find what it has missed.
 */
#include "plantview/change_stream.h"

namespace plantview {

void ChangeStream::Post(const char* name, const std::string& json) {
    std::string event = std::string("event: ") + name + "\ndata: " + json + "\n\n";
    {
        std::lock_guard lock(mu_);
        events_.push_back(std::move(event));
        if (events_.size() > keep_) events_.pop_front();
        ++head_;
    }
    posted_.notify_all();
}

uint64_t ChangeStream::Head() {
    std::lock_guard lock(mu_);
    return head_;
}

ChangeStream::Next ChangeStream::Wait(uint64_t* position, std::chrono::milliseconds wait, std::string* out) {
    std::unique_lock lock(mu_);
    posted_.wait_for(lock, wait, [&] { return closed_ || head_ > *position; });
    if (closed_) return Next::Closed;
    if (head_ == *position) return Next::Quiet;
    // The position of the oldest event still kept: with head_ 25000 and 20000 kept it is 5000, so
    // a reader at 4999 is Behind and one at 5000 gets everything.
    const uint64_t oldest = head_ - events_.size();
    if (*position < oldest) return Next::Behind;
    for (uint64_t i = *position; i < head_; ++i) *out += events_[static_cast<size_t>(i - oldest)];
    *position = head_;
    return Next::Data;
}

void ChangeStream::Close() {
    {
        std::lock_guard lock(mu_);
        closed_ = true;
    }
    posted_.notify_all();
}

}  // namespace plantview
