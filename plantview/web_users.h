// Who may look at the page when the plant opens it beyond the machine: HTTP basic
// authentication against a file of names and password hashes (Argon2id, as libsodium makes
// them). The file holds no password; `overtravel-plant --hash-password NAME` makes its lines.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace plantview {

class WebUsers {
public:
    // Lines "name:$argon2id$..."; "#" starts a comment. Null, with *error, when the file cannot
    // be read or a line is not such a line.
    static std::unique_ptr<WebUsers> Load(const std::string& path, std::string* error);

    // The value of an Authorization header: "Basic base64(name:password)".
    bool Allows(std::string_view authorization);

private:
    std::map<std::string, std::string, std::less<>> hashes_;
    // Checking a hash takes tens of milliseconds and megabytes on purpose; a page makes many
    // requests, so a pair once checked is remembered, keyed so that the memory holds no password.
    std::mutex mu_;
    std::set<std::string> allowed_;
    unsigned char key_[32];
};

// The users file's line for `name` and `password`; empty when the name cannot be one (a colon,
// a line break) or libsodium fails.
std::string HashLine(std::string_view name, std::string_view password);

}  // namespace plantview
