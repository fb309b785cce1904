// rz40-sim: a simulated RZ40 device, a Modbus RTU server on a serial line, with fault
// modes and a record of every request, for testing the service tool by hand or from tests.

#include "faultcycle.h"
#include "options.h"
#include "registermap.h"
#include "rtuline.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>

namespace {

// Set by the handler and read by run(), handle() and sleepMs(), which each stop early once it is
// 1. A handler may do little more than write such a flag.
volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

void installSignalHandlers()
{
    // Zeroing the struct also leaves sa_flags at 0, which the missing SA_RESTART relies on.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr); // no SA_RESTART: a signal wakes the poll at once
    sigaction(SIGTERM, &action, nullptr);
    // Without this, a write to a pipe or socket whose reader has gone would kill the process
    // instead of returning an error.
    std::signal(SIGPIPE, SIG_IGN);
}

const int fcReadHoldingRegisters = 0x03;
const int fcWriteSingleCoil = 0x05;
const int fcWriteSingleRegister = 0x06;
const int fcWriteMultipleCoils = 0x0F;
const int fcWriteMultipleRegisters = 0x10;
// The Modbus limit for one 0x10 request. writeAccepted() needs it to judge broadcasts the way
// libmodbus does.
const int maxWriteRegisters = 123;

// Modbus sends the high byte first: 0x01 0x02 gives 258. The caller makes sure that `at + 1` lies
// inside the frame.
int word(const Frame& frame, std::size_t at)
{
    return (frame[at] << 8) | frame[at + 1];
}

// Coil writes are left out, so a forced write exception does not affect them.
bool isRegisterWrite(int function)
{
    return function == fcWriteSingleRegister || function == fcWriteMultipleRegisters;
}

// An exception reply repeats the function with its top bit set, 0x83 for a failed 0x03. An empty
// reply counts as no exception.
bool isException(const Frame& reply)
{
    return reply.size() >= 2 && (reply[1] & 0x80);
}

// In a 0x06 request bytes 4 and 5 hold the value, not a quantity, so the count is fixed at 1. Call
// it for register writes only.
int writeQuantity(const Frame& request)
{
    return request[1] == fcWriteSingleRegister ? 1 : word(request, 4);
}

// "<server address> <function> <start address> <quantity> [values...]"
std::string recordLine(const Frame& request)
{
    const int function = request[1];
    std::string line = std::to_string(request[0]) + " " + std::to_string(function);
    // Single writes carry no quantity, so a literal 1 keeps the columns aligned: writing 5 to
    // register 10 at address 1 gives "1 6 10 1 5".
    if (function == fcWriteSingleCoil || function == fcWriteSingleRegister) {
        line += " " + std::to_string(word(request, 2)) + " 1 " + std::to_string(word(request, 4));
    } else if (function == fcWriteMultipleRegisters) {
        line += " " + std::to_string(word(request, 2)) + " " + std::to_string(word(request, 4));
        // Values start after the byte count at index 6, and the last two bytes are the CRC. Two
        // registers make a 13-byte frame, so `at` takes 7 and 9.
        for (std::size_t at = 7; at + 1 < request.size() - 2; at += 2)
            line += " " + std::to_string(word(request, at));
    } else if (function == fcWriteMultipleCoils) {
        line += " " + std::to_string(word(request, 2)) + " " + std::to_string(word(request, 4));
        for (std::size_t at = 7; at < request.size() - 2; ++at)
            line += " " + std::to_string(request[at]);
    } else if (request.size() >= 8) {
        // Eight bytes are the least that hold address, function, two words and the CRC; a 4-byte
        // request such as 0x11 takes the branch below.
        line += " " + std::to_string(word(request, 2)) + " " + std::to_string(word(request, 4));
    } else {
        line += " 0 0";
    }
    return line;
}

// Call open() first and run() only if it succeeded. For each request run() calls handle(), which
// records it, lets answer() execute it and then applies the faults to the finished reply.
class Simulator
{
public:
    explicit Simulator(const Options& options)
        : options(options), registers(options.version, options.address),
          started(std::chrono::steady_clock::now()), faults(options, options.faultCycleMs)
    {
    }
    ~Simulator()
    {
        if (recordFile)
            std::fclose(recordFile);
    }
    // A copy would close the same record file a second time.
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool open(std::string& error);
    int run();

private:
    void handle(const Frame& request);
    void record(const Frame& request);
    Frame answer(const Frame& request);
    bool writeAccepted(const Frame& request, const Frame& reply) const;
    Frame shortened(const Frame& reply) const;
    void sleepMs(int milliseconds) const;
    double secondsSinceStart() const;

    // A working copy: FaultCycle keeps the options as given and overwrites this one at each new
    // period.
    Options options;
    RtuLine line;
    ReplyBuilder builder;
    RegisterMap registers;
    std::FILE* recordFile = nullptr;
    std::chrono::steady_clock::time_point started;
    FaultCycle faults;
};

bool Simulator::open(std::string& error)
{
    if (!options.recordPath.empty()) {
        // Append mode keeps the lines of earlier runs.
        recordFile = std::fopen(options.recordPath.c_str(), "a");
        if (!recordFile) {
            error = "cannot open " + options.recordPath;
            return false;
        }
        std::setvbuf(recordFile, nullptr, _IOLBF, 0);
    }
    // The serial port is opened last and only if the builder is ready; `error` comes from
    // whichever step failed.
    return builder.open(options, error) && line.open(options, error);
}

int Simulator::run()
{
    std::printf("rz40-sim: listening on %s at %s, address %d, firmware version %d\n", options.port.c_str(),
                lineSettingsText(options).c_str(), options.address, options.version);
    // Into a pipe stdout is fully buffered, so a test waiting for this line would not see it
    // without the flush.
    std::fflush(stdout);
    while (!stopRequested) {
        // Checked between requests, so one request is handled under a single fault mode from start
        // to end.
        if (faults.advance(options))
            std::fprintf(stderr, "rz40-sim: fault mode: %s\n", faults.currentName());
        Frame request;
        // The 200 ms limit bounds how long a quiet line can hold up the next fault period.
        switch (line.receive(request, 200)) {
        case RtuLine::Status::Request:
            handle(request);
            break;
        // Also reached after a signal, a dropped frame or part of a request; the loop then checks
        // the stop flag again.
        case RtuLine::Status::Idle:
            break;
        case RtuLine::Status::Closed:
            std::fprintf(stderr, "rz40-sim: %s has gone away\n", options.port.c_str());
            return 1;
        }
    }
    return 0;
}

void Simulator::handle(const Frame& request)
{
    // Comes before every filter, so requests for other addresses and unanswered ones are recorded
    // too.
    record(request);
    const int server = request[0];
    if (options.silent || (server != options.address && server != MODBUS_BROADCAST_ADDRESS))
        return;
    if (options.silentReads && request[1] == fcReadHoldingRegisters)
        return;
    // Executes the request before any delay, so a write takes effect at once and a read returns
    // the values of this moment.
    Frame reply = answer(request);
    // Broadcasts end here. The CRC step below also needs a reply of at least two bytes.
    if (reply.empty())
        return;
    // An exception reply has its code where shortened() expects the byte count.
    if (options.shortReply && request[1] == fcReadHoldingRegisters && !isException(reply))
        reply = shortened(reply);
    // Must follow the shortening, which writes a correct CRC. Inverting the bits guarantees a
    // mismatch.
    if (options.badCrc) {
        reply[reply.size() - 2] ^= 0xFF;
        reply[reply.size() - 1] ^= 0xFF;
    }
    if (options.delayMs > 0)
        sleepMs(options.delayMs);
    if (!stopRequested)
        line.send(reply);
}

void Simulator::record(const Frame& request)
{
    if (recordFile) {
        if (options.recordTimes) {
            // The epoch of this clock is arbitrary, so the numbers serve for differences, not as a
            // time of day.
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(recordFile, "@%lld ",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
        }
        std::fprintf(recordFile, "%s\n", recordLine(request).c_str());
        std::fflush(recordFile);
    }
}

Frame Simulator::answer(const Frame& request)
{
    const int function = request[1];
    const bool broadcast = request[0] == MODBUS_BROADCAST_ADDRESS;
    int exceptionCode = 0;
    if (isRegisterWrite(function))
        exceptionCode = options.writeException;
    else if (function == fcReadHoldingRegisters)
        exceptionCode = options.readException;
    // Returning before builder.reply() means that a refused write never reaches the registers. A
    // broadcast stays unanswered even then.
    if (exceptionCode != 0)
        return broadcast ? Frame() : builder.exception(request, exceptionCode);

    if (function == fcReadHoldingRegisters)
        registers.moveFloats(secondsSinceStart());
    // For a write this call also changes the mapping, so the floats may be pinned only afterwards,
    // and only if the write was stored.
    const Frame reply = builder.reply(request, registers.mapping());
    if (isRegisterWrite(function) && writeAccepted(request, reply))
        registers.noteWrite(word(request, 2), writeQuantity(request));
    return reply;
}

// Whether modbus_reply stored the write; a broadcast has no reply to tell it.
bool Simulator::writeAccepted(const Frame& request, const Frame& reply) const
{
    if (!reply.empty())
        return !isException(reply);
    // A broadcast leaves no reply to inspect, so the request is checked here: start 199 with
    // quantity 1 ends at 200 and fits, quantity 2 does not.
    const int quantity = writeQuantity(request);
    const bool byteCountFits = request[1] == fcWriteSingleRegister || request[6] == 2 * quantity;
    return quantity >= 1 && quantity <= maxWriteRegisters && byteCountFits
           && word(request, 2) + quantity <= RegisterMap::registerCount;
}

// A well-formed read reply that holds fewer registers than were asked, at most 10.
Frame Simulator::shortened(const Frame& reply) const
{
    const int asked = reply[2] / 2;
    // Asked for 40 registers it keeps 10, for 5 it keeps 4. A single register stays, since a read
    // reply without data would not be well-formed.
    const int kept = asked > 1 ? std::min(10, asked - 1) : asked;
    Frame cut(reply.begin(), reply.begin() + 3 + 2 * kept);
    cut[2] = static_cast<uint8_t>(2 * kept);
    // Makes room for the CRC that rewriteCrc() fills in. With 4 registers kept the frame grows
    // from 11 to 13 bytes.
    cut.resize(cut.size() + 2);
    rewriteCrc(cut);
    return cut;
}

// A stop signal cuts the wait short.
void Simulator::sleepMs(int milliseconds) const
{
    // A fixed deadline, so that a poll that returns early does not start the whole wait again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopRequested) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        // With no descriptors poll is a plain sleep that a signal interrupts.
        poll(nullptr, 0, static_cast<int>(left));
    }
}

double Simulator::secondsSinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "rz40-sim: %s\n", error.c_str());
        printUsage(stderr);
        return 2;
    }
    if (options.help) {
        printUsage(stdout);
        return 0;
    }
    // Installed before the port is opened, so a signal during open() still leads to an orderly end
    // through run().
    installSignalHandlers();
    Simulator simulator(options);
    if (!simulator.open(error)) {
        std::fprintf(stderr, "rz40-sim: %s\n", error.c_str());
        return 1;
    }
    return simulator.run();
}
