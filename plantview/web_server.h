// The page, its files, the JSON API and the live stream over HTTP (or HTTPS), read-only:
// only GET and HEAD are answered.
#pragma once

#include <string>

#include "plantview/service_config.h"

namespace plantview {

class ChangeStream;
class PlantPicture;
class WebUsers;

struct WebParts {
    PlantPicture* picture = nullptr;
    ChangeStream* stream = nullptr;
    WebUsers* users = nullptr;  // null: no authentication
    std::string databasePath;   // read on connections of the web's own
};

// Binds and starts serving on threads of its own. Empty, or why it could not (the address is
// taken, the certificate cannot be read).
std::string StartWeb(const Config& config, const WebParts& parts);
// The port it listens on (the one asked for, or the one the system gave for port 0).
int WebPort();
void StopWeb();

}  // namespace plantview
