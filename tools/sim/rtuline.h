#pragma once

#include "options.h"

#include <modbus.h>

#include <cstdint>
#include <string>
#include <vector>

// One RTU frame: address, function, data and the CRC.
using Frame = std::vector<uint8_t>;

uint16_t modbusCrc(const uint8_t* data, std::size_t size);
// Replaces the last two bytes of `frame` with the CRC of the bytes before them.
void rewriteCrc(Frame& frame);
bool crcMatches(const Frame& frame);

// The serial line, opened and set up by libmodbus. Requests are framed here rather than by
// modbus_receive, which drops frames for other server addresses unseen.
class RtuLine
{
public:
    enum class Status { Request, Idle, Closed };

    RtuLine() = default;
    ~RtuLine();
    RtuLine(const RtuLine&) = delete;
    RtuLine& operator=(const RtuLine&) = delete;

    bool open(const Options& options, std::string& error);
    // Waits up to `timeoutMs` for bytes and hands out the next complete request, if any.
    Status receive(Frame& request, int timeoutMs);
    bool send(const Frame& frame);

private:
    bool takeRequest(Frame& request);
    bool endFrameAtGap(Frame& request);
    int waitReadable(int timeoutMs);
    int readAvailable();

    modbus_t* ctx = nullptr;
    int fd = -1;
    Frame pending;
};

// Lets libmodbus build replies without sending them: its context writes into a socket pair
// whose other end hands back the finished frame, so that the caller can still delay,
// corrupt or cut it before it goes on the line.
class ReplyBuilder
{
public:
    ReplyBuilder() = default;
    ~ReplyBuilder();
    ReplyBuilder(const ReplyBuilder&) = delete;
    ReplyBuilder& operator=(const ReplyBuilder&) = delete;

    bool open(const Options& options, std::string& error);
    // The reply modbus_reply gives (empty for a broadcast); stores writes into `map`.
    Frame reply(const Frame& request, modbus_mapping_t* map);
    Frame exception(const Frame& request, int code);

private:
    Frame collect();

    modbus_t* ctx = nullptr;
    int fds[2] = {-1, -1};
};
