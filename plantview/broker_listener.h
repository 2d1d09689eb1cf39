// The service's client of the plant's broker: subscribes to everything the monitors publish
// and hands each message to the picture, on a thread of its own; reconnects when the link is
// lost. A persistent session, so that what comes while the service restarts waits at the broker.
#pragma once

#include <string>

#include "plant/plant_config.h"

namespace plantview {

class PlantPicture;

struct BrokerLink {
    bool connected = false;
    std::string text;  // "connected", "retrying (...)", "refused: bad user name or password"
};

// Starts the thread. The picture outlives it.
void StartListening(const plant::Config& broker, PlantPicture* picture);
// Ends the thread after writing what it holds.
void StopListening();
BrokerLink CurrentBrokerLink();

}  // namespace plantview
