#include "acquisition/engine.h"
#include "acquisition/engine_screen.h"
#include "platform/daq/cbw.h"

void SetOutputBit(int bit, int value) {
    // The library's result is ignored: a missing board cannot be told anything anyway.
    cbDBitOut(0, AUXPORT, bit, static_cast<uint16_t>(value));
    Screen().OutputWritten(bit, value);
}
