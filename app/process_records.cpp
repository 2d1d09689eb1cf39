/*
 * Resets the shared records through the engine's, database's and PIN count's own functions, and
 * assigns start-up values here to the layout, display, settings and flags.
 */
#include "app/process_records.h"

#include "acquisition/run_state.h"
#include "app/pin.h"
#include "database/records.h"
#include "display/charts.h"
#include "layout/screen_layout.h"
#include "display/tiles.h"
#include "settings/settings.h"

void ResetProcessRecords() {
    ResetEngineRecords();
    screenLayout = ScreenLayout{};
    panelState = PanelState{};
    speedAxisMin = 0;
    lastValueText.clear();
    printing = false;
    settings = Settings{};
    reviewMode = false;
    ResetDatabaseRecords();
    ResetPinAttempts();
}
