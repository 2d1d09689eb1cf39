// The program's process-wide records, all at once. A monitor process starts with each at its
// start-up value and never needs this; the tests and the tools that run parts of the program
// more than once in one process do, before each run.
#pragma once

// The engine's records (history, run and alarm state, ring, analyzer, machine state), the
// screen's (layout, bands, speed axis, the value drawn last), the settings and the review and
// print flags, the database's records and the PIN's count of wrong tries.
void ResetProcessRecords();
