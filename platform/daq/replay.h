// A recording played as the sensor signal of board 0. It is read as it plays, a block at a time, so
// that a recording of any length costs the same memory and starts at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/daq/board.h"
#include "platform/daq/recording.h"

namespace daq {

class Replay final : public Board {
public:
    enum class Loop { Once, Forever };

    // The samples read from the file at a time.
    static constexpr size_t kBlockSamples = 32768;

    // Null, with the reason in *error, when the recording cannot be read (recording.h).
    static std::unique_ptr<Replay> Open(const std::string& path, Loop loop, std::string* error);

    bool Present() const override { return true; }
    // Played once, the stream ends with the recording's last sample, which ends the scan. A file
    // that cannot be read any more ends it too, and Error() says why.
    size_t Read(std::span<uint16_t> out) override;
    uint16_t Level() const override;
    std::string Describe() const override;

    uint64_t Length() const { return reader_.Samples(); }
    const std::string& Error() const { return reader_.Error(); }

private:
    Replay(std::string path, RecordingReader reader, Loop loop);
    // Makes the next sample readable; false at the end (played once) or on a read error.
    bool Fill();

    std::string path_;
    RecordingReader reader_;
    Loop loop_;
    std::vector<uint16_t> block_;  // the samples read ahead; block_[at_] is the next one
    size_t filled_ = 0;            // how much of block_ holds samples read
    size_t at_ = 0;
    uint16_t last_ = kZeroVoltCode;  // the last sample played, for the level after the end
};

}  // namespace daq
