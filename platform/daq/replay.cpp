#include "platform/daq/replay.h"

#include <algorithm>

namespace daq {

std::unique_ptr<Replay> Replay::Open(const std::string& path, Loop loop, std::string* error) {
    RecordingReader reader;
    std::string why;
    if (!reader.Open(path, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    auto replay = std::unique_ptr<Replay>(new Replay(path, std::move(reader), loop));
    // The first block now: a file that cannot be read says so when it is opened.
    if (!replay->Fill()) {
        if (error) *error = replay->Error();
        return nullptr;
    }
    return replay;
}

Replay::Replay(std::string path, RecordingReader reader, Loop loop)
    : path_(std::move(path)), reader_(std::move(reader)), loop_(loop) {
    // Sized once: a vector grown to its capacity at every block would clear it first.
    block_.resize(static_cast<size_t>(std::min<uint64_t>(kBlockSamples, reader_.Samples())));
}

bool Replay::Fill() {
    if (at_ < filled_) return true;
    size_t got = reader_.Read(block_);
    if (got == 0 && loop_ == Loop::Forever && reader_.Error().empty()) {
        reader_.Rewind();
        got = reader_.Read(block_);
    }
    filled_ = got;
    at_ = 0;
    return got > 0;
}

size_t Replay::Read(std::span<uint16_t> out) {
    size_t written = 0;
    while (written < out.size() && Fill()) {
        const size_t n = std::min(out.size() - written, filled_ - at_);
        std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(at_), n,
                    out.begin() + static_cast<std::ptrdiff_t>(written));
        at_ += n;
        written += n;
        last_ = block_[at_ - 1];
    }
    Fill();  // so that Level() sees the next sample
    return written;
}

uint16_t Replay::Level() const { return at_ < filled_ ? block_[at_] : last_; }

std::string Replay::Describe() const {
    return "replay of " + path_ + (loop_ == Loop::Forever ? ", looped" : ", once");
}

}  // namespace daq
