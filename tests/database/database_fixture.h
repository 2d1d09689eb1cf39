// Fresh records, a scratch folder, and little-endian byte building for expected file contents.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/run_state.h"
#include "app/process_records.h"
#include "database/records.h"
#include "settings/settings.h"
#include "tests/support/scratch_root.h"

namespace dbtest {

// Expected bytes, built field by field independently of the writer.
struct Bytes {
    std::vector<uint8_t> b;
    // Bytes are taken by shifting, low byte first, so the result does not depend on the byte order
    // of the machine: 0x1234 gives 34 12.
    Bytes& U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // The conversion to unsigned is modulo 2^32, so -1 is written as FF FF FF FF.
    Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    // The bit pattern is copied, not the value converted, so the sign of -0.0 and a NaN survive.
    Bytes& F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    // The count includes the closing zero: "BM1" gives the count 4, three letters and a 0, eight
    // bytes in all.
    Bytes& Text(const std::string& s) {
        U32(static_cast<uint32_t>(s.size() + 1));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    Bytes& Raw(std::initializer_list<uint8_t> raw) {
        b.insert(b.end(), raw);
        return *this;
    }
};

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class DatabaseTest : public ::testing::Test {
protected:
    // The records and settings are globals shared by the tests of one process, so each test starts
    // by resetting them.
    void SetUp() override {
        ResetProcessRecords();
        settings = Settings::Defaults();
        ASSERT_FALSE(scratch_.path().empty());
        dir = scratch_.path();
    }
    // Records strokes straight into the ring, as RecordStroke leaves the slots.
    static void Slot(uint32_t i, float overtravel, int32_t speed) {
        // The write index is not moved; the test sets it itself once its slots are filled.
        strokeHistory.overtravel[i] = overtravel;
        strokeHistory.speed[i] = speed;
    }
    std::string File(const std::string& name) const { return (dir / name).string(); }

    testsupport::ScratchFolder scratch_;
    std::filesystem::path dir;
};

}  // namespace dbtest
