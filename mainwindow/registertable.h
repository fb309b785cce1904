#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// Readers of the register-table files ("address = name" per line, "#" comments).
namespace RegisterTable {

// Addresses beyond the Modbus register space make their line malformed,
// so no file can make the tables grow past it.
constexpr int MaxAddress = 65535;

// Names are kept cut to this many UTF-16 units (a surrogate pair is never split), and an
// address written with more characters than this is malformed. Whatever its length, a line is
// read in one pass and never held beyond this much, so any file loads in time proportional to
// its size with bounded memory.
constexpr int MaxFieldLength = 256;

// "Tables/table_<language>_<key>.rgt", the key chosen from the firmware version.
QString relativePath(int version, const QString& language);

// The address shown on status row r (from 1): rows 1 and 2 are the two 16-bit registers from
// stateStart on, every later row a float whose register pair begins at the address shown.
int statusRowAddress(int stateStart, int row);

struct Ranges
{
    int cfgEnd = -1;
    int stateStart = -1;
    int stateEnd = -1;

    bool complete() const { return cfgEnd >= 0 && stateStart >= 0 && stateEnd >= 0; }
};

// Goes by the address written on each line: cfgEnd from the line named cfgEndName,
// stateStart from stateStartName (both compared ignoring case), stateEnd the largest address.
// Reads the stream with the codec it has.
Ranges inferRanges(QTextStream& in, const QString& cfgEndName, const QString& stateStartName);

// Goes by line position: line k names entry k of names, cut to MaxFieldLength. Lines without
// "=" and lines past the end of the stream leave their entries alone; at most names.size()
// lines are read. Reads the stream with the codec it has.
void readNames(QTextStream& in, QStringList& names);

} // namespace RegisterTable
