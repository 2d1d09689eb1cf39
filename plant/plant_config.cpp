/*
 * Checks and stores the [plant] settings, and derives the topic base and client id from them.
 * ApplyKey takes one key at a time and judges only that value, because the keys it depends on may
 * not have been read yet. Check then looks at the whole section for missing or conflicting
 * settings. Both return an empty string for success and otherwise a sentence that says what is
 * wrong.
 */
#include "plant/plant_config.h"

#include "platform/os/numeric.h"

namespace plant {

namespace {

// A topic level of ours: the MQTT wildcards and the separator would let a name reach into
// another bodymaker's topics or subscribe-side patterns, and a NUL ends the string early.
std::string CheckLevel(std::string_view key, std::string_view value) {
    if (value.empty()) return std::string(key) + " must not be empty";
    for (char c : value)
        if (c == '/' || c == '+' || c == '#' || c == '\0')
            return std::string(key) + " must not hold /, + or #";
    return {};
}

// The prefix may have levels of its own ("site/overtravel"), each a valid level.
std::string CheckPrefix(std::string_view value) {
    if (value.empty()) return "topic_prefix must not be empty";
    for (size_t from = 0;;) {
        const size_t slash = value.find('/', from);
        // On the last level slash is npos, and the huge count is cut at the end of the text.
        // "site/overtravel" gives "site" with slash 4, then "overtravel" from 5. "site/" leaves an
        // empty level at 5 and is refused.
        const std::string_view level = value.substr(from, slash - from);
        if (level.empty()) return "topic_prefix must not have an empty level";
        // The explicit length 3 keeps the NUL in the set; without it the literal would end after
        // the #.
        if (level.find_first_of(std::string_view("+#\0", 3)) != std::string_view::npos)
            return "topic_prefix must not hold + or #";
        if (slash == std::string_view::npos) return {};
        from = slash + 1;
    }
}

}  // namespace

std::string Config::TopicBase() const {
    // The closing slash lets a topic name be appended directly: "overtravel/p1/l2/b3/" and
    // "status".
    return topicPrefix + '/' + plant + '/' + line + '/' + bodymaker + '/';
}

std::string Config::ClientId() const {
    // An MQTT broker disconnects the older of two clients with the same id, so the default is made
    // from the names that set bodymakers apart.
    return clientId.empty() ? "overtravel-" + plant + '-' + line + '-' + bodymaker : clientId;
}

std::string ApplyKey(std::string_view key, std::string_view value, Config* c) {
    // Stores the value unchecked and returns the empty string that means success, so a key can be
    // handled in one return.
    const auto text = [&](std::string* field) {
        *field = std::string(value);
        return std::string();
    };
    if (key == "host") return text(&c->host);
    if (key == "port") {
        int port = 0;
        // A written 0 is refused, though the field starts at 0: leaving the key out is how the
        // default port is chosen.
        if (!num::Parse(value, &port) || port < 1 || port > 65535)
            return "port must be a whole number from 1 to 65535";
        c->port = port;
        return {};
    }
    if (key == "tls_ca") return text(&c->tlsCa);
    if (key == "tls_cert") return text(&c->tlsCert);
    if (key == "tls_key") return text(&c->tlsKey);
    if (key == "unencrypted") {
        if (value == "yes") c->unencrypted = true;
        else if (value == "no") c->unencrypted = false;
        else return "unencrypted must be yes or no";
        return {};
    }
    if (key == "username") return text(&c->username);
    if (key == "password_file") return text(&c->passwordFile);
    if (key == "client_id") return text(&c->clientId);
    if (key == "plant" || key == "line" || key == "bodymaker") {
        // Checked before storing, so a refused name leaves the field as it was.
        if (std::string problem = CheckLevel(key, value); !problem.empty()) return problem;
        return text(key == "plant" ? &c->plant : key == "line" ? &c->line : &c->bodymaker);
    }
    if (key == "topic_prefix") {
        if (std::string problem = CheckPrefix(value); !problem.empty()) return problem;
        return text(&c->topicPrefix);
    }
    return "unknown key \"" + std::string(key) + "\" in [plant]";
}

std::string Check(const Config& c) {
    if (c.host.empty()) return "[plant] needs the broker's host";
    if (c.plant.empty() || c.line.empty() || c.bodymaker.empty())
        return "[plant] needs the plant, line and bodymaker names";
    if (c.unencrypted && !(c.tlsCa.empty() && c.tlsCert.empty() && c.tlsKey.empty()))
        return "[plant] has both unencrypted = yes and TLS files";
    // A connection without TLS has to be asked for by name; a forgotten tls_ca is an error and not
    // a silent fall back to plain.
    if (!c.unencrypted && c.tlsCa.empty())
        return "[plant] needs tls_ca to check the broker, or unencrypted = yes for a plain "
               "connection";
    // True when exactly one of the two is set; both or neither pass.
    if (c.tlsCert.empty() != c.tlsKey.empty()) return "[plant] needs tls_cert and tls_key together";
    if (!c.passwordFile.empty() && c.username.empty())
        return "[plant] has a password_file but no username";
    return {};
}

}  // namespace plant
