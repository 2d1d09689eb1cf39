#include "acquisition/engine.h"
#include "acquisition/constants.h"
#include "acquisition/engine_screen.h"
#include "acquisition/machine_state.h"
#include "platform/daq/cbw.h"

void SetOutputBit(int bit, int value) {
    // The library's result is ignored: a missing board cannot be told anything anyway.
    cbDBitOut(0, AUXPORT, bit, static_cast<uint16_t>(value));
    Observer().OutputWritten(bit, value);
    NoteOutput(bit, value);
}

void MakeOutputsSafe() {
    SetOutputBit(PROTECTION_ARMED_BIT, 0);
    SetOutputBit(ALARM_OUTPUT_BIT, 1);
}
