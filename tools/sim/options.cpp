/*
 * Turns the command line into an Options and prints the usage text. parseOptions() walks the
 * arguments once: setFlag() tries each name as a flag, and any other name goes to setValue()
 * together with the argument after it. Two tables tie option names to members of Options, so a new
 * flag or ranged integer needs a row there, while port, record path and parity are handled by
 * name. Parsing stops at the first bad argument, and whatever was stored before it stays in the
 * caller's Options.
 */
#include "options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts a whole decimal number within low..high and leaves `value` untouched on failure.
bool parseInt(const char* text, long low, long high, int& value)
{
    // strtol sets errno on overflow but never clears it, so an older error would look like a bad
    // number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    // `end == text` catches text without digits, `*end` catches leftovers as in "12x". The range
    // check comes before the cast, so the number fits an int as long as the table limits do.
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

struct IntOption
{
    const char* name;
    // A pointer to member lets one loop and one parser serve every integer option.
    int Options::*field;
    long low;
    long high;
};

// Limits are inclusive. The exception codes start at 1 because 0 in Options means that no
// exception is forced. The version range covers signed and unsigned 16-bit readings: -1 and 65535
// both appear as 0xFFFF in register 1.
const IntOption intOptions[] = {
    {"--baud", &Options::baud, 1, 4000000},
    {"--data-bits", &Options::dataBits, 5, 8},
    {"--stop-bits", &Options::stopBits, 1, 2},
    {"--address", &Options::address, 1, 247},
    {"--version", &Options::version, -32768, 65535},
    {"--exception", &Options::readException, 1, 255},
    {"--write-exception", &Options::writeException, 1, 255},
    {"--delay", &Options::delayMs, 0, 600000},
    {"--fault-cycle", &Options::faultCycleMs, 100, 3600000},
};

struct FlagOption
{
    const char* name;
    bool Options::*field;
};

const FlagOption flagOptions[] = {
    {"--silent", &Options::silent},
    {"--silent-reads", &Options::silentReads},
    {"--bad-crc", &Options::badCrc},
    {"--short-reply", &Options::shortReply},
    {"--record-times", &Options::recordTimes},
    {"--help", &Options::help},
};

bool parseParity(const char* text, char& parity)
{
    // The length test has to come first: strchr also finds the terminating zero, so an empty text
    // would otherwise pass as a parity.
    if (std::strlen(text) != 1 || !std::strchr("NEOneo", text[0]))
        return false;
    // Lower case is accepted but stored as upper case, the form modbus_new_rtu expects. The cast
    // is needed because toupper is undefined for negative char values.
    parity = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return true;
}

// The result points into the static table and stays valid for the whole run; null means that the
// name is no integer option.
const IntOption* findIntOption(const std::string& name)
{
    for (const IntOption& option : intOptions) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

bool takesValue(const std::string& name)
{
    // Used only to word the error for a last argument without a value. Keep the names in step with
    // setValue(), or a known option would be reported as unknown.
    return name == "--port" || name == "--record" || name == "--parity" || findIntOption(name);
}

bool setFlag(const std::string& name, Options& options)
{
    for (const FlagOption& flag : flagOptions) {
        if (name == flag.name) {
            // Flags can only be switched on, so repeating one changes nothing.
            options.*flag.field = true;
            return true;
        }
    }
    return false;
}

// Stores one value under its name. When an option is repeated the last value wins.
bool setValue(const std::string& name, const char* value, Options& options, std::string& error)
{
    if (name == "--port") {
        options.port = value;
    } else if (name == "--record") {
        options.recordPath = value;
    } else if (name == "--parity") {
        if (!parseParity(value, options.parity)) {
            error = "bad parity " + std::string(value);
            return false;
        }
    } else if (const IntOption* option = findIntOption(name)) {
        // parseInt() writes straight into the member the table row names, and only once the value
        // has passed its limits.
        if (!parseInt(value, option->low, option->high, options.*option->field)) {
            error = "bad value " + std::string(value) + " for " + name;
            return false;
        }
    } else {
        // An unknown name in the middle of the line ends up here, after the argument behind it was
        // taken as its value.
        error = "unknown option " + name;
        return false;
    }
    return true;
}

} // namespace

bool parseOptions(int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Flags are tried first because they must not use up the argument that follows.
        if (setFlag(name, options))
            continue;
        // As the last argument, "--baud" is reported as a missing value and "--foo" as an unknown
        // option.
        if (i + 1 >= argc) {
            error = (takesValue(name) ? "missing value for " : "unknown option ") + name;
            return false;
        }
        // The next argument is taken as it stands, even with a leading dash, which is what lets
        // "--version -5" work.
        if (!setValue(name, argv[++i], options, error))
            return false;
    }
    // Checked after the loop, since --port may stand anywhere. With --help no port is needed, and
    // an empty path counts as none.
    if (options.port.empty() && !options.help) {
        error = "--port is required";
        return false;
    }
    return true;
}

void printUsage(std::FILE* out)
{
    // The defaults and ranges in this text are written out by hand; change them together with
    // Options and intOptions.
    std::fputs(
        "usage: rz40-sim --port PATH [--baud N] [--parity N|E|O] [--data-bits N] [--stop-bits N]\n"
        "                [--address A] [--version N] [--silent] [--silent-reads] [--exception CODE]\n"
        "                [--write-exception CODE] [--delay MS] [--bad-crc] [--short-reply]\n"
        "                [--fault-cycle MS] [--record FILE] [--record-times]\n"
        "\n"
        "Simulates an RZ40 device as a Modbus RTU server on the serial port PATH\n"
        "(defaults: 115200 8N1, address 1, firmware version 15) until SIGINT or SIGTERM.\n"
        "Holding registers 0..199: the configuration and status registers of the register\n"
        "table that the firmware version selects, zeros beyond. The twelve RMS values are\n"
        "floats, high word first, that move slowly until a client writes them.\n"
        "\n"
        "  --address A            server address 1..247; broadcasts (0) are executed unanswered\n"
        "  --version N            firmware version, -32768..65535, served in register 1\n"
        "  --silent               answer nothing (requests are still recorded, nothing is executed)\n"
        "  --silent-reads         answer no read (0x03); writes are executed and answered\n"
        "  --exception CODE       answer every read (0x03) with this exception code\n"
        "  --write-exception CODE answer every write (0x06, 0x10) with this exception code\n"
        "  --delay MS             wait MS milliseconds before each reply\n"
        "  --bad-crc              send every reply with a wrong CRC\n"
        "  --short-reply          answer reads with fewer registers than asked (at most 10)\n"
        "  --fault-cycle MS       every MS milliseconds switch to the next fault mode of the cycle\n"
        "                         --delay 600, --bad-crc, --exception 4, --short-reply, --silent,\n"
        "                         each after MS without a fault and added to the options given;\n"
        "                         says so on stderr\n"
        "  --record FILE          append one line per received request, for any server address:\n"
        "                           <server address> <function> <start address> <quantity> [values...]\n"
        "                         all decimal; values only for writes (0x06: quantity 1 and the\n"
        "                         value; 0x10: the register values; 0x0F: the data bytes).\n"
        "                         Functions without start and quantity show 0 0.\n"
        "                         Frames with a wrong CRC are dropped without a line.\n"
        "  --record-times         begin each record line with @MS, the time of receipt on the\n"
        "                         monotonic clock in milliseconds\n"
        "\n"
        "The first line on stdout says that the simulator is listening. Exit codes: 0 when\n"
        "stopped, 1 when the port fails or goes away, 2 for bad arguments.\n",
        out);
}

std::string lineSettingsText(const Options& options)
{
    // The parity is a char added to a string, so it is appended as a letter and not as a number:
    // "115200 8", then "N", then "1".
    return std::to_string(options.baud) + " " + std::to_string(options.dataBits) + options.parity
           + std::to_string(options.stopBits);
}
