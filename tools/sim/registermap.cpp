#include "registermap.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Plausible configuration values, register 0 onwards; the table of a key keeps the
// first ones up to its service register.
const uint16_t configDefaults[] = {
    0,     // write enable
    0,     // firmware version, set from the command line
    40123, // serial number
    0,     // Modbus address, set from the command line
    7,     // baud rate code
    0,     // parity code
    1000,  // averaging period, ms
    25600, // sampling rate, Hz
    16,    // dynamic range, g
    0,     // measurement mode
    45,    // warning threshold
    71,    // alarm threshold
    1,     // temperature compensation
    3,     // hardware revision
};
const int configDefaultCount = sizeof(configDefaults) / sizeof(configDefaults[0]);

const uint16_t serviceValue = 0x00A5;
const uint16_t sensorStatusOk = 1;

// Mean level and period (seconds) of acceleration, velocity and displacement.
const double levels[] = {1.2, 3.5, 25.0};
const double periods[] = {7.0, 11.0, 13.0};

} // namespace

int tableKey(int firmwareVersion)
{
    if (firmwareVersion >= 1 && firmwareVersion <= 10)
        return 10;
    if (firmwareVersion == 11)
        return 11;
    if (firmwareVersion >= 12 && firmwareVersion <= 14)
        return 12;
    if (firmwareVersion >= 10013 && firmwareVersion <= 10014)
        return 10013;
    return firmwareVersion;
}

int serviceRegisterOf(int key)
{
    switch (key) {
    case 10: return 10;
    case 11: return 11;
    case 12: return 12;
    case 10013: return 14;
    default: return 13; // the layout of key 15
    }
}

RegisterMap::RegisterMap(int firmwareVersion, int serverAddress)
    : map(modbus_mapping_new(0, 0, registerCount, 0)),
      service(serviceRegisterOf(tableKey(firmwareVersion)))
{
    if (!map) {
        std::fprintf(stderr, "rz40-sim: %s\n", modbus_strerror(errno));
        std::exit(1);
    }
    uint16_t* regs = map->tab_registers;
    for (int i = 0; i < service && i < configDefaultCount; ++i)
        regs[i] = configDefaults[i];
    regs[1] = static_cast<uint16_t>(firmwareVersion);
    regs[3] = static_cast<uint16_t>(serverAddress);
    regs[service] = serviceValue;
    regs[service + 1] = 0; // error code
    regs[service + 2] = sensorStatusOk;
    moveFloats(0.0);
}

RegisterMap::~RegisterMap()
{
    modbus_mapping_free(map);
}

void RegisterMap::setFloat(int index, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    uint16_t* pair = map->tab_registers + firstFloatRegister() + 2 * index;
    pair[0] = static_cast<uint16_t>(bits >> 16);
    pair[1] = static_cast<uint16_t>(bits & 0xFFFF);
}

void RegisterMap::moveFloats(double seconds)
{
    const double twoPi = 2.0 * std::acos(-1.0);
    for (int quantity = 0; quantity < 3; ++quantity) {
        double sumOfSquares = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double phase = 0.7 * (3 * quantity + axis);
            // Stays between 0.6 and 1.4 times the level, so never 0.
            const double value = levels[quantity]
                                 * (1.0 + 0.4 * std::sin(twoPi * seconds / periods[quantity] + phase));
            sumOfSquares += value * value;
            const int index = 4 * quantity + axis;
            if (!pinned[index])
                setFloat(index, static_cast<float>(value));
        }
        const int magnitude = 4 * quantity + 3;
        if (!pinned[magnitude])
            setFloat(magnitude, static_cast<float>(std::sqrt(sumOfSquares)));
    }
}

void RegisterMap::noteWrite(int start, int count)
{
    for (int index = 0; index < floatCount; ++index) {
        const int first = firstFloatRegister() + 2 * index;
        if (start <= first + 1 && first < start + count)
            pinned[index] = true;
    }
}
