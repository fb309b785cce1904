#include "registertable.h"

#include <QTextStream>

namespace RegisterTable {

namespace {

int tableKey(int version)
{
    if (version >= 1 && version <= 10)
        return 10;
    if (version == 11)
        return 11;
    if (version >= 12 && version <= 14)
        return 12;
    if (version >= 10013 && version <= 10014)
        return 10013;
    return version;
}

} // namespace

QString relativePath(int version, const QString& language)
{
    return QStringLiteral("Tables/table_%1_%2.rgt").arg(language).arg(tableKey(version));
}

Ranges inferRanges(QTextStream& in, const QString& cfgEndName, const QString& stateStartName)
{
    Ranges ranges;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        bool ok = false;
        const int address = line.left(equals).trimmed().toInt(&ok, 10);
        if (!ok || address < 0 || address > MaxAddress)
            continue;
        const QString name = line.mid(equals + 1).trimmed();
        if (address > ranges.stateEnd)
            ranges.stateEnd = address;
        if (name.compare(cfgEndName, Qt::CaseInsensitive) == 0)
            ranges.cfgEnd = address;
        if (name.compare(stateStartName, Qt::CaseInsensitive) == 0)
            ranges.stateStart = address;
    }
    return ranges;
}

void readNames(QTextStream& in, QStringList& names)
{
    for (int k = 0; k < names.size(); ++k) {
        const QString line = in.readLine();
        if (line.isNull())
            break;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0)
            names[k] = line.mid(equals + 1);
    }
}

} // namespace RegisterTable
