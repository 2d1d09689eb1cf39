/*
 * Registers the dialogs of every group once: a static flag, set before the first group is called,
 * makes later calls return at once.
 */
#include "resources/resources.h"

void RegisterRunDialogs();
void RegisterMainDialogs();
void RegisterSetupDialogs();
void RegisterDatabaseDialogs();
void RegisterSignatureDialogs();
void RegisterEventsDialogs();

void RegisterResources() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterRunDialogs();
    RegisterMainDialogs();
    RegisterSetupDialogs();
    RegisterDatabaseDialogs();
    RegisterSignatureDialogs();
    RegisterEventsDialogs();
}
