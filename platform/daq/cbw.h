// The board library's operations, as the program calls them, acting on board 0 (device.h).
//
// Only board 0 exists: any other board number gives BADBOARD. Results other than NOERRORS
// and BADBOARD are this layer's own, from 100 up. Analog input runs at 10000 samples a
// second on the +-10 V range; every scan passes that rate and range.
#pragma once

#include <cstdint>

// ---- Results --------------------------------------------------------------------------------
inline constexpr int NOERRORS = 0;
inline constexpr int BADBOARD = 1;      // no board 0: missing, or unplugged
inline constexpr int BADARGUMENT = 100; // a null pointer, a count out of range, a bad value
inline constexpr int BADCHANNEL = 101;
inline constexpr int BADRANGE = 102;    // only BIP10VOLTS
inline constexpr int BADRATE = 103;     // only 10000 samples a second
inline constexpr int BADOPTIONS = 104;
inline constexpr int BADFUNCTION = 105; // only AIFUNCTION
inline constexpr int BADPORT = 106;     // only AUXPORT
inline constexpr int BADBIT = 107;      // bits 0 to 7
inline constexpr int NOTOUTPUT = 108;   // the bit was not configured as an output
inline constexpr int SCANBUSY = 109;    // a continuous scan is already running
inline constexpr int BADCONFIG = 110;   // the board configuration file was not usable

// ---- Arguments ------------------------------------------------------------------------------
inline constexpr int BIP10VOLTS = 1;
inline constexpr int AUXPORT = 1;
inline constexpr int DIGITALOUT = 1;
inline constexpr int DIGITALIN = 2;
inline constexpr int AIFUNCTION = 1;

// Scan options: bits that may be combined.
inline constexpr int BACKGROUND = 0x1;   // return at once; the scan runs on
inline constexpr int CONTINUOUS = 0x2;   // around the buffer until stopped (needs BACKGROUND)
inline constexpr int CONVERTDATA = 0x8;  // accepted; codes are always plain 16-bit
inline constexpr int BLOCKIO = 0x60;     // accepted; transfers are always in blocks

// cbGetIOStatus status values.
inline constexpr int16_t SCAN_IDLE = 0;
inline constexpr int16_t SCAN_RUNNING = 1;

// ---- Operations -----------------------------------------------------------------------------

// Records the revision the program was written for. NOERRORS.
int cbDeclareRevision(float* revision);

// One scan at a time: SCANBUSY while a continuous scan runs.
// A finite scan (options without CONTINUOUS) reads count codes of channels lowChan..highChan
// interleaved into buffer before it returns, BACKGROUND or not. A continuous scan
// (BACKGROUND | CONTINUOUS) writes around buffer, a ring of count codes, from index 0 on,
// until cbStopIOBackground; it needs a single channel. *rate must be 10000 and stays so.
// BADBOARD when board 0 is missing or unplugged.
int cbAInScan(int board, int lowChan, int highChan, int32_t count, int32_t* rate, int range,
              uint16_t* buffer, int options);

// Reads the board configuration file at the program path given and installs the board it
// names (stopping any scan). BADCONFIG when it was not usable: board 0 is then missing.
int cbLoadConfig(const char* configPath);

// Stops the continuous scan, if any. Its last count and index stay readable.
int cbStopIOBackground(int board, int function);

// status: SCAN_RUNNING while the continuous scan runs; count: samples written so far (only
// its change matters; it wraps to 0 after 2^31 - 1); index: ring position of the newest
// sample. In virtual time a poll that finds no new sample lets 10 us pass.
int cbGetIOStatus(int board, int16_t* status, int32_t* count, int32_t* index, int function);

// Configures one bit of the auxiliary port: DIGITALOUT or DIGITALIN.
int cbDConfigBit(int board, int port, int bit, int direction);

// Drives an output bit to 0 or 1. Every call is recorded (device.h), its result included.
int cbDBitOut(int board, int port, int bit, uint16_t value);
