// How the plant overview is set up: its configuration file (`key = value` lines) and the
// command line's `--KEY VALUE`, which wins over the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plant/plant_config.h"

namespace plantview {

struct Config {
    // The broker and the service's account there; the bodymaker names are not used.
    plant::Config broker;
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;
    std::string data = "/var/lib/overtravel-plant";
    int days = 7;           // of strokes and events kept
    std::string tlsCert;    // HTTPS with this certificate and key, both or neither
    std::string tlsKey;
    std::string usersFile;  // HTTP basic authentication when given

    Config();
    bool Https() const { return !tlsCert.empty(); }
};

// Empty, or what is wrong with the key or its value.
std::string ApplyKey(std::string_view key, std::string_view value, Config* config);
// What the whole configuration still lacks; empty when nothing.
std::string Check(const Config& config);

struct Command {
    Config config;
    bool help = false;
    bool checkOnly = false;     // read the configuration, say whether it is good, and go
    bool hashPassword = false;  // read a password, print its line for the users file
    std::string user;           // the name for that line
};

// `--config FILE` first, then every `--KEY VALUE` over it. Empty, or what is wrong.
std::string ParseCommandLine(const std::vector<std::string>& args, Command* command);

}  // namespace plantview
