/*
 * Forwards calls to libcomedi through one device handle per object, and chooses which
 * implementation callers get. NewComediLib asks the installed factory first and otherwise builds
 * the libcomedi object, still unopened. Open must succeed before the device calls, since they pass
 * the handle on unchecked; the destructor then closes it. Results go back as comedilib gave them,
 * with failure reasons fetched through Errno, except in Read, which reports through its own
 * argument.
 */
#include "platform/daq/comedi_lib.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace daq {
namespace {

// libcomedi itself.
class LibComedi final : public ComediLib {
public:
    ~LibComedi() override {
        // The handle is still null if Open was never called or failed, and then there is nothing
        // to close.
        if (device_) comedi_close(device_);
    }

    bool Open(const std::string& path) override {
        // Cleared first so that the fallback below cannot pick up a reason left by an earlier,
        // unrelated call.
        errno = 0;
        device_ = comedi_open(path.c_str());
        if (device_) return true;
        // comedi_open keeps the system's reason; some versions only leave it in errno.
        error_ = comedi_errno();
        if (error_ == 0) error_ = errno;
        return false;
    }
    int Errno() override {
        // A saved Open failure is handed out once and cleared: after ENOENT from Open, the first
        // call returns ENOENT and the next asks comedilib.
        if (error_ != 0) return std::exchange(error_, 0);
        return comedi_errno();
    }
    std::string Strerror(int error) override {
        const char* text = comedi_strerror(error);
        return text ? text : "unknown error " + std::to_string(error);
    }

    std::string DriverName() override { return Text(comedi_get_driver_name(device_)); }
    std::string BoardName() override { return Text(comedi_get_board_name(device_)); }
    int GetNSubdevices() override { return comedi_get_n_subdevices(device_); }
    int GetSubdeviceType(unsigned s) override { return comedi_get_subdevice_type(device_, s); }
    int FindSubdeviceByType(int type, unsigned start) override {
        return comedi_find_subdevice_by_type(device_, type, start);
    }
    int GetSubdeviceFlags(unsigned s) override { return comedi_get_subdevice_flags(device_, s); }
    int GetNChannels(unsigned s) override { return comedi_get_n_channels(device_, s); }
    lsampl_t GetMaxdata(unsigned s, unsigned c) override {
        return comedi_get_maxdata(device_, s, c);
    }
    int GetNRanges(unsigned s, unsigned c) override { return comedi_get_n_ranges(device_, s, c); }
    bool GetRange(unsigned s, unsigned c, unsigned r, comedi_range* out) override {
        const comedi_range* range = comedi_get_range(device_, s, c, r);
        if (!range) return false;
        *out = *range;
        return true;
    }
    int FindRange(unsigned s, unsigned c, unsigned unit, double min, double max) override {
        return comedi_find_range(device_, s, c, unit, min, max);
    }

    int GetCmdGenericTimed(unsigned s, comedi_cmd* cmd, unsigned n, unsigned ns) override {
        return comedi_get_cmd_generic_timed(device_, s, cmd, n, ns);
    }
    // Zero means the command passed; otherwise the number is the test stage that failed, and
    // comedilib may have adjusted the fields of *cmd.
    int CommandTest(comedi_cmd* cmd) override { return comedi_command_test(device_, cmd); }
    int Command(comedi_cmd* cmd) override { return comedi_command(device_, cmd); }
    int Cancel(unsigned s) override { return comedi_cancel(device_, s); }
    int GetReadSubdevice() override { return comedi_get_read_subdevice(device_); }
    int SetReadSubdevice(unsigned s) override { return comedi_set_read_subdevice(device_, s); }

    long Read(void* buffer, size_t bytes, int timeoutMs, int* error) override {
        pollfd p{comedi_fileno(device_), POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready <= 0) {
            *error = ready == 0 ? EAGAIN : errno;
            return -1;
        }
        // revents is not examined: an error or hang-up also wakes poll, and read then yields the
        // reason or 0.
        const ssize_t n = read(p.fd, buffer, bytes);
        if (n < 0) *error = errno;
        return static_cast<long>(n);
    }

    int DioConfig(unsigned s, unsigned c, unsigned direction) override {
        return comedi_dio_config(device_, s, c, direction);
    }
    int DioWrite(unsigned s, unsigned c, unsigned bit) override {
        return comedi_dio_write(device_, s, c, bit);
    }

private:
    // Constructing a std::string from a null pointer is undefined, so null becomes empty text.
    static std::string Text(const char* text) { return text ? text : ""; }

    comedi_t* device_ = nullptr;
    int error_ = 0;  // a failure of Open, which comedi_errno may not hold
};

ComediLibFactory& Factory() {
    // Built on first use, so it exists even when called during another file's static
    // initialisation.
    static ComediLibFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<ComediLib> NewComediLib() {
    if (Factory()) return Factory()();
    return std::make_unique<LibComedi>();
}

void UseComediLib(ComediLibFactory factory) { Factory() = std::move(factory); }

}  // namespace daq
