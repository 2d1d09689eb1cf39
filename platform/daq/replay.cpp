#include "platform/daq/replay.h"

#include <algorithm>

#include "platform/daq/recording.h"

namespace daq {

std::unique_ptr<Replay> Replay::Open(const std::string& path, Loop loop, std::string* error) {
    std::vector<uint16_t> codes;
    std::string why;
    if (!ReadRecording(path, &codes, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    return std::unique_ptr<Replay>(new Replay(path, std::move(codes), loop));
}

size_t Replay::Read(std::span<uint16_t> out) {
    size_t written = 0;
    while (written < out.size()) {
        if (next_ == codes_.size()) {
            if (loop_ == Loop::Once) break;
            next_ = 0;
        }
        const size_t n = std::min(out.size() - written, codes_.size() - next_);
        std::copy_n(codes_.begin() + static_cast<std::ptrdiff_t>(next_), n,
                    out.begin() + static_cast<std::ptrdiff_t>(written));
        next_ += n;
        written += n;
    }
    return written;
}

uint16_t Replay::Level() const {
    return next_ < codes_.size() ? codes_[next_] : codes_.back();
}

std::string Replay::Describe() const {
    return "replay of " + path_ + (loop_ == Loop::Forever ? ", looped" : ", once");
}

}  // namespace daq
