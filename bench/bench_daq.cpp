// The board layer's production rate: how many samples a second the simulator (and the whole
// scan path in virtual time) can make, against the 10000 a second the program needs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/daq/cbw.h"
#include "platform/daq/device.h"
#include "platform/daq/simulator.h"
#include "platform/os/clock.h"

namespace {

// Reads the scenario in blocks of state.range(0) samples.
void SimulatorRead(benchmark::State& state, const char* scenario) {
    auto simulator = daq::Simulator::Create({scenario, 1, 2.6}, nullptr);
    std::vector<uint16_t> block(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        simulator->Read(block);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(SimulatorRead, demo, "demo")->Arg(100)->Arg(10000);
BENCHMARK_CAPTURE(SimulatorRead, steady, "steady")->Arg(100);
BENCHMARK_CAPTURE(SimulatorRead, vibration, "vibration")->Arg(100);

// One turn of the program's loop in virtual time: Sleep(10), then a status poll; 100 samples
// through the clock listener into the ring.
void VirtualScanTurn(benchmark::State& state) {
    os::Clock::Use(os::ClockMode::Virtual);
    daq::BoardZero().Reset(daq::Simulator::Create({"demo", 1, 2.6}, nullptr));
    std::vector<uint16_t> ring(15872);
    int32_t rate = 10000;
    cbAInScan(0, 0, 0, 15872, &rate, BIP10VOLTS, ring.data(),
              BACKGROUND | CONTINUOUS | CONVERTDATA | BLOCKIO);
    int16_t status = 0;
    int32_t count = 0, index = 0;
    for (auto _ : state) {
        Sleep(10);
        cbGetIOStatus(0, &status, &count, &index, AIFUNCTION);
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * 100);
    cbStopIOBackground(0, AIFUNCTION);
    os::Clock::Use(os::ClockMode::Real);
}
BENCHMARK(VirtualScanTurn);

}  // namespace
