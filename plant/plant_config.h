// The bodymaker's place in the plant and how it reaches the plant's MQTT broker: the [plant]
// section of monitor.cfg. No section, no publishing.
#pragma once

#include <string>
#include <string_view>

namespace plant {

struct Config {
    std::string host;
    int port = 0;            // 0: 8883 with TLS, 1883 without
    std::string tlsCa;       // a CA file, or a folder of them: the broker's certificate is checked
    std::string tlsCert;     // a client certificate and its key, both or neither
    std::string tlsKey;
    bool unencrypted = false;  // a plain connection, only when asked for by name
    std::string username;
    std::string passwordFile;  // the password is read from here at each connection, never kept
    std::string clientId;      // empty: made from the names below
    std::string plant, line, bodymaker;
    std::string topicPrefix = "overtravel";

    bool Tls() const { return !unencrypted; }
    int Port() const { return port != 0 ? port : (Tls() ? 8883 : 1883); }
    // "<prefix>/<plant>/<line>/<bodymaker>/"
    std::string TopicBase() const;
    std::string ClientId() const;
};

// One key of the section; empty, or what is wrong with it.
std::string ApplyKey(std::string_view key, std::string_view value, Config* config);
// Once the whole section was read: what a usable connection still lacks; empty when nothing.
std::string Check(const Config& config);

}  // namespace plant
