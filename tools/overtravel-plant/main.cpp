// overtravel-plant --config FILE [--KEY VALUE ...] | --hash-password NAME
// The plant overview: the broker's picture of every bodymaker, served as a web page.
#include <malloc.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "plantview/broker_listener.h"
#include "plantview/change_stream.h"
#include "plantview/plant_db.h"
#include "plantview/plant_picture.h"
#include "plantview/service_config.h"
#include "plantview/web_server.h"
#include "plantview/web_users.h"

namespace {

constexpr const char* kUsage =
    "usage: overtravel-plant [--config FILE] [--KEY VALUE ...] [--check]\n"
    "       overtravel-plant --hash-password NAME   (reads the password from standard input)\n"
    "Serves the plant overview: every bodymaker publishing to the plant's MQTT broker, on one web page.\n"
    "Keys (in FILE as KEY = VALUE, on the command line as --KEY VALUE, which wins):\n"
    "  broker_host, broker_port, broker_tls_ca, broker_tls_cert, broker_tls_key,\n"
    "  broker_unencrypted (yes/no), broker_username, broker_password_file, broker_client_id,\n"
    "  topic_prefix, listen (address:port), data (folder), days, tls_cert, tls_key, users_file\n"
    "See man overtravel-plant.\n";

// A password typed at a terminal is not echoed; one piped in is read as it comes.
int HashPassword(const std::string& name) {
    termios saved{};
    // True only when the current settings were saved as well, so the restore below has valid ones
    // to put back.
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        // The prompt goes to standard error because standard output carries the finished line,
        // which may be redirected into a file.
        std::fprintf(stderr, "Password for %s: ", name.c_str());
        termios quiet = saved;
        // Only ECHO is cleared, in a copy: the terminal still delivers whole lines, so getline
        // ends at Enter as usual.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // With echo off the user's Enter was not shown either, so the line is ended here.
        std::fputc('\n', stderr);
    }
    // getline removes only '\n'. A piped "abc\r\n" arrives as "abc\r", and the '\r' would
    // otherwise become part of the hashed password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
        std::fputs("overtravel-plant: an empty password is refused\n", stderr);
        return 2;
    }
    const std::string line = plantview::HashLine(name, password);
    std::fill(password.begin(), password.end(), '\0');
    if (line.empty()) {
        std::fputs("overtravel-plant: the name must not be empty nor hold a colon\n", stderr);
        return 2;
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace

// Builds the service in order of dependence: data folder, database, optional users, picture, web
// server, broker listener. Then the main thread only waits for a stop signal. Usage errors return
// 2, a step that fails at start-up 1, and a stop by signal 0.
int main(int argc, char** argv) {
    // Each of the web's threads would keep an arena of its own holding the memory of the last
    // shift it served: megabytes each, never given back. Two arenas cost nothing measurable.
    mallopt(M_ARENA_MAX, 2);
    plantview::Command command;
    const std::string problem = plantview::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &command);
    // Help is looked at before the problem, so a command line that has both prints the usage and
    // returns 0.
    if (command.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "overtravel-plant: %s\n%s", problem.c_str(), kUsage);
        return 2;
    }
    if (command.hashPassword) return HashPassword(command.user);
    // Ends before the data folder, the database and the users file are opened below, so problems
    // with those show only in a real start.
    if (command.checkOnly) {
        std::puts("overtravel-plant: the configuration is good");
        return 0;
    }
    const plantview::Config& config = command.config;

    // The stop signals are taken by sigwait below, never by a handler in some thread.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    // New threads inherit this mask, so it must be set before the web server and the listener
    // start. A thread with one of these signals unblocked could receive it, and the default action
    // would end the process without the stops below.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::error_code ec;
    std::filesystem::create_directories(config.data, ec);
    // An existing folder is no error: create_directories then returns false but leaves ec clear,
    // so ec is what counts.
    if (ec) {
        std::fprintf(stderr, "overtravel-plant: cannot make the data folder %s: %s\n", config.data.c_str(),
                     ec.message().c_str());
        return 1;
    }
    const std::string databasePath = (std::filesystem::path(config.data) / "plant.db").string();
    std::string error;
    auto db = plantview::PlantDb::Open(databasePath, &error);
    if (!db) {
        std::fprintf(stderr, "overtravel-plant: %s\n", error.c_str());
        return 1;
    }
    // Stays null without a users_file, and the web server is then given a null pointer.
    std::unique_ptr<plantview::WebUsers> users;
    if (!config.usersFile.empty()) {
        users = plantview::WebUsers::Load(config.usersFile, &error);
        if (!users) {
            std::fprintf(stderr, "overtravel-plant: %s\n", error.c_str());
            return 1;
        }
    }
    plantview::ChangeStream stream;
    // The days are passed as microseconds: 86,400 seconds of 1,000,000 each, so 30 days become
    // 2,592,000,000,000.
    plantview::PlantPicture picture(db.get(), &stream, config.broker.topicPrefix,
                                    int64_t{config.days} * 86'400'000'000LL);
    // Must come before StartWeb, so that the first request already finds the stored picture.
    if (!picture.Load(&error)) {
        std::fprintf(stderr, "overtravel-plant: %s: %s\n", databasePath.c_str(), error.c_str());
        return 1;
    }
    error = plantview::StartWeb(config, {&picture, &stream, users.get(), databasePath});
    if (!error.empty()) {
        std::fprintf(stderr, "overtravel-plant: %s\n", error.c_str());
        return 1;
    }
    plantview::StartListening(config.broker, &picture);
    // Compares the text only and resolves nothing, so another name for this machine gets the
    // warning too. It is just a warning: the service runs on.
    const bool loopback = config.listenHost == "127.0.0.1" || config.listenHost == "::1" ||
                          config.listenHost == "localhost";
    if (!loopback && !config.Https()) {
        std::fprintf(stderr, "overtravel-plant: warning: the page is open to the network without TLS%s\n",
                     users ? ": user names and passwords cross it readable" : "");
    }
    std::fprintf(stderr, "overtravel-plant: serving %s://%s:%d/ from %s:%d%s\n",
                 config.Https() ? "https" : "http", config.listenHost.c_str(), plantview::WebPort(),
                 config.broker.host.c_str(), config.broker.Port(),
                 users ? ", users checked" : "");

    int signal = 0;
    // Returns for any of the three blocked signals, so SIGHUP stops the service as well.
    sigwait(&stops, &signal);
    std::fprintf(stderr, "overtravel-plant: stopping (%s)\n", strsignal(signal));
    // The web server and the listener hold pointers to locals of main, so both are stopped before
    // the return destroys the picture, the stream, the users and the database.
    plantview::StopWeb();
    plantview::StopListening();
    return 0;
}
