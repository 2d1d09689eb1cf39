/*
 * Readies a libmosquitto client before it connects and puts the library's failures into short
 * words. PrepareClient sets the account, then TLS, and returns a reason when the password file or
 * the TLS files cannot be used. The publisher drops the client on such a reason instead of
 * connecting. The other functions only translate codes and log lines, and hold no state.
 */
#include "plant/broker_client.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/os/regular_file.h"

namespace plant {

namespace {

constexpr size_t kMostPasswordBytes = 4096;

// A key file with a passphrase is refused rather than asked for on a terminal nobody reads.
int NoPassphrase(char*, int, int, void*) { return 0; }

}  // namespace

std::string PrepareClient(mosquitto* client, const Config& config) {
    if (!config.username.empty()) {
        std::string password;
        if (!config.passwordFile.empty()) {
            std::vector<uint8_t> bytes;
            const os::ReadOutcome read = os::ReadRegularFile(
                config.passwordFile, kMostPasswordBytes, os::Longer::Refused, &bytes);
            if (!read.ok()) return "the password file cannot be read (" + read.Text() + ")";
            password.assign(bytes.begin(), bytes.end());
            std::fill(bytes.begin(), bytes.end(), 0);
            // The line break that ends a text file is not part of the password: "abc\r\n" becomes
            // "abc". Spaces stay.
            while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
                password.pop_back();
        }
        mosquitto_username_pw_set(client, config.username.c_str(),
                                  config.passwordFile.empty() ? nullptr : password.c_str());
        std::fill(password.begin(), password.end(), '\0');
    }
    if (config.Tls()) {
        std::error_code ec;
        // With the error code, a path that cannot be examined does not throw. It counts as a file,
        // and mosquitto_tls_set then reports the trouble.
        const bool folder = std::filesystem::is_directory(config.tlsCa, ec);
        const int rc = mosquitto_tls_set(
            client, folder ? nullptr : config.tlsCa.c_str(), folder ? config.tlsCa.c_str() : nullptr,
            config.tlsCert.empty() ? nullptr : config.tlsCert.c_str(),
            config.tlsKey.empty() ? nullptr : config.tlsKey.c_str(), &NoPassphrase);
        if (rc != MOSQ_ERR_SUCCESS)
            return "the TLS files cannot be used (" + std::string(mosquitto_strerror(rc)) + ")";
        mosquitto_tls_opts_set(client, 1, nullptr, nullptr);  // the broker's certificate is checked
    }
    return {};
}

std::string ConnackRefusal(int rc) {
    // 4 and 5 are what a broker answers to a wrong user name or password.
    return rc == 4 || rc == 5 ? "bad user name or password" : mosquitto_connack_string(rc);
}

std::string CallFailure(int rc) {
    // Call this straight after the failure, since another library call may overwrite errno.
    return rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
}

std::string RefusalInLog(int level, const char* text) {
    if (!(level & MOSQ_LOG_ERR) || text == nullptr) return {};
    // The narrower text is tested first: a line holding both would otherwise be reported as just
    // "TLS failed".
    if (std::strstr(text, "certificate verify failed") != nullptr) return "certificate not trusted";
    if (std::strstr(text, "OpenSSL Error") != nullptr) return "TLS failed";
    return {};
}

}  // namespace plant
