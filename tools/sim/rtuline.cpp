#include "rtuline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Silence that ends an incomplete frame. Far above the 3.5 characters of the standard,
// since a pseudo-terminal gives no timing of its own.
const int frameGapMs = 50;

// Length of the request at the start of `bytes`: 0 while more bytes are needed to tell,
// -1 for a function whose requests only silence can end.
int requestLength(const Frame& bytes)
{
    if (bytes.size() < 2)
        return 0;
    switch (bytes[1]) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x08:
        return 8;
    case 0x07: case 0x0B: case 0x0C: case 0x11:
        return 4;
    case 0x0F: case 0x10:
        return bytes.size() < 7 ? 0 : 9 + bytes[6];
    case 0x16:
        return 10;
    case 0x17:
        return bytes.size() < 11 ? 0 : 13 + bytes[10];
    default:
        return -1;
    }
}

modbus_t* newRtuContext(const char* device, const Options& options)
{
    return modbus_new_rtu(device, options.baud, options.parity, options.dataBits, options.stopBits);
}

} // namespace

uint16_t modbusCrc(const uint8_t* data, std::size_t size)
{
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void rewriteCrc(Frame& frame)
{
    const uint16_t crc = modbusCrc(frame.data(), frame.size() - 2);
    frame[frame.size() - 2] = static_cast<uint8_t>(crc & 0xFF);
    frame[frame.size() - 1] = static_cast<uint8_t>(crc >> 8);
}

bool crcMatches(const Frame& frame)
{
    if (frame.size() < 4)
        return false;
    const uint16_t crc = modbusCrc(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

RtuLine::~RtuLine()
{
    if (ctx) {
        modbus_close(ctx);
        modbus_free(ctx);
    }
}

bool RtuLine::open(const Options& options, std::string& error)
{
    ctx = newRtuContext(options.port.c_str(), options);
    if (!ctx || modbus_connect(ctx) != 0) {
        error = "cannot open " + options.port + ": " + modbus_strerror(errno);
        return false;
    }
    fd = modbus_get_socket(ctx);
    return true;
}

RtuLine::Status RtuLine::receive(Frame& request, int timeoutMs)
{
    if (takeRequest(request))
        return Status::Request;
    const int ready = waitReadable(pending.empty() ? timeoutMs : frameGapMs);
    if (ready == 0)
        return endFrameAtGap(request) ? Status::Request : Status::Idle;
    const int count = readAvailable();
    if (count < 0 || (count == 0 && ready < 0))
        return Status::Closed;
    return takeRequest(request) ? Status::Request : Status::Idle;
}

bool RtuLine::takeRequest(Frame& request)
{
    const int length = requestLength(pending);
    if (length <= 0 || pending.size() < static_cast<std::size_t>(length))
        return false;
    Frame frame(pending.begin(), pending.begin() + length);
    pending.erase(pending.begin(), pending.begin() + length);
    if (!crcMatches(frame)) {
        std::fprintf(stderr, "rz40-sim: dropped a frame with a wrong CRC\n");
        pending.clear(); // the rest cannot be trusted to start at a frame boundary
        return false;
    }
    request = frame;
    return true;
}

// Silence after bytes that are no complete request of known length.
bool RtuLine::endFrameAtGap(Frame& request)
{
    if (pending.empty())
        return false;
    const bool complete = requestLength(pending) < 0 && crcMatches(pending);
    if (complete)
        request = pending;
    else
        std::fprintf(stderr, "rz40-sim: dropped %zu bytes that make no request\n", pending.size());
    pending.clear();
    return complete;
}

// 1 when bytes wait, 0 on time-out or a signal, -1 when the line reports a hang-up.
int RtuLine::waitReadable(int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    const int result = poll(&entry, 1, timeoutMs);
    if (result < 0)
        return errno == EINTR ? 0 : -1;
    if (result == 0)
        return 0;
    return (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) ? -1 : 1;
}

// The number of bytes read, or -1 on a read error. With the raw settings that libmodbus
// gives the line, a read with nothing waiting returns 0 instead of failing.
int RtuLine::readAvailable()
{
    uint8_t buffer[512];
    int total = 0;
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            pending.insert(pending.end(), buffer, buffer + count);
            total += static_cast<int>(count);
        } else if (count == 0 || errno == EAGAIN || errno == EINTR) {
            return total;
        } else {
            return -1;
        }
    }
}

bool RtuLine::send(const Frame& frame)
{
    std::size_t done = 0;
    while (done < frame.size()) {
        const ssize_t count = write(fd, frame.data() + done, frame.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd entry{fd, POLLOUT, 0};
            poll(&entry, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

ReplyBuilder::~ReplyBuilder()
{
    if (ctx)
        modbus_free(ctx);
    for (int descriptor : fds) {
        if (descriptor >= 0)
            close(descriptor);
    }
}

bool ReplyBuilder::open(const Options& options, std::string& error)
{
    ctx = newRtuContext("/dev/null", options);
    if (!ctx || socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        error = std::string("cannot prepare replies: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    modbus_set_socket(ctx, fds[0]);
    // Some exception replies first wait the response time-out and flush; keep that short.
    modbus_set_response_timeout(ctx, 0, 1000);
    return true;
}

Frame ReplyBuilder::reply(const Frame& request, modbus_mapping_t* map)
{
    modbus_reply(ctx, request.data(), static_cast<int>(request.size()), map);
    return collect();
}

Frame ReplyBuilder::exception(const Frame& request, int code)
{
    modbus_reply_exception(ctx, request.data(), static_cast<unsigned int>(code));
    return collect();
}

Frame ReplyBuilder::collect()
{
    Frame frame;
    uint8_t buffer[512];
    ssize_t count = 0;
    while ((count = read(fds[1], buffer, sizeof buffer)) > 0)
        frame.insert(frame.end(), buffer, buffer + count);
    return frame;
}
