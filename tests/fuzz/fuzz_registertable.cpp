// libFuzzer target for both register-table readers on arbitrary bytes, read the way the
// window reads a file (text mode, UTF-8), with the Russian and the English range names.
// A broken invariant aborts, which libFuzzer reports as a crash with the input saved.
#include "mainwindow/registertable.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {


// How many names to ask for when the ranges are incomplete and the window would not ask.
constexpr int NamesWithoutRanges = 64;

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "register-table invariant broken: %s\n", what);
        std::abort();
    }
}

bool isAddress(int value)
{
    return value >= 0 && value <= RegisterTable::MaxAddress;
}

void checkRanges(const RegisterTable::Ranges& ranges)
{
    require(ranges.cfgEnd == -1 || isAddress(ranges.cfgEnd), "cfgEnd is -1 or an address");
    require(ranges.stateStart == -1 || isAddress(ranges.stateStart), "stateStart is -1 or an address");
    require(ranges.stateEnd == -1 || isAddress(ranges.stateEnd), "stateEnd is -1 or an address");
    // stateEnd is the largest address of the file, so no named line lies beyond it.
    require(ranges.cfgEnd <= ranges.stateEnd, "cfgEnd <= stateEnd");
    require(ranges.stateStart <= ranges.stateEnd, "stateStart <= stateEnd");
}

// The count the window asks for: configuration and status registers together.
int namesAskedFor(const RegisterTable::Ranges& ranges)
{
    if (!ranges.complete())
        return NamesWithoutRanges;
    return (ranges.cfgEnd + 1) + (ranges.stateEnd - ranges.stateStart + 1);
}

void readBoth(const QByteArray& bytes, const QString& cfgEndName, const QString& stateStartName)
{
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    QBuffer rangeFile;
    rangeFile.setData(bytes);
    rangeFile.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream rangeStream(&rangeFile);
    rangeStream.setCodec(utf8);
    const RegisterTable::Ranges ranges = RegisterTable::inferRanges(rangeStream, cfgEndName, stateStartName);
    checkRanges(ranges);

    const int count = namesAskedFor(ranges);
    const QString placeholder = QStringLiteral("Параметр");
    QStringList names;
    names.reserve(count);
    for (int k = 0; k < count; ++k)
        names.append(placeholder);

    QBuffer nameFile;
    nameFile.setData(bytes);
    nameFile.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream nameStream(&nameFile); // the locale codec, UTF-8, as in the window
    RegisterTable::readNames(nameStream, names);
    require(names.size() == count, "the names list is as long as asked");
    for (const QString& name : qAsConst(names))
        require(name.size() <= RegisterTable::MaxFieldLength, "no name is longer than the bound");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    readBoth(bytes, QStringLiteral("Служебный регистр"), QStringLiteral("Код ошибки"));
    readBoth(bytes, QStringLiteral("Service register"), QStringLiteral("Error code"));
    return 0;
}
