// The optional PIN that guards Setup, Delete Data, Close and the lock.
//
// The PIN is set on a terminal (overtravel --set-pin) and kept only as a salted Argon2id hash
// made by libsodium, one line in monitor.pin beside the board configuration file, readable by
// its owner alone. The monitor reads that file each time it asks, so a PIN set or removed on
// a terminal counts from the next question on, without a restart.
//
// What the file can be:
//   missing                          -> no PIN: nothing asks, everything opens
//   owner-only regular file, a hash  -> the keypad asks for the PIN
//   anything else (others may read   -> the keypad says the PIN cannot be checked and takes no
//   it, another owner, not a regular    entry: a guard that cannot check must not open to
//   file, not one of our hashes,        anyone. The monitor itself runs on; the owner puts it
//   unreadable)                         right with --set-pin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class CWnd;

// ---- The PIN file ---------------------------------------------------------------------------

enum class PinFileState { NotSet, Set, Unusable };

struct PinFile {
    PinFileState state = PinFileState::NotSet;
    std::string hash;     // Set: the hash line
    std::string problem;  // Unusable: what is wrong, after "the PIN file" ("is open to others")
};

// Where the PIN is kept: monitor.pin in the monitor's configuration folder.
std::string PinFilePath();
PinFile ReadPinFile();

// A PIN is 4 to 8 digits.
inline constexpr size_t kShortestPin = 4;
inline constexpr size_t kLongestPin = 8;
bool IsWellFormedPin(std::string_view pin);

// Hashes a well-formed PIN and replaces the file with the hash (mode 0600; the folder is made
// with 0700 when missing). False, with the reason in *error, when it cannot.
[[nodiscard]] bool StorePin(std::string_view pin, std::string* error);
// Removes the PIN file; true when there is none afterwards.
[[nodiscard]] bool RemovePin(std::string* error);
// Whether `pin` is the one the hash was made from. Takes a tenth of a second or so by design.
bool PinMatches(const std::string& hash, std::string_view pin);

// ---- Wrong PINs -----------------------------------------------------------------------------

// Five wrong PINs in a row block the keypad for a minute; a right one starts the count again.
inline constexpr int kWrongPinsBeforeBlock = 5;
inline constexpr int64_t kPinBlockUs = 60'000'000;

// The count of the process: a restart asks for the PIN anyway. Times are the program clock's.
struct PinAttempts {
    int wrongInRow = 0;
    int64_t blockedUntilUs = 0;  // blocked while the clock is before this
};
extern PinAttempts pinAttempts;
void ResetPinAttempts();

// Microseconds of the block left at `nowUs`; 0 when the keypad takes PINs.
int64_t PinBlockLeftUs(int64_t nowUs);
// Counts a right or a wrong PIN given at `nowUs`.
void RecordPinAttempt(bool right, int64_t nowUs);

// ---- Asking ---------------------------------------------------------------------------------

enum class PinCheck {
    NotSet,     // no PIN file: nothing was shown
    Right,      // the right PIN was entered
    Cancelled,  // the user left the keypad
    Blocked,    // the keypad took no PIN: blocked after wrong ones, or a PIN file it cannot trust
};

// No PIN set: returns NotSet at once and draws nothing. Otherwise shows the keypad modal over
// `owner` (the active window when null) and returns when the PIN is right or the user leaves.
PinCheck AskForPin(CWnd* owner);

// ---- Setting it on a terminal ---------------------------------------------------------------

// Exit codes of overtravel --set-pin.
inline constexpr int kSetPinDone = 0;
inline constexpr int kSetPinRefused = 1;  // not 4 to 8 digits, the entries differ, input ended
inline constexpr int kSetPinFailed = 2;   // the file could not be written or removed

// Asks for the new PIN twice on `in` (without echo when it is a terminal; lines otherwise),
// prompts and results on `out`, problems on `err`. An empty entry removes the PIN.
int SetPinFromTerminal(int in, std::FILE* out, std::FILE* err);
