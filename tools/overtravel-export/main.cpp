// overtravel-export FILE | --csv FILE.otr
#include <string_view>
#include <vector>

#include "export.h"

// The views point into argv, which outlives the call to RunExport.
int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return RunExport(args, stdout, stderr);
}
