// The seam between the comedi board (comedi.h) and comedilib: exactly the calls the board and
// overtravel-board-check make, one object a device. The program's implementation calls
// libcomedi; the tests have a fake that streams a recording through the same calls and can fail
// each of them. The names and the meanings are comedilib's own; the device handle is the
// object's, so it is left out of the arguments.
//
// comedi_to_phys and comedi_set_global_oor_behavior are left out on purpose: they are plain
// arithmetic and a process setting with no device behind them, so the tests run the real ones.
#pragma once

#include <comedilib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace daq {

class ComediLib {
public:
    virtual ~ComediLib() = default;

    // comedi_open; false with the reason in Errno(). Closed when the object goes.
    virtual bool Open(const std::string& path) = 0;
    // comedi_errno after a comedilib call failed: ENOENT, EACCES, ENODEV, EBUSY, ... or one
    // of comedilib's own codes. The program's thread alone calls it.
    virtual int Errno() = 0;
    virtual std::string Strerror(int error) = 0;  // comedi_strerror

    virtual std::string DriverName() = 0;  // comedi_get_driver_name
    virtual std::string BoardName() = 0;   // comedi_get_board_name
    virtual int GetNSubdevices() = 0;
    virtual int GetSubdeviceType(unsigned subdevice) = 0;
    virtual int FindSubdeviceByType(int type, unsigned start) = 0;
    virtual int GetSubdeviceFlags(unsigned subdevice) = 0;
    virtual int GetNChannels(unsigned subdevice) = 0;
    virtual lsampl_t GetMaxdata(unsigned subdevice, unsigned channel) = 0;
    virtual int GetNRanges(unsigned subdevice, unsigned channel) = 0;
    // comedi_get_range, copied out: false when there is no such range.
    virtual bool GetRange(unsigned subdevice, unsigned channel, unsigned range,
                          comedi_range* out) = 0;
    virtual int FindRange(unsigned subdevice, unsigned channel, unsigned unit, double min,
                          double max) = 0;

    virtual int GetCmdGenericTimed(unsigned subdevice, comedi_cmd* cmd, unsigned chanlistLength,
                                   unsigned scanPeriodNs) = 0;
    virtual int CommandTest(comedi_cmd* cmd) = 0;
    virtual int Command(comedi_cmd* cmd) = 0;
    virtual int Cancel(unsigned subdevice) = 0;
    virtual int GetReadSubdevice() = 0;
    virtual int SetReadSubdevice(unsigned subdevice) = 0;
    // read(2) on comedi_fileno, waiting at most timeoutMs for something to read: the bytes
    // read, 0 when the command has ended, or -1 with errno's reason in *error (EAGAIN: nothing
    // came in time; EPIPE: the buffer overran; ENODEV: the device went away). Called from the
    // scan's thread while the program's thread may drive the outputs, so it keeps its reason
    // to itself.
    virtual long Read(void* buffer, size_t bytes, int timeoutMs, int* error) = 0;

    virtual int DioConfig(unsigned subdevice, unsigned channel, unsigned direction) = 0;
    virtual int DioWrite(unsigned subdevice, unsigned channel, unsigned bit) = 0;
};

using ComediLibFactory = std::function<std::unique_ptr<ComediLib>()>;

// A new, unopened device: libcomedi's, unless a test put its fake in place.
std::unique_ptr<ComediLib> NewComediLib();

// For tests: the devices every comedi board made from then on opens; an empty factory brings
// libcomedi back.
void UseComediLib(ComediLibFactory factory);

}  // namespace daq
