// Folders of their own for one test, removed with it. A ScratchRoot also points
// OVERTRAVEL_ROOT into its folder, so the program reads and writes none of the user's files
// (settings, measurements, board file).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace testsupport {

// An empty folder under the system's temporary folder, removed with everything in it, folders
// a test made unreadable included.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "overtravel-XXXXXX");
        if (::mkdtemp(pattern.data())) {
            path_ = std::filesystem::canonical(pattern);
        } else {
            ADD_FAILURE() << "no scratch folder could be made";
        }
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(path_, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void Write(const std::filesystem::path& file, std::string_view text) const {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
};

class ScratchRoot : public ScratchFolder {
public:
    ScratchRoot() {
        if (!path().empty()) ::setenv("OVERTRAVEL_ROOT", path().c_str(), 1);
    }
    ~ScratchRoot() { ::unsetenv("OVERTRAVEL_ROOT"); }

    // The board configuration file, where the program's name for it maps.
    std::filesystem::path BoardConfigFile() const {
        return path() / "Program Files" / "Measurement Computing" / "DAQ" / "CB.CFG";
    }

    // The monitor's own configuration, beside the board file.
    std::filesystem::path MonitorConfigFile() const {
        return BoardConfigFile().parent_path() / "monitor.cfg";
    }
};

}  // namespace testsupport
