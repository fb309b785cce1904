#pragma once

#include "options.h"

#include <chrono>
#include <cstddef>

// Steps through the fault modes one period after another, for long runs against a device
// that misbehaves now and then: late replies, bad CRCs, exception replies, short replies and
// silence, each after a period without a fault, and again from the start. Each fault is
// added to the options given on the command line.
class FaultCycle
{
public:
    FaultCycle(const Options& given, int periodMs);

    // When a new period has begun: sets `options` to the given ones with this period's
    // fault and returns true. Never with a period of 0.
    bool advance(Options& options);
    const char* currentName() const;

private:
    Options given;
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point periodEnd;
    std::size_t current = 0;
};
