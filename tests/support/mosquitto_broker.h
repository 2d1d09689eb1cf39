// A real Mosquitto broker for a test, with real mosquitto_sub and mosquitto_pub clients. Each
// broker listens on 127.0.0.1 on a free port and keeps everything it needs (configuration, TLS
// files, password and ACL files, persistence, log) in a scratch folder of its own, removed with
// it. A test that needs one:
//
//     std::string why;
//     if (!testsupport::Broker::Installed(options, &why)) GTEST_SKIP() << why;
//     const auto broker = testsupport::Broker::Start(options, &why);
//     ASSERT_TRUE(broker) << why;
//
// so that a machine without Mosquitto skips and a broker that does not come up fails.
// Brokers and subscribers are started and destroyed on the test's own thread (see Program).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_root.h"

namespace testsupport {

// Every member of the option structs has an initializer, so that a test may name only the
// ones it sets ({.tls = true}) without -Wmissing-field-initializers.
struct BrokerOptions {
    // The listener speaks TLS only, with a server certificate that a CA made for this broker
    // signed, valid for "localhost" and 127.0.0.1.
    bool tls = false;
    // One account, user and password, and no anonymous clients.
    bool passwords = false;
    std::string user = "bm1";
    std::string password = "secret";
    // Sessions of persistent clients and the QoS 1 messages queued for them outlive a Restart.
    bool persistence = false;
    // The text of an acl_file; empty: no ACL.
    std::string acl = {};
    // The broker's program; the fixture's own tests point it at a missing file.
    std::string program = "/usr/sbin/mosquitto";
};

namespace mosquitto_detail {

inline constexpr const char* kSub = "/usr/bin/mosquitto_sub";
inline constexpr const char* kPub = "/usr/bin/mosquitto_pub";
inline constexpr const char* kPasswd = "/usr/bin/mosquitto_passwd";
inline constexpr const char* kOpenssl = "/usr/bin/openssl";
// mosquitto_sub's output goes through stdio: a pipe would hold its debug lines (the SUBACK
// that Ready waits for) until the next message flushed them.
inline constexpr const char* kStdbuf = "/usr/bin/stdbuf";

inline std::string ReadFrom(const std::filesystem::path& file, std::streamoff offset = 0) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    in.seekg(offset);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::streamoff FileSize(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::streamoff>(size);
}

inline sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port that nothing listens on now: the kernel's choice for a socket bound to port 0. Another
// process may take it before the broker does; Start then tries another.
inline int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

inline bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in address = Loopback(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

inline std::string Unhex(std::string_view hex) {
    auto digit = [](char c) {
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    };
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return bytes;
}

}  // namespace mosquitto_detail

class Broker {
public:
    // Whether the programs that these options need are there; else false and *why names the
    // first one missing.
    static bool Installed(const BrokerOptions& options, std::string* why) {
        std::vector<std::pair<std::string, const char*>> needed = {
            {options.program, "mosquitto"},
            {mosquitto_detail::kSub, "mosquitto-clients"},
            {mosquitto_detail::kPub, "mosquitto-clients"},
            {mosquitto_detail::kStdbuf, "coreutils"},
        };
        if (options.passwords) needed.emplace_back(mosquitto_detail::kPasswd, "mosquitto");
        if (options.tls) needed.emplace_back(mosquitto_detail::kOpenssl, "openssl");
        for (const auto& [program, package] : needed) {
            if (::access(program.c_str(), X_OK) != 0) {
                *why = program + " is not installed (Debian package " + package + ")";
                return false;
            }
        }
        return true;
    }

    // A running broker that accepts connections, or null with *why.
    static std::unique_ptr<Broker> Start(const BrokerOptions& options, std::string* why) {
        if (!Installed(options, why)) return nullptr;
        std::unique_ptr<Broker> broker(new Broker(options));
        if (broker->folder_.path().empty()) {
            *why = "no scratch folder for the broker";
            return nullptr;
        }
        if (options.tls && !broker->MakeTlsFiles(why)) return nullptr;
        if (options.passwords && !broker->MakePasswordFile(why)) return nullptr;
        if (!options.acl.empty()) broker->folder_.Write(broker->File("acl"), options.acl);
        for (int attempt = 0; attempt < 5; ++attempt) {
            broker->port_ = mosquitto_detail::FreePort();
            if (broker->port_ == 0) {
                *why = "no free port on 127.0.0.1";
                return nullptr;
            }
            broker->WriteConfiguration();
            bool taken = false;
            if (broker->Launch(why, &taken)) return broker;
            if (!taken) return nullptr;
        }
        return nullptr;
    }

    ~Broker() { program_.Stop(std::chrono::seconds(5)); }
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    const BrokerOptions& options() const { return options_; }
    // The address to connect to. With TLS the certificate names it as well as "localhost".
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    bool tls() const { return options_.tls; }
    // The CA that signed the server's certificate (PEM); empty without TLS.
    std::string caFile() const { return tls() ? File("ca.crt").string() : std::string(); }
    // A CA made alike, same name included, that did not sign it; empty without TLS.
    std::string untrustedCaFile() const {
        return tls() ? File("untrusted-ca.crt").string() : std::string();
    }
    const std::filesystem::path& folder() const { return folder_.path(); }
    // The broker's process while it runs; -1 once stopped.
    pid_t pid() const { return program_.pid(); }
    bool Running() { return program_.Running(); }

    // Stops it as a service manager would (SIGTERM), so that it writes its persistence file.
    // True when it ended on that with exit code 0. Restart takes the same port again.
    bool Stop() { return program_.Stop(std::chrono::seconds(5)) && program_.ExitCode() == 0; }

    // Starts it again on the same port with the same configuration and persistence file,
    // stopping it first if it runs. False when it does not accept connections again; Log()
    // says why.
    bool Restart() {
        if (program_.Running()) Stop();
        std::string why;
        bool taken = false;
        if (Launch(&why, &taken)) return true;
        Note(why);
        return false;
    }

    // What the broker printed and logged, with the fixture's own notes, for failure messages.
    std::string Log() const {
        return mosquitto_detail::ReadFrom(File("broker.out")) +
               mosquitto_detail::ReadFrom(File("broker.log"));
    }

private:
    explicit Broker(BrokerOptions options) : options_(std::move(options)) {}

    std::filesystem::path File(const char* name) const { return folder_.path() / name; }

    void Note(const std::string& text) const {
        std::ofstream(File("broker.out"), std::ios::app) << "[fixture] " << text << "\n";
    }

    bool MakeTlsFiles(std::string* why) const {
        folder_.Write(File("tls.cnf"),
                      "[req]\n"
                      "distinguished_name = name\n"
                      "prompt = no\n"
                      "[name]\n"
                      "CN = unused\n"
                      "[ca]\n"
                      "basicConstraints = critical, CA:TRUE\n"
                      "keyUsage = critical, keyCertSign, cRLSign\n"
                      "subjectKeyIdentifier = hash\n"
                      "[server]\n"
                      "basicConstraints = critical, CA:FALSE\n"
                      "keyUsage = critical, digitalSignature\n"
                      "extendedKeyUsage = serverAuth\n"
                      "subjectAltName = DNS:localhost, IP:127.0.0.1\n"
                      "subjectKeyIdentifier = hash\n"
                      "authorityKeyIdentifier = keyid\n");
        const std::string config = File("tls.cnf");
        const std::vector<std::string> ec_key = {"-newkey", "ec", "-pkeyopt",
                                                 "ec_paramgen_curve:prime256v1", "-nodes"};
        auto openssl = [&](std::vector<std::string> args) {
            args.insert(args.begin(), mosquitto_detail::kOpenssl);
            const ProgramResult result = RunProgram(args);
            if (!result.ok()) *why = "openssl " + args[1] + " failed:\n" + result.output;
            return result.ok();
        };
        auto self_signed_ca = [&](const char* name) {
            std::vector<std::string> args = {"req", "-x509"};
            args.insert(args.end(), ec_key.begin(), ec_key.end());
            args.insert(args.end(), {"-keyout", File(name).string() + ".key", "-out",
                                     File(name).string() + ".crt", "-days", "30", "-subj",
                                     "/CN=Overtravel test CA", "-config", config, "-extensions",
                                     "ca"});
            return openssl(args);
        };
        std::vector<std::string> request = {"req", "-new"};
        request.insert(request.end(), ec_key.begin(), ec_key.end());
        request.insert(request.end(), {"-keyout", File("server.key"), "-out", File("server.csr"),
                                       "-subj", "/CN=Overtravel test broker", "-config", config});
        return self_signed_ca("ca") && self_signed_ca("untrusted-ca") && openssl(request) &&
               openssl({"x509", "-req", "-in", File("server.csr"), "-CA", File("ca.crt"),
                        "-CAkey", File("ca.key"), "-set_serial", "2", "-days", "30", "-out",
                        File("server.crt"), "-extfile", config, "-extensions", "server"});
    }

    bool MakePasswordFile(std::string* why) const {
        folder_.Write(File("passwords"), "");
        const ProgramResult result = RunProgram({mosquitto_detail::kPasswd, "-b", File("passwords"),
                                                 options_.user, options_.password});
        if (!result.ok()) *why = "mosquitto_passwd failed:\n" + result.output;
        return result.ok();
    }

    void WriteConfiguration() const {
        const std::string folder = folder_.path().string();
        std::ostringstream conf;
        conf << "# One test's broker: loopback only, every file in this folder.\n"
             << "listener " << port_ << " " << host_ << "\n";
        if (options_.tls) {
            conf << "cafile " << File("ca.crt").string() << "\n"
                 << "certfile " << File("server.crt").string() << "\n"
                 << "keyfile " << File("server.key").string() << "\n";
        }
        conf << "allow_anonymous " << (options_.passwords ? "false" : "true") << "\n";
        if (options_.passwords) conf << "password_file " << File("passwords").string() << "\n";
        if (!options_.acl.empty()) conf << "acl_file " << File("acl").string() << "\n";
        conf << "persistence " << (options_.persistence ? "true" : "false") << "\n";
        if (options_.persistence) {
            conf << "persistence_location " << folder << "/\n"
                 << "persistence_file broker.db\n";
        }
        conf << "log_dest file " << File("broker.log").string() << "\n"
             << "log_type all\n"
             << "log_timestamp_format %H:%M:%S\n";
        // Run as root, Mosquitto would change to its own user, who cannot read this folder.
        if (::geteuid() == 0) conf << "user root\n";
        folder_.Write(File("mosquitto.conf"), conf.str());
    }

    // Runs the broker on port_ and waits until it accepts connections. *taken: it ended because
    // something else holds the port.
    bool Launch(std::string* why, bool* taken) {
        const auto logged = mosquitto_detail::FileSize(File("broker.log"));
        const int output = ::open(File("broker.out").c_str(),
                                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (output < 0) {
            *why = std::string("broker.out: ") + std::strerror(errno);
            return false;
        }
        const bool started =
            program_.Start({options_.program, "-c", File("mosquitto.conf")}, output, why);
        ::close(output);
        if (!started) return false;
        // Mosquitto logs "running" once its listeners are open; the connection then shows
        // that the port is really its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!program_.Running()) {
                const std::string log = mosquitto_detail::ReadFrom(File("broker.log"), logged);
                *taken = log.find("Address already in use") != std::string::npos;
                *why = "mosquitto ended on port " + std::to_string(port_) + ":\n" + Log();
                return false;
            }
            if (mosquitto_detail::ReadFrom(File("broker.log"), logged).find(" running") !=
                    std::string::npos &&
                mosquitto_detail::Accepts(port_))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        program_.Stop(std::chrono::seconds(1));
        *why = "mosquitto did not accept connections on port " + std::to_string(port_) +
               " within 5 s:\n" + Log();
        return false;
    }

    BrokerOptions options_;
    ScratchFolder folder_;
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    Program program_;
};

struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
    bool operator==(const Message&) const = default;
};

inline void PrintTo(const Message& message, std::ostream* out) {
    *out << message.topic << (message.retained ? " (retained) " : " ") << message.payload;
}

struct SubscriberOptions {
    int qos = 1;
    // Empty: mosquitto_sub's own, new for each process.
    std::string clientId = {};
    // The broker keeps the session when it goes, and queues QoS 1 messages for it until the
    // same clientId comes back. Needs a clientId.
    bool persistent = false;
    std::string user = {};
    std::string password = {};
};

// A mosquitto_sub of the broker, its messages collected by a thread as they come. It
// reconnects by itself when the broker restarts (about a second after it is back) and
// subscribes again.
class Subscriber {
public:
    using Options = SubscriberOptions;

    Subscriber(const Broker& broker, std::string filter, Options options = {}) {
        // One line a message: retain flag, payload in hex, topic. Hex keeps any payload on its
        // line, and the topic comes last so that it may hold spaces and tabs.
        std::vector<std::string> args = {mosquitto_detail::kStdbuf, "-oL", mosquitto_detail::kSub,
                                         "-h", broker.host(), "-p", std::to_string(broker.port()),
                                         "-t", std::move(filter), "-q", std::to_string(options.qos),
                                         "-d", "-F", "M\t%r\t%x\t%t"};
        if (!options.clientId.empty()) args.insert(args.end(), {"-i", options.clientId});
        if (options.persistent) {
            if (options.clientId.empty()) ADD_FAILURE() << "a persistent subscriber needs a clientId";
            args.push_back("-c");
        }
        if (!options.user.empty()) args.insert(args.end(), {"-u", options.user});
        if (!options.password.empty()) args.insert(args.end(), {"-P", options.password});
        if (broker.tls()) args.insert(args.end(), {"--cafile", broker.caFile()});
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            ended_ = true;
            return;
        }
        std::string why;
        const bool started = program_.Start(args, ends[1], &why);
        ::close(ends[1]);
        if (!started) {
            ADD_FAILURE() << why;
            ::close(ends[0]);
            ended_ = true;
            return;
        }
        fd_ = ends[0];
        reader_ = std::thread([this] { Read(); });
    }

    ~Subscriber() {
        stopping_ = true;
        program_.Stop(std::chrono::seconds(2));
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // The messages so far, in the order they came.
    std::vector<Message> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

    // Waits until pred holds for the messages so far; false when `limit` passes first or
    // mosquitto_sub ended. pred runs under the subscriber's lock: it must not call back into it.
    bool WaitFor(const std::function<bool(const std::vector<Message>&)>& pred,
                 std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return ended_ || pred(messages_); });
        return pred(messages_);
    }

    // Waits until the broker has acknowledged the subscription `times` times in all: once for
    // each connection, so twice once it has reconnected after a broker restart.
    bool Ready(std::chrono::milliseconds limit, int times = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return ended_ || subscriptions_ >= times; }) &&
               subscriptions_ >= times;
    }

    int Subscriptions() const {
        std::lock_guard lock(mutex_);
        return subscriptions_;
    }

    // mosquitto_sub's process while it runs; -1 once it ended.
    pid_t pid() {
        program_.Running();
        return program_.pid();
    }

    // Everything mosquitto_sub printed (its debug lines and errors), for failure messages.
    std::string Output() const {
        std::lock_guard lock(mutex_);
        return output_;
    }

private:
    void Read() {
        char buffer[4096];
        for (;;) {
            pollfd readable{fd_, POLLIN, 0};
            const int ready = ::poll(&readable, 1, 100);
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) {
                if (stopping_) break;
                continue;
            }
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            Take(std::string_view(buffer, static_cast<size_t>(got)));
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    void Take(std::string_view text) {
        std::lock_guard lock(mutex_);
        output_.append(text);
        partial_.append(text);
        size_t start = 0;
        for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
            TakeLine(std::string_view(partial_).substr(start, end - start));
        partial_.erase(0, start);
        changed_.notify_all();
    }

    void TakeLine(std::string_view line) {
        if (line.starts_with("M\t")) {
            const size_t hex_end = line.find('\t', 4);
            if (line.size() < 4 || hex_end == std::string_view::npos) return;
            messages_.push_back({std::string(line.substr(hex_end + 1)),
                                 mosquitto_detail::Unhex(line.substr(4, hex_end - 4)),
                                 line[2] == '1'});
        } else if (line.find(" received SUBACK") != std::string_view::npos) {
            ++subscriptions_;
        }
    }

    Program program_;
    int fd_ = -1;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    std::string output_;
    std::string partial_;
    int subscriptions_ = 0;
    bool ended_ = false;
};

struct PublishOptions {
    int qos = 1;
    bool retain = false;
    std::string user = {};
    std::string password = {};
    std::string host = {};    // empty: the broker's host()
    std::string cafile = {};  // empty: the broker's CA when it speaks TLS
};

// Publishes one message with mosquitto_pub, which ends once the broker has it (QoS 1: its
// PUBACK). ok() when it did; the output says why not.
inline ProgramResult Publish(const Broker& broker, const std::string& topic,
                             const std::string& payload, const PublishOptions& options = {}) {
    std::vector<std::string> args = {
        mosquitto_detail::kPub, "-h", options.host.empty() ? broker.host() : options.host,
        "-p", std::to_string(broker.port()), "-t", topic, "-m", payload,
        "-q", std::to_string(options.qos)};
    if (options.retain) args.push_back("-r");
    if (!options.user.empty()) args.insert(args.end(), {"-u", options.user});
    if (!options.password.empty()) args.insert(args.end(), {"-P", options.password});
    const std::string cafile = options.cafile.empty() ? broker.caFile() : options.cafile;
    if (!cafile.empty()) args.insert(args.end(), {"--cafile", cafile});
    return RunProgram(args, std::chrono::seconds(10));
}

}  // namespace testsupport
