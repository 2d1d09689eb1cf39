// A folder of its own for one test, removed with it. OVERTRAVEL_ROOT points into it, so the
// program reads and writes none of the user's files (settings, measurements, board file).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace testsupport {

class ScratchRoot {
public:
    ScratchRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "overtravel-XXXXXX");
        if (::mkdtemp(pattern.data())) {
            path_ = pattern;
            ::setenv("OVERTRAVEL_ROOT", path_.c_str(), 1);
        } else {
            ADD_FAILURE() << "no scratch folder could be made";
        }
    }
    ~ScratchRoot() {
        ::unsetenv("OVERTRAVEL_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The board configuration file, where the program's name for it maps.
    std::filesystem::path BoardConfigFile() const {
        return path_ / "Program Files" / "Measurement Computing" / "DAQ" / "CB.CFG";
    }

    // The monitor's own configuration, beside the board file.
    std::filesystem::path MonitorConfigFile() const {
        return BoardConfigFile().parent_path() / "monitor.cfg";
    }

    void Write(const std::filesystem::path& file, std::string_view text) const {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
