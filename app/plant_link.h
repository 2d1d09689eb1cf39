// The main window's side of the plant's publisher: what the screen shows, handed over a few
// times a second, and the link's state put on the state line.
#pragma once

#include "plant/messages.h"

// The state as the records hold it now.
plant::MonitorState CurrentMonitorState();

// Hands the publisher the state, and the state line the link, now and then every 250 ms of the
// program's clock until the publisher stops.
void KeepPlantInformed();
