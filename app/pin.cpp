/*
 * Keeps the PIN's hash in a file, asks for the PIN and counts wrong entries. StorePin writes the
 * hash, ReadPinFile loads it after checking the file's owner, mode and form, and PinMatches
 * compares an entry with it. AskForPin reads the file and runs the keypad dialog on what it found.
 * The count and the end of a block sit in one process-wide pinAttempts, which RecordPinAttempt
 * updates and PinBlockLeftUs reads; both get the time from their caller, so it must come from the
 * same clock.
 */
#include "app/pin.h"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "app/pin_keypad.h"
#include "eventlog/event_log.h"
#include "platform/os/atomic_write.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/regular_file.h"

PinAttempts pinAttempts;

namespace {

// Interactive limits: about a tenth of a second and 64 MiB a check, quick enough for a person
// at the keypad and slow enough that trying the 10^4..10^8 PINs offline takes long.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

PinFile Unusable(std::string problem) {
    PinFile f;
    f.state = PinFileState::Unusable;
    f.problem = std::move(problem);
    return f;
}

// One of the hashes --set-pin writes: Argon2id at our limits. A hash of other limits would
// make a check's time (and memory) whatever the file says.
bool IsOurHash(const char* hash) {
    // The prefix settles the algorithm, and needs_rehash gives 0 only for a well-formed hash with
    // exactly these limits. Changing either limit therefore makes PIN files already written
    // unusable until the PIN is set again.
    return std::strncmp(hash, crypto_pwhash_argon2id_STRPREFIX,
                        std::strlen(crypto_pwhash_argon2id_STRPREFIX)) == 0 &&
           crypto_pwhash_str_needs_rehash(hash, kOpsLimit, kMemLimit) == 0;
}

}  // namespace

std::string PinFilePath() { return os::ConfigFilePath("monitor.pin"); }

PinFile ReadPinFile() {
    if (sodium_init() < 0) return Unusable("the hashing library could not start");
    os::RegularFile file;
    const os::ReadOutcome opened = file.Open(PinFilePath());
    if (opened.status == os::ReadStatus::Missing) return {};
    if (opened.status == os::ReadStatus::NotRegular) return Unusable("is not a regular file");
    if (!opened.ok()) return Unusable("cannot be read (" + opened.Text() + ")");
    if (file.owner() != ::geteuid()) return Unusable("belongs to another user");
    // Any permission bit for group or others refuses the file: 0640 & 077 leaves 040, while 0600
    // leaves 0.
    if (file.permissions() & 077) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o", file.permissions());
        return Unusable(std::string("is open to others (mode ") + mode + ", not 0600)");
    }
    // The hash, its newline and one byte more to tell a longer file.
    char text[crypto_pwhash_STRBYTES + 2] = {};
    // Reading one byte less than the buffer holds keeps a terminating zero in place for the string
    // functions below.
    const int64_t n = file.Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(text),
                                                   sizeof text - 1));
    if (n < 0) return Unusable("cannot be read (" + std::string(std::strerror(errno)) + ")");
    size_t length = static_cast<size_t>(n);
    if (length > 0 && text[length - 1] == '\n') text[--length] = '\0';
    // A strlen shorter than length means a zero byte inside the data, which would hide whatever
    // follows it from the hash check.
    if (length == 0 || length >= crypto_pwhash_STRBYTES || std::strlen(text) != length ||
        !IsOurHash(text)) {
        return Unusable("holds no PIN hash of this program");
    }
    PinFile f;
    f.state = PinFileState::Set;
    f.hash.assign(text, length);
    return f;
}

bool IsWellFormedPin(std::string_view pin) {
    // The length test is what turns away an empty entry, since all_of is true for an empty range.
    return pin.size() >= kShortestPin && pin.size() <= kLongestPin &&
           std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool StorePin(std::string_view pin, std::string* error) {
    if (!IsWellFormedPin(pin)) {
        *error = "a PIN is 4 to 8 digits";
        return false;
    }
    if (sodium_init() < 0) {
        *error = "the hashing library could not start";
        return false;
    }
    char hash[crypto_pwhash_STRBYTES];
    // The salt is random and stored within the string, so the same PIN hashes differently each
    // time and can only be checked by verifying.
    if (crypto_pwhash_str(hash, pin.data(), pin.size(), kOpsLimit, kMemLimit) != 0) {
        *error = "not enough memory to hash the PIN";
        return false;
    }
    const std::string path = PinFilePath();
    const std::string folder = os::SplitLast(path).first;
    if (!os::CreateDirectories(folder, 0700)) {
        *error = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    std::string line = std::string(hash) + "\n";
    // Mode 0600 is needed here, as ReadPinFile refuses a file that is open to group or others.
    const bool written = os::WriteFileAtomically(
        path, {reinterpret_cast<const uint8_t*>(line.data()), line.size()}, 0600);
    // Saved at once, because the calls that follow may change errno before the message is built.
    const int why = errno;
    sodium_memzero(line.data(), line.size());
    if (!written) {
        *error = "cannot write " + path + ": " + std::strerror(why);
        return false;
    }
    return true;
}

bool RemovePin(std::string* error) {
    const std::string path = PinFilePath();
    // Removing a PIN that was never set counts as success.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    *error = "cannot remove " + path + ": " + std::strerror(errno);
    return false;
}

bool PinMatches(const std::string& hash, std::string_view pin) {
    if (sodium_init() < 0) return false;
    // The verification takes its salt and limits from the hash itself, so its cost is bounded only
    // because ReadPinFile accepts no other limits.
    return crypto_pwhash_str_verify(hash.c_str(), pin.data(), pin.size()) == 0;
}

// ---- Wrong PINs -----------------------------------------------------------------------------

void ResetPinAttempts() { pinAttempts = PinAttempts{}; }

int64_t PinBlockLeftUs(int64_t nowUs) {
    // With a block until 60,000,000 and now at 45,000,000, 15,000,000 us are left; at 60,000,000
    // exactly the block is over.
    return nowUs < pinAttempts.blockedUntilUs ? pinAttempts.blockedUntilUs - nowUs : 0;
}

void RecordPinAttempt(bool right, int64_t nowUs) {
    using eventlog::EventKind;
    if (right) {
        // Only the count is cleared; blockedUntilUs stays as it is.
        pinAttempts.wrongInRow = 0;
        eventlog::PostEvent(EventKind::Lock, "PIN right");
        return;
    }
    eventlog::PostEvent(EventKind::Lock, "PIN wrong");
    // Counts first, then compares: with a limit of five, the first four wrong entries return here
    // and the fifth starts the block.
    if (++pinAttempts.wrongInRow < kWrongPinsBeforeBlock) return;
    // After the minute the count starts afresh: another five wrong ones block again.
    pinAttempts.wrongInRow = 0;
    pinAttempts.blockedUntilUs = nowUs + kPinBlockUs;
    eventlog::PostEvent(EventKind::Lock, "PIN blocked",
                        std::to_string(kWrongPinsBeforeBlock) + " wrong in a row; the keypad "
                        "takes none for " + std::to_string(kPinBlockUs / 1'000'000) + " s");
}

// ---- Asking ---------------------------------------------------------------------------------

PinCheck AskForPin(CWnd* owner) {
    PinFile file = ReadPinFile();
    // Only NotSet skips the keypad; an Unusable file still goes to it, so a damaged file is not
    // taken for having no PIN.
    if (file.state == PinFileState::NotSet) return PinCheck::NotSet;
    CPinKeypad keypad(std::move(file), owner);
    keypad.DoModal();
    const PinCheck outcome = keypad.Outcome();
    if (outcome == PinCheck::Cancelled) eventlog::PostEvent(eventlog::EventKind::Lock, "PIN not given");
    return outcome;
}
