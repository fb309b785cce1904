#pragma once

#include <cstdio>
#include <string>

// Command line of the simulator.
struct Options
{
    std::string port;
    int baud = 115200;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    int address = 1;
    int version = 15;
    bool silent = false;
    bool silentReads = false; // reads go unanswered, writes are executed and answered
    int readException = 0;  // 0: reads are answered normally
    int writeException = 0; // 0: writes are executed and answered normally
    int delayMs = 0;
    bool badCrc = false;
    bool shortReply = false;
    int faultCycleMs = 0; // 0: the fault modes stay as given
    std::string recordPath;
    bool recordTimes = false; // each record line begins with "@<monotonic clock, ms>"
    bool help = false;
};

// Fills `options` from the arguments; on failure returns false and says why in `error`.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

void printUsage(std::FILE* out);

// "115200 8N1"
std::string lineSettingsText(const Options& options);
