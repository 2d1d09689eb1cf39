/*
 * Copies the shared machine, alarm, run and settings records into one message for the plant
 * publisher, and brings the publisher's link text back to the state line. KeepPlantInformed drives
 * this by scheduling itself again after each pass.
 */
#include "app/plant_link.h"

#include "acquisition/engine.h"
#include "acquisition/machine_state.h"
#include "acquisition/run_state.h"
#include "platform/os/clock.h"
#include "platform/ui/message_queue.h"
#include "plant/publisher.h"
#include "settings/settings.h"
#include "settings/units.h"

namespace {

constexpr int64_t kEveryUs = 250'000;

const char* UnitText(int32_t units) {
    switch (LengthUnitOf(units)) {
        case LengthUnit::Mm: return "mm";
        case LengthUnit::Inch: return "inch";
        case LengthUnit::Thou: break;
    }
    // Thou breaks out to here, as would a value outside the enum, so every path returns a text.
    return "thou";
}

}  // namespace

plant::MonitorState CurrentMonitorState() {
    plant::MonitorState s;
    s.timeUs = os::Clock::WallUs();
    // The line as the screen shows it, but for the link itself, which the broker knows.
    MachineStatus status = machineStatus;
    // Only the local copy loses its link text; machineStatus keeps it.
    status.plantLink.clear();
    const StateLineText line = MakeStateLineText(status);
    s.headline = line.headline;
    s.detail = line.detail;
    for (Banner b : {Banner::InSpec, Banner::OverSpec, Banner::UnderSpec, Banner::DoubleDome})
        if (BannerShown(b)) s.banners.push_back(BannerTitle(b));
    s.sensorGap = alarmState.sensorGapState;
    // A run value still at its marker (-1 volts, a negative overtravel, NO_SPEED) is not copied,
    // so that field keeps its default.
    if (runState.lastSensorVolts != -1) s.restVolts = runState.lastSensorVolts;
    s.protectionEnabled = settings.protectionEnabled != 0;
    s.protectionArmed = machineStatus.armedOutput;
    s.alarmOutput = machineStatus.alarmOutput;
    if (runState.lastOvertravel >= 0) s.lastOvertravel = runState.lastOvertravel;
    if (runState.lastSpeed != NO_SPEED) s.lastSpeed = runState.lastSpeed;
    s.topLimit = settings.specTopLimit;
    s.lowLimit = settings.specLowLimit;
    s.unitShown = UnitText(settings.units);
    return s;
}

// Once the publisher has stopped, a pass blanks the link text and schedules nothing, so a later
// start needs a new call.
void KeepPlantInformed() {
    if (!plant::IsRunning()) {
        NotePlantLink("");
        return;
    }
    plant::OfferState(CurrentMonitorState());
    NotePlantLink(plant::CurrentLink().text);
    ui::ScheduleAtUs(os::Clock::NowUs() + kEveryUs, &KeepPlantInformed);
}
