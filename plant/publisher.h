// The bodymaker's voice in the plant: publishes its status, its state, every stroke and every
// event to the plant's MQTT broker (messages.h, docs/mqtt.md).
//
// The event log's database is the outbox. The publisher reads strokes by number and events by
// id from its own connection, sends them with QoS 1, and keeps in the database how far the
// broker acknowledged, so that an outage of the broker or the network, or a restart of the
// monitor, loses nothing the log still holds: what was not acknowledged is sent again (a
// receiver drops what it already has by number). The client has a thread of its own; the
// program's thread only hands it the state and reads the link's state for the state line.
//
// One publisher per process. It subscribes to nothing: nothing from the network reaches the
// monitor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plant/messages.h"
#include "plant/plant_config.h"

namespace plant {

struct Options {
    // The log's database (a native path); empty when the log is off: then only the status and
    // the state are published.
    std::string logPath;
    std::vector<int> shiftStarts;
    int64_t monitorStartUs = 0;  // for the counters since the start
    // At the end: how long what is pending may still be sent, and how long "offline" may take.
    int64_t drainMs = 3000;
    int64_t goodbyeMs = 1000;
};

// Starts the publisher's thread. Must come before the log opens on a database that has never
// been published from: the publishing then starts at its end as it is now, not at the
// beginning of a retention's worth of history. A publisher already running is stopped first.
void Start(const Config& config, const Options& options);
// Sends what is pending within drainMs, publishes "offline", disconnects and joins. The event
// log should be closed first, so that its last records are in the database.
void Stop();
bool IsRunning();

// The program's thread: the screen's state as it is now. Cheap; the publisher decides when to
// send (on a change, at most once a second, and at least every 10 s).
void OfferState(const MonitorState& state);

// The connection as the state line shows it: "broker: connected", "broker: retrying (...)",
// "broker: refused: bad user name or password", ..., with ", unencrypted" on a plain one.
struct Link {
    bool connected = false;
    std::string text;
    uint64_t changes = 0;
};
Link CurrentLink();
// A cheap look at Link().changes for a loop that asks often.
uint64_t LinkChanges();

}  // namespace plant
