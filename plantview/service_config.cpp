/*
 * Builds the service's settings from defaults, a configuration file and the command line, each
 * over the one before. ParseCommandLine gathers the arguments, reads the file if one is named, and
 * puts both through ApplyKey, so a key means the same in either place. ApplyKey judges one value
 * at a time; Check then looks at the settings together, since keys may come in any order. An empty
 * string means success; after any other answer the settings may be partly filled and must not be
 * used.
 */
#include "plantview/service_config.h"

#include <cstdint>

#include "platform/os/key_value.h"
#include "platform/os/numeric.h"
#include "platform/os/regular_file.h"

namespace plantview {

namespace {

constexpr size_t kMostConfigBytes = 64 * 1024;
constexpr int kMostDays = 3660;

// Splits at the last colon because an IPv6 address has colons of its own: [::1]:8080 gives host
// ::1 and port 8080. Nothing is stored until the port has passed too.
std::string ParseListen(std::string_view value, Config* c) {
    // host:port, or [v6]:port
    const size_t colon = value.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return "listen must be address:port, as 127.0.0.1:8080";
    std::string_view host = value.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int port = 0;
    // Port 0 takes whichever the system gives; the service says which.
    if (!num::Parse(value.substr(colon + 1), &port) || port < 0 || port > 65535)
        return "listen's port must be a whole number from 0 to 65535";
    c->listenHost = std::string(host);
    c->listenPort = port;
    return {};
}

}  // namespace

Config::Config() {
    broker.host = "localhost";
    broker.clientId = "overtravel-plant";
}

std::string ApplyKey(std::string_view key, std::string_view value, Config* c) {
    // The broker's keys are the monitor's [plant] keys with "broker_" before them.
    static constexpr std::string_view kBrokerKeys[] = {"host", "port", "tls_ca", "tls_cert", "tls_key",
                                                       "unencrypted", "username", "password_file",
                                                       "client_id"};
    if (key.starts_with("broker_")) {
        const std::string_view inner = key.substr(7);
        // Only the listed keys go on to the broker's settings: broker_port is passed as port, and
        // "broker_" is put back before a complaint. An unlisted one falls through to the unknown
        // key answer at the end.
        for (std::string_view k : kBrokerKeys) {
            if (inner != k) continue;
            std::string problem = plant::ApplyKey(inner, value, &c->broker);
            return problem.empty() ? problem : "broker_" + problem;
        }
    }
    if (key == "topic_prefix") return plant::ApplyKey(key, value, &c->broker);
    if (key == "listen") return ParseListen(value, c);
    if (key == "data") {
        if (value.empty()) return "data must name a folder";
        c->data = std::string(value);
        return {};
    }
    if (key == "days") {
        int days = 0;
        if (!num::Parse(value, &days) || days < 1 || days > kMostDays)
            return "days must be a whole number from 1 to " + std::to_string(kMostDays);
        c->days = days;
        return {};
    }
    // The comma stores the value first and then returns the empty string that means success. An
    // empty value is taken, so the command line can clear a path set in the file.
    if (key == "tls_cert") return c->tlsCert = std::string(value), std::string();
    if (key == "tls_key") return c->tlsKey = std::string(value), std::string();
    if (key == "users_file") return c->usersFile = std::string(value), std::string();
    return "unknown key \"" + std::string(key) + "\"";
}

std::string Check(const Config& c) {
    const plant::Config& b = c.broker;
    if (b.host.empty()) return "broker_host must not be empty";
    if (b.unencrypted && !(b.tlsCa.empty() && b.tlsCert.empty() && b.tlsKey.empty()))
        return "both broker_unencrypted = yes and the broker's TLS files are given";
    if (!b.unencrypted && b.tlsCa.empty())
        return "broker_tls_ca is needed to check the broker, or broker_unencrypted = yes for a "
               "plain connection";
    if (b.tlsCert.empty() != b.tlsKey.empty()) return "broker_tls_cert and broker_tls_key go together";
    if (!b.passwordFile.empty() && b.username.empty())
        return "broker_password_file is given but no broker_username";
    // Config::Https looks at the certificate alone, so this check is what makes sure a key comes
    // with it.
    if (c.tlsCert.empty() != c.tlsKey.empty()) return "tls_cert and tls_key go together";
    return {};
}

std::string ParseCommandLine(const std::vector<std::string>& args, Command* command) {
    Config& config = command->config;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::string configFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            command->help = true;
            return {};
        }
        if (arg == "--check") {
            command->checkOnly = true;
            continue;
        }
        if (arg == "--hash-password") {
            command->hashPassword = true;
            if (i + 1 >= args.size()) return "--hash-password takes the user's name";
            command->user = args[++i];
            continue;
        }
        if (!arg.starts_with("--") || arg.size() == 2) return "unknown argument " + arg;
        if (i + 1 >= args.size()) return arg + " takes a value";
        const std::string key = arg.substr(2);
        // Other keys are kept back until the file is read, wherever they stand: with days = 14 in
        // the file, --days 3 --config FILE gives 3. A key given twice ends with its last value.
        if (key == "config") configFile = args[++i];
        else overrides.emplace_back(key, args[++i]);
    }
    if (!configFile.empty()) {
        std::vector<uint8_t> bytes;
        const os::ReadOutcome read =
            os::ReadRegularFile(configFile, kMostConfigBytes, os::Longer::Refused, &bytes);
        if (!read.ok()) return configFile + ": " + read.Text();
        const std::string text(bytes.begin(), bytes.end());
        std::string error;
        const bool ok = os::ParseKeyValues(
            text, os::Sections::Refused,
            [&config](const os::KeyValue& kv) { return ApplyKey(kv.key, kv.value, &config); }, &error);
        if (!ok) return configFile + ": " + error;
    }
    for (const auto& [key, value] : overrides)
        if (std::string problem = ApplyKey(key, value, &config); !problem.empty())
            return "--" + key + ": " + problem;
    // Making a password line needs no complete broker settings, so Check is skipped; bad keys and
    // values were still refused above.
    if (command->hashPassword) return {};
    return Check(config);
}

}  // namespace plantview
