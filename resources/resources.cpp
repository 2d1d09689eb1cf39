#include "resources/resources.h"

void RegisterRunDialogs();

void RegisterResources() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterRunDialogs();
}
