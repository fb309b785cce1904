/*
 * Walks a fixed table of option edits on the steady clock. Each step starts again from the options
 * given at construction and applies one table entry, so faults never pile up. Nothing here runs by
 * itself: time is looked at only when the owner calls advance.
 */
#include "faultcycle.h"

namespace {

struct Fault
{
    const char* name;
    void (*apply)(Options& options);
};

void none(Options&) {}

// Every fault is followed by a period without one. Late replies come after the service
// tool's 500 ms response time-out.
const Fault faults[] = {
    {"none", none},
    {"late replies", [](Options& o) { o.delayMs = 600; }},
    {"none", none},
    {"bad CRC", [](Options& o) { o.badCrc = true; }},
    {"none", none},
    {"exception 4", [](Options& o) { o.readException = 4; }},
    {"none", none},
    {"short replies", [](Options& o) { o.shortReply = true; }},
    {"none", none},
    {"silent", [](Options& o) { o.silent = true; }},
};

} // namespace

FaultCycle::FaultCycle(const Options& given, int periodMs)
    : given(given), period(periodMs), periodEnd(std::chrono::steady_clock::now() + period)
{
}

bool FaultCycle::advance(Options& options)
{
    const auto now = std::chrono::steady_clock::now();
    if (period.count() <= 0 || now < periodEnd)
        return false;
    // Counted from now, not from the old end, so a late call still gives the next entry a full
    // period and skips none.
    periodEnd = now + period;
    current = (current + 1) % (sizeof faults / sizeof faults[0]);
    options = given;
    faults[current].apply(options);
    return true;
}

const char* FaultCycle::currentName() const
{
    return faults[current].name;
}
