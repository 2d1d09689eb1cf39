/*
 * Checks HTTP basic credentials against a table of names and password hashes read from a file.
 * Load fills that table once, and Allows then looks each request up in it. A pair that passed the
 * slow hash check leaves a keyed mark behind, so its next request skips that check. The table is
 * read without a lock because nothing here changes it after Load; only the set of marks needs the
 * mutex.
 */
#include "plantview/web_users.h"

#include <sodium.h>

#include <cstdint>
#include <vector>

#include "platform/os/regular_file.h"

namespace plantview {

namespace {

constexpr size_t kMostUsersFileBytes = 1 << 20;
constexpr size_t kMostAllowed = 1000;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The cast matters where char is signed: the bytes of a UTF-8 name would be negative there and be
// refused as control characters.
bool GoodName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

std::unique_ptr<WebUsers> WebUsers::Load(const std::string& path, std::string* error) {
    if (!SodiumReady()) {
        *error = "libsodium cannot start";
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    const os::ReadOutcome read = os::ReadRegularFile(path, kMostUsersFileBytes, os::Longer::Refused, &bytes);
    if (!read.ok()) {
        *error = path + ": " + read.Text();
        return nullptr;
    }
    auto users = std::unique_ptr<WebUsers>(new WebUsers());
    randombytes_buf(users->key_, sizeof users->key_);
    const std::string text(bytes.begin(), bytes.end());
    int number = 0;
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + from, end - from);
        // When the last line has no line break, this passes the end of the text and so ends the
        // loop.
        from = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Indentation is skipped only to spot blank and comment lines; a name keeps its leading
        // spaces.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        const size_t colon = line.find(':');
        const std::string_view name = line.substr(0, colon);
        const std::string_view hash = colon == std::string_view::npos ? "" : line.substr(colon + 1);
        // A line without a colon arrives here with an empty hash and is refused by the prefix
        // test. One bad line fails the whole load.
        if (!GoodName(name) || !hash.starts_with("$argon2") || hash.size() >= crypto_pwhash_STRBYTES) {
            *error = path + ": line " + std::to_string(number) +
                     ": not name:HASH as overtravel-plant --hash-password makes it";
            return nullptr;
        }
        // emplace keeps the entry already there, so the first line for a repeated name wins.
        users->hashes_.emplace(std::string(name), std::string(hash));
    }
    if (users->hashes_.empty()) {
        *error = path + ": no user";
        return nullptr;
    }
    return users;
}

bool WebUsers::Allows(std::string_view authorization) {
    constexpr std::string_view kBasic = "Basic ";
    if (!authorization.starts_with(kBasic)) return false;
    const std::string_view coded = authorization.substr(kBasic.size());
    std::string plain(coded.size(), '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(plain.data()), plain.size(), coded.data(),
                          coded.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    plain.resize(length);
    // The first colon splits the pair, so a password may hold colons: "ann:a:b" is name "ann",
    // password "a:b".
    const size_t colon = plain.find(':');
    bool allowed = false;
    if (colon != std::string::npos) {
        unsigned char mark[crypto_generichash_BYTES];
        crypto_generichash(mark, sizeof mark, reinterpret_cast<const unsigned char*>(plain.data()),
                           plain.size(), key_, sizeof key_);
        const std::string remembered(reinterpret_cast<const char*>(mark), sizeof mark);
        {
            std::lock_guard lock(mu_);
            allowed = allowed_.count(remembered) != 0;
        }
        // The slow check runs outside the lock, so other requests need not wait for it. Two
        // threads may check the same pair at once, and the second insert then changes nothing.
        const auto it = hashes_.find(std::string_view(plain).substr(0, colon));
        if (!allowed && it != hashes_.end()) {
            const std::string password = plain.substr(colon + 1);
            allowed = crypto_pwhash_str_verify(it->second.c_str(), password.data(), password.size()) == 0;
            sodium_memzero(const_cast<char*>(password.data()), password.size());
            if (allowed) {
                std::lock_guard lock(mu_);
                // Emptying the set bounds its memory; each pair dropped costs one more slow check.
                if (allowed_.size() >= kMostAllowed) allowed_.clear();
                allowed_.insert(remembered);
            }
        }
    }
    sodium_memzero(plain.data(), plain.size());
    return allowed;
}

std::string HashLine(std::string_view name, std::string_view password) {
    if (!SodiumReady() || !GoodName(name)) return {};
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return std::string(name) + ":" + hash;
}

}  // namespace plantview
