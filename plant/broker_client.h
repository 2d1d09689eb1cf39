// What every client of the plant's broker does the same way, the monitor's publisher and the
// plant overview alike: its account and TLS before it connects, and the words for a refusal.
#pragma once

#include <string>

#include "plant/plant_config.h"

struct mosquitto;

namespace plant {

// Sets the account (the password read from its file now, never kept) and TLS, the broker's
// certificate checked. Empty, or why the connection cannot be tried.
std::string PrepareClient(mosquitto* client, const Config& config);

// The refusal a CONNACK code means: "bad user name or password" for what brokers answer to one.
std::string ConnackRefusal(int rc);

// Why a libmosquitto call failed: the system's words when the library says errno holds them.
std::string CallFailure(int rc);

// A refusal that shows only in libmosquitto's log (an untrusted certificate); empty otherwise.
std::string RefusalInLog(int level, const char* text);

}  // namespace plant
