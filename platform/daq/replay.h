// A recording played as the sensor signal of board 0.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/daq/board.h"

namespace daq {

class Replay final : public Board {
public:
    enum class Loop { Once, Forever };

    // Null, with the reason in *error, when the recording cannot be read (recording.h).
    static std::unique_ptr<Replay> Open(const std::string& path, Loop loop, std::string* error);

    bool Present() const override { return true; }
    // Played once, the stream ends with the recording's last sample, which ends the scan.
    size_t Read(std::span<uint16_t> out) override;
    uint16_t Level() const override;
    std::string Describe() const override;

    size_t Length() const { return codes_.size(); }

private:
    Replay(std::string path, std::vector<uint16_t> codes, Loop loop)
        : path_(std::move(path)), codes_(std::move(codes)), loop_(loop) {}

    std::string path_;
    std::vector<uint16_t> codes_;  // never empty
    Loop loop_;
    size_t next_ = 0;
};

}  // namespace daq
