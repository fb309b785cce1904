// rz40-pacedline: a serial line between two pseudo-terminals that carries bytes no faster
// than a UART at the given baud rate. A pty pair delivers a whole frame the moment it is
// written; a real line needs ten bit times a byte at 8N1, and Modbus RTU timing depends on it.
//
// usage: rz40-pacedline [--baud N] [--bits-per-byte N]
// Prints the two device paths on stdout, one a line, then runs until SIGINT or SIGTERM.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

struct End
{
    int master = -1;
    // Kept open so that the master never reads a hang-up while no program has the device open.
    int slave = -1;
    std::string path;
};

bool openEnd(End& end)
{
    end.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (end.master < 0 || grantpt(end.master) != 0 || unlockpt(end.master) != 0)
        return false;
    const char* name = ptsname(end.master);
    if (!name)
        return false;
    end.path = name;
    end.slave = open(name, O_RDWR | O_NOCTTY);
    if (end.slave < 0)
        return false;
    termios settings{};
    if (tcgetattr(end.slave, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    return tcsetattr(end.slave, TCSANOW, &settings) == 0;
}

// Bytes on their way from one end to the other, each with the moment its last bit arrives.
struct Direction
{
    int from = -1;
    int to = -1;
    Clock::time_point lineFree{};
    std::deque<std::pair<unsigned char, Clock::time_point>> inFlight;

    bool take(Clock::duration byteTime)
    {
        unsigned char buffer[4096];
        const ssize_t count = read(from, buffer, sizeof buffer);
        if (count < 0)
            return errno == EAGAIN || errno == EINTR;
        const Clock::time_point now = Clock::now();
        for (ssize_t i = 0; i < count; ++i) {
            lineFree = std::max(now, lineFree) + byteTime;
            inFlight.emplace_back(buffer[i], lineFree);
        }
        return true;
    }

    bool deliverDue()
    {
        const Clock::time_point now = Clock::now();
        unsigned char buffer[4096];
        std::size_t count = 0;
        while (!inFlight.empty() && inFlight.front().second <= now && count < sizeof buffer) {
            buffer[count++] = inFlight.front().first;
            inFlight.pop_front();
        }
        std::size_t done = 0;
        while (done < count) {
            const ssize_t written = write(to, buffer + done, count - done);
            if (written > 0)
                done += static_cast<std::size_t>(written);
            else if (written < 0 && errno != EINTR && errno != EAGAIN)
                return false;
        }
        return true;
    }
};

int argument(int argc, char* argv[], const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

} // namespace

int main(int argc, char* argv[])
{
    const int baud = argument(argc, argv, "--baud", 115200);
    const int bitsPerByte = argument(argc, argv, "--bits-per-byte", 10);
    if (baud <= 0 || bitsPerByte <= 0) {
        std::fprintf(stderr, "usage: rz40-pacedline [--baud N] [--bits-per-byte N]\n");
        return 2;
    }
    const auto byteTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(bitsPerByte) / baud));

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Wake-ups within a microsecond or so of the due time, not the default 50.
    prctl(PR_SET_TIMERSLACK, 1000UL);

    End a;
    End b;
    if (!openEnd(a) || !openEnd(b)) {
        std::fprintf(stderr, "rz40-pacedline: cannot make the pseudo-terminals: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("%s\n%s\n", a.path.c_str(), b.path.c_str());
    std::fflush(stdout);

    Direction directions[2];
    directions[0].from = a.master;
    directions[0].to = b.master;
    directions[1].from = b.master;
    directions[1].to = a.master;

    while (!stopRequested) {
        Clock::time_point next = Clock::time_point::max();
        for (const Direction& direction : directions) {
            if (!direction.inFlight.empty())
                next = std::min(next, direction.inFlight.front().second);
        }
        timespec timeout{};
        timespec* wait = nullptr;
        if (next != Clock::time_point::max()) {
            const auto left = std::max(Clock::duration::zero(), next - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
            wait = &timeout;
        }
        pollfd entries[2] = {{a.master, POLLIN, 0}, {b.master, POLLIN, 0}};
        if (ppoll(entries, 2, wait, nullptr) < 0 && errno != EINTR)
            break;
        bool ok = true;
        for (int i = 0; i < 2; ++i) {
            if (entries[i].revents & POLLIN)
                ok = ok && directions[i].take(byteTime);
            ok = ok && directions[i].deliverDue();
        }
        if (!ok) {
            std::fprintf(stderr, "rz40-pacedline: the line failed: %s\n", std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
