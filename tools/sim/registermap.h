#pragma once

#include <modbus.h>

#include <array>

// The holding registers of the simulated device, kept in a libmodbus mapping so that
// modbus_reply can serve and store them directly.
class RegisterMap
{
public:
    static constexpr int registerCount = 200;
    static constexpr int floatCount = 12;

    RegisterMap(int firmwareVersion, int serverAddress);
    ~RegisterMap();
    RegisterMap(const RegisterMap&) = delete;
    RegisterMap& operator=(const RegisterMap&) = delete;

    modbus_mapping_t* mapping() const { return map; }
    int serviceRegister() const { return service; }
    int firstFloatRegister() const { return service + 3; }

    // Sets every float that no client has written to its value at `seconds` since start.
    void moveFloats(double seconds);
    // A write of `count` registers from `start` has been stored: the floats it touched stay put.
    void noteWrite(int start, int count);

private:
    void setFloat(int index, float value);

    modbus_mapping_t* map = nullptr;
    int service = 0;
    std::array<bool, floatCount> pinned{};
};

// Key of the register table that a firmware version selects.
int tableKey(int firmwareVersion);
// Address of the last configuration register in the table of `key`.
int serviceRegisterOf(int key);
