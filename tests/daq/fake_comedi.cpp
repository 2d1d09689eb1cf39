/*
 * Stands in for comedilib and the boards behind it, so that board code can run without hardware. A
 * Machine maps paths to Device objects, which tests set up and inspect; its factory makes Lib
 * objects that open one of them by path. After Open, a command is tested, started, read and
 * cancelled. Samples are not produced ahead: Read works out from os::Clock how many are due since
 * Command and copies them from the device's stream. Calls that use the device's changing state
 * hold its mutex, since a board may read from a thread of its own.
 */
#include "tests/daq/fake_comedi.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/daq/board.h"
#include "platform/os/clock.h"

namespace fakecomedi {
namespace {

comedi_range Volts(double min, double max) { return comedi_range{min, max, UNIT_volt}; }

constexpr int kAnalogFlags = SDF_READABLE | SDF_CMD_READ | SDF_GROUND | SDF_COMMON | SDF_DIFF;

// The sources a plain multifunction board offers for each event of a command.
constexpr unsigned kStart = TRIG_NOW;
constexpr unsigned kScanBegin = TRIG_TIMER | TRIG_FOLLOW;
constexpr unsigned kConvert = TRIG_TIMER | TRIG_NOW;
constexpr unsigned kScanEnd = TRIG_COUNT;
// TRIG_NONE is what a scan that runs until cancelled asks for; a test takes it away through
// missingSrc to get a board that cannot do so.
constexpr unsigned kStop = TRIG_COUNT | TRIG_NONE;

class Lib final : public daq::ComediLib {
public:
    // The map is borrowed from the Machine and searched at Open, so a device added after this
    // object was made is still found.
    explicit Lib(const std::map<std::string, std::shared_ptr<Device>>* devices)
        : devices_(devices) {}
    // Ends a scan left running, or the next Lib to open the same Device would get EBUSY from
    // Command. It does not count as a cancel.
    ~Lib() override {
        if (!d_) return;
        const std::lock_guard<std::mutex> lock(d_->mutex);
        d_->running = false;
    }

    bool Open(const std::string& path) override {
        const auto it = devices_->find(path);
        // Failed returns -1, so the comparison is false: the error is stored and Open reports
        // failure in one step.
        if (it == devices_->end()) return Failed(ENOENT) == 0;
        if (it->second->openError != 0) return Failed(it->second->openError) == 0;
        d_ = it->second;
        return true;
    }
    int Errno() override { return error_; }
    std::string Strerror(int error) override { return std::strerror(error); }

    std::string DriverName() override { return d_->driver; }
    std::string BoardName() override { return d_->board; }
    int GetNSubdevices() override {
        Lock lock(*this);
        if (d_->gone) return Failed(ENODEV);
        return static_cast<int>(d_->subdevices.size());
    }
    int GetSubdeviceType(unsigned s) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        return sub ? sub->type : -1;
    }
    int FindSubdeviceByType(int type, unsigned start) override {
        Lock lock(*this);
        if (d_->gone) return Failed(ENODEV);
        for (size_t s = start; s < d_->subdevices.size(); ++s) {
            if (d_->subdevices[s].type == type) return static_cast<int>(s);
        }
        return Failed(EINVAL);
    }
    int GetSubdeviceFlags(unsigned s) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        return sub ? sub->flags : -1;
    }
    int GetNChannels(unsigned s) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        return sub ? static_cast<int>(sub->channels) : -1;
    }
    lsampl_t GetMaxdata(unsigned s, unsigned) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        // The result is unsigned and cannot carry -1, so 0 marks a failure.
        return sub ? sub->maxdata : 0;
    }
    int GetNRanges(unsigned s, unsigned) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        return sub ? static_cast<int>(sub->ranges.size()) : -1;
    }
    bool GetRange(unsigned s, unsigned, unsigned r, comedi_range* out) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        if (!sub || r >= sub->ranges.size()) return false;
        *out = sub->ranges[r];
        return true;
    }
    // As comedilib documents it: the smallest range of the unit that holds both limits.
    int FindRange(unsigned s, unsigned, unsigned unit, double min, double max) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        if (!sub) return -1;
        int best = -1;
        for (size_t r = 0; r < sub->ranges.size(); ++r) {
            const comedi_range& x = sub->ranges[r];
            if (x.unit != unit || x.min > min || x.max < max) continue;
            // The comparison is strict, so of two equally wide ranges the lower index wins. On
            // Sixteen, -10 to 10 V passes over the three narrower ranges and gives 3.
            if (best < 0 || x.max - x.min < sub->ranges[size_t(best)].max -
                                                  sub->ranges[size_t(best)].min) {
                best = static_cast<int>(r);
            }
        }
        return best;
    }

    int GetCmdGenericTimed(unsigned s, comedi_cmd* cmd, unsigned n, unsigned ns) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        if (!sub) return -1;
        if (!(sub->flags & SDF_CMD_READ)) return Failed(EIO);
        *cmd = comedi_cmd{};
        cmd->subdev = s;
        cmd->start_src = TRIG_NOW;
        cmd->scan_begin_src = TRIG_TIMER;
        cmd->scan_begin_arg = ns;
        cmd->convert_src = TRIG_TIMER;
        // The scan period is shared out among the channels: 100000 ns for one channel stays
        // 100000. The max keeps n = 0 from dividing by zero.
        cmd->convert_arg = ns / std::max(n, 1u);
        cmd->scan_end_src = TRIG_COUNT;
        cmd->scan_end_arg = n;
        // The proposal ends by count. A caller that wants an endless scan changes stop_src to
        // TRIG_NONE; if it leaves stop_arg at 2, CommandTest sets that to 0 and returns 3.
        cmd->stop_src = TRIG_COUNT;
        cmd->stop_arg = 2;
        cmd->chanlist_len = n;
        return 0;
    }
    // Returns the stage that objected, as comedilib does: 1 for sources, 3 for arguments, 5 for
    // the channel list, 0 if all pass. Stages 1 and 3 correct the command in place and return at
    // once, so a caller has to test again to reach the later stages. With fastestNs at 200000, a
    // period of 100000 comes back as 200000.
    int CommandTest(comedi_cmd* cmd) override {
        Lock lock(*this);
        const Subdevice* sub = Find(cmd->subdev);
        if (!sub) return -1;
        bool changed = false;
        for (auto [src, offered] : {std::pair{&cmd->start_src, kStart},
                                    {&cmd->scan_begin_src, kScanBegin},
                                    {&cmd->convert_src, kConvert},
                                    {&cmd->scan_end_src, kScanEnd},
                                    {&cmd->stop_src, kStop}}) {
            const unsigned allowed = offered & ~d_->missingSrc;
            // A source the board lacks is masked out. If TRIG_NONE is missing, a stop_src of
            // TRIG_NONE becomes 0, which tells the caller which event was refused.
            if (*src & ~allowed) {
                *src &= allowed;
                changed = true;
            }
        }
        if (changed) return 1;
        if (cmd->scan_begin_src == TRIG_TIMER && cmd->scan_begin_arg < d_->fastestNs) {
            cmd->scan_begin_arg = d_->fastestNs;
            return 3;
        }
        if (cmd->stop_src == TRIG_NONE && cmd->stop_arg != 0) {
            cmd->stop_arg = 0;
            return 3;
        }
        if (d_->refuseChanlist || !cmd->chanlist || cmd->chanlist_len != 1) return 5;
        if (CR_CHAN(cmd->chanlist[0]) >= sub->channels ||
            CR_RANGE(cmd->chanlist[0]) >= sub->ranges.size()) {
            return 5;
        }
        return 0;
    }
    int Command(comedi_cmd* cmd) override {
        Lock lock(*this);
        if (d_->gone) return Failed(ENODEV);
        if (d_->commandError != 0) return Failed(d_->commandError);
        if (d_->running) return Failed(EBUSY);
        d_->command = *cmd;
        d_->chanlist = cmd->chanlist ? cmd->chanlist[0] : 0;
        // The channel list belongs to the caller and may be gone when a test looks at the command,
        // so its first entry is kept in the device and the pointer is dropped.
        d_->command.chanlist = nullptr;
        d_->running = true;
        // Position and start time are reset together, so a new command plays the stream from its
        // beginning.
        d_->samplesRead = 0;
        d_->startUs = os::Clock::NowUs();
        ++d_->commands;
        return 0;
    }
    int Cancel(unsigned) override {
        Lock lock(*this);
        if (d_->gone) return Failed(ENODEV);
        d_->running = false;
        ++d_->cancels;
        return 0;
    }
    int GetReadSubdevice() override { return 0; }
    int SetReadSubdevice(unsigned) override { return 0; }

    // Returns the bytes copied, 0 if no scan runs, or -1 with the reason in *error; EAGAIN means
    // nothing new yet. Errno is left unchanged.
    long Read(void* buffer, size_t bytes, int timeoutMs, int* error) override {
        std::unique_lock<std::mutex> lock(d_->mutex);
        if (d_->gone) return ReadFailed(ENODEV, error);
        if (!d_->running) return 0;
        const size_t size = SampleBytes();
        uint64_t ready = Readable();
        if (ready == 0 && timeoutMs > 0 && os::Clock::Mode() == os::ClockMode::Real) {
            // The mutex is released during the wait so that other calls, Cancel among them, can go
            // on. The wait is about one block, at most timeoutMs: 2048 samples at 100000 ns give 1
            // + 204 ms.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(
                std::min<int64_t>(timeoutMs, 1 + int64_t(d_->block) * Period() / 1'000'000)));
            lock.lock();
            // The scan may have been cancelled while the mutex was free.
            if (!d_->running) return 0;
            ready = Readable();
        }
        if (ready == 0) {
            // The failure is reported once the samples before it have been read: with failAfter at
            // 5000, the reader first gets all 5000.
            if (d_->samplesRead >= d_->failAfter) {
                // Once: a command started later runs on, unless the device is gone.
                d_->failAfter = std::numeric_limits<uint64_t>::max();
                if (d_->failError == ENODEV) d_->gone = true;
                return ReadFailed(d_->failError, error);
            }
            return ReadFailed(EAGAIN, error);
        }
        const uint64_t n = std::min<uint64_t>(ready, bytes / size);
        auto* out = static_cast<uint8_t*>(buffer);
        for (uint64_t i = 0; i < n; ++i) {
            // The stream repeats from its start, so a single value makes a constant level. It must
            // not be empty, or the remainder would divide by zero.
            const lsampl_t raw = d_->stream[(d_->samplesRead + i) % d_->stream.size()];
            if (size == sizeof(lsampl_t)) {
                std::memcpy(out + i * size, &raw, size);
            } else {
                const auto s = static_cast<sampl_t>(raw);
                std::memcpy(out + i * size, &s, size);
            }
        }
        d_->samplesRead += n;
        return static_cast<long>(n * size);
    }

    int DioConfig(unsigned s, unsigned c, unsigned direction) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        if (!sub) return -1;
        if (sub->type != COMEDI_SUBD_DIO || c >= sub->channels) return Failed(EINVAL);
        d_->dioConfigs.emplace_back(c, direction);
        return 0;
    }
    int DioWrite(unsigned s, unsigned c, unsigned bit) override {
        Lock lock(*this);
        const Subdevice* sub = Find(s);
        if (!sub) return -1;
        // Both digital kinds can be written, whereas DioConfig accepts only COMEDI_SUBD_DIO.
        // Whether the line was made an output is not checked here; tests compare dioConfigs for
        // that.
        if ((sub->type != COMEDI_SUBD_DIO && sub->type != COMEDI_SUBD_DO) || c >= sub->channels) {
            return Failed(EINVAL);
        }
        d_->dioWrites.push_back({s, c, bit});
        return 0;
    }

private:
    // Needs a successful Open, as d_ is null before it. Find takes no lock itself and relies on
    // its caller's; the mutex must not be locked twice by one thread.
    struct Lock {
        explicit Lock(Lib& lib) : guard(lib.d_->mutex) {}
        std::lock_guard<std::mutex> guard;
    };
    int Failed(int error) {
        error_ = error;
        return -1;
    }
    static long ReadFailed(int error, int* out) {
        *out = error;
        return -1;
    }
    const Subdevice* Find(unsigned s) {
        if (d_->gone) {
            Failed(ENODEV);
            return nullptr;
        }
        if (s >= d_->subdevices.size()) {
            Failed(EINVAL);
            return nullptr;
        }
        return &d_->subdevices[s];
    }
    int64_t Period() const { return std::max(1u, d_->command.scan_begin_arg); }
    // Depends on the subdevice of the last command, so Read calls it after checking that a scan
    // runs.
    size_t SampleBytes() const {
        const Subdevice& sub = d_->subdevices[d_->command.subdev];
        return (sub.flags & SDF_LSAMPL) ? sizeof(lsampl_t) : sizeof(sampl_t);
    }
    // Samples the board has delivered and nobody read yet, in whole blocks, up to a failure.
    uint64_t Readable() const {
        const int64_t elapsedNs = (os::Clock::NowUs() - d_->startUs) * 1000;
        const auto due = static_cast<uint64_t>(std::max<int64_t>(elapsedNs / Period(), 0));
        // Rounded down to whole blocks: 16000 samples due in blocks of 256 make 15872 delivered.
        // The limit of failAfter is applied afterwards, so a failure may fall inside a block.
        uint64_t delivered = due - due % d_->block;
        delivered = std::min(delivered, d_->failAfter);
        return delivered > d_->samplesRead ? delivered - d_->samplesRead : 0;
    }

    const std::map<std::string, std::shared_ptr<Device>>* devices_;
    std::shared_ptr<Device> d_;
    int error_ = 0;
};

}  // namespace

// Tests rely on the order: the +-10 V range is last, at index 3, and the digital lines are the
// last subdevice, so pop_back removes either one.
std::shared_ptr<Device> Device::Sixteen() {
    auto d = std::make_shared<Device>();
    d->subdevices = {
        {COMEDI_SUBD_AI, kAnalogFlags, 16, 65535,
         {Volts(-0.2, 0.2), Volts(-1, 1), Volts(-5, 5), Volts(-10, 10)}},
        {COMEDI_SUBD_AO, SDF_WRITABLE, 2, 65535, {Volts(-10, 10)}},
        {COMEDI_SUBD_DIO, SDF_READABLE | SDF_WRITABLE, 8, 1, {Volts(0, 5)}},
    };
    return d;
}

// Differs from Sixteen where board code could take things for granted: +-10 V is the first range,
// ground is the only reference, and the digital subdevice is output only, at index 1.
std::shared_ptr<Device> Device::Twelve() {
    auto d = std::make_shared<Device>();
    d->board = "fake-12";
    d->subdevices = {
        {COMEDI_SUBD_AI, SDF_READABLE | SDF_CMD_READ | SDF_GROUND, 8, 4095,
         {Volts(-10, 10), Volts(-5, 5), Volts(0, 10)}},
        {COMEDI_SUBD_DO, SDF_WRITABLE, 4, 1, {Volts(0, 5)}},
    };
    d->stream = {2048};
    return d;
}

// Replaces a device already at the path. A Lib that has the old one open keeps it through its own
// shared pointer until it is destroyed.
std::shared_ptr<Device> Machine::Add(const std::string& path, std::shared_ptr<Device> device) {
    devices_[path] = device;
    return device;
}

// The factory keeps a pointer to this Machine, which must outlive it and the Lib objects it makes.
daq::ComediLibFactory Machine::Factory() {
    return [this] { return std::make_unique<Lib>(&devices_); };
}

std::vector<lsampl_t> RawOf(const std::vector<uint16_t>& codes, const comedi_range& range,
                            lsampl_t maxdata) {
    std::vector<lsampl_t> raw;
    raw.reserve(codes.size());
    for (const uint16_t code : codes) {
        const double volts = daq::CodeToVolts(code);
        // The place of the voltage within the range, scaled to maxdata: 2 V on +-10 V with 4095
        // gives 12 / 20 * 4095 = 2457.
        const double x = std::round((volts - range.min) / (range.max - range.min) * maxdata);
        // Voltages outside the range stick at its ends, as on a real converter. Clamping comes
        // before the cast because converting a negative double to an unsigned type is undefined.
        raw.push_back(static_cast<lsampl_t>(std::clamp(x, 0.0, double(maxdata))));
    }
    return raw;
}

}  // namespace fakecomedi
