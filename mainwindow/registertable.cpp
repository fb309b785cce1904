#include "registertable.h"

#include <QStringView>
#include <QTextStream>

namespace RegisterTable {

namespace {

// How much of the stream is decoded at a time.
constexpr int ChunkLength = 16384;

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

bool hasNonBlank(QStringView text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return true;
    }
    return false;
}

QStringView skipBlanks(QStringView text)
{
    int at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return text.mid(at);
}

// The first MaxFieldLength units of a field that arrives in pieces; of the rest only
// whether it holds more than blanks.
class BoundedField
{
public:
    void append(QStringView piece)
    {
        const int room = MaxFieldLength - kept.size();
        if (piece.size() > room) {
            if (!cut) {
                cut = true;
                firstBeyond = piece.at(room);
            }
            if (!textBeyond)
                textBeyond = hasNonBlank(piece.mid(room));
            piece = piece.left(room);
        }
        kept.append(piece.data(), int(piece.size()));
    }

    // Empty again, keeping the memory for the next line.
    void clear()
    {
        kept.resize(0);
        cut = false;
        textBeyond = false;
    }

    bool isEmpty() const { return kept.isEmpty() && !cut; }
    // Longer than the bound even without the blanks after it.
    bool overflows() const { return textBeyond; }

    // The kept text; a high surrogate whose low half was cut off goes with it.
    QString text() const
    {
        if (cut && !kept.isEmpty() && kept.back().isHighSurrogate() && firstBeyond.isLowSurrogate())
            return kept.chopped(1);
        return kept;
    }

private:
    QString kept;
    bool cut = false;
    QChar firstBeyond;
    bool textBeyond = false;
};

// Hands every line of the stream to the reader in pieces: add() for its text, end() at its
// end, until full(). Lines end as QTextStream::readLine ends them: at "\n", a "\r" just before
// it, or at the very end of the stream, being dropped.
template <typename LineReader>
void readLines(QTextStream& in, LineReader& reader)
{
    static const QChar carriageReturn[] = {QLatin1Char('\r')};
    bool lineOpen = false;
    bool heldCarriageReturn = false;
    while (!reader.full()) {
        const QString chunk = in.read(ChunkLength);
        if (chunk.isEmpty())
            break;
        int from = 0;
        while (from < chunk.size() && !reader.full()) {
            const int newline = chunk.indexOf(QLatin1Char('\n'), from);
            const int stop = newline < 0 ? chunk.size() : newline;
            QStringView piece = QStringView(chunk).mid(from, stop - from);
            if (heldCarriageReturn) {
                heldCarriageReturn = false;
                if (stop > from || newline < 0)
                    reader.add(QStringView(carriageReturn, 1));
            }
            if (piece.endsWith(QLatin1Char('\r'))) {
                piece.chop(1);
                heldCarriageReturn = newline < 0;
            }
            if (!piece.isEmpty())
                reader.add(piece);
            lineOpen = true;
            if (newline < 0)
                break;
            reader.end();
            lineOpen = false;
            from = newline + 1;
        }
    }
    if (lineOpen && !reader.full())
        reader.end();
}

// Line k gives entry k the text after its first "=".
class NameReader
{
public:
    explicit NameReader(QStringList& names) : names(names) {}

    bool full() const { return position >= names.size(); }

    void add(QStringView piece)
    {
        if (!equalsSeen) {
            const int equals = int(piece.indexOf(QLatin1Char('=')));
            if (equals < 0)
                return;
            equalsSeen = true;
            piece = piece.mid(equals + 1);
        }
        name.append(piece);
    }

    void end()
    {
        if (equalsSeen)
            names[position] = name.text();
        ++position;
        equalsSeen = false;
        name.clear();
    }

private:
    QStringList& names;
    int position = 0;
    bool equalsSeen = false;
    BoundedField name;
};

// "address = name" lines, blanks around both parts ignored; comments, empty and malformed
// lines skipped.
class RangeReader
{
public:
    RangeReader(const QString& cfgEndName, const QString& stateStartName)
        : cfgEndName(cfgEndName), stateStartName(stateStartName)
    {
    }

    bool full() const { return false; }

    void add(QStringView piece)
    {
        while (!piece.isEmpty()) {
            switch (part) {
            case Part::Start:
                piece = skipBlanks(piece);
                if (piece.isEmpty())
                    return;
                part = piece.front() == QLatin1Char('#') ? Part::Skipped : Part::Address;
                break;
            case Part::Address: {
                const int equals = int(piece.indexOf(QLatin1Char('=')));
                if (equals < 0) {
                    address.append(piece);
                    return;
                }
                address.append(piece.left(equals));
                piece = piece.mid(equals + 1);
                part = Part::Name;
                break;
            }
            case Part::Name:
                if (name.isEmpty())
                    piece = skipBlanks(piece);
                name.append(piece);
                return;
            case Part::Skipped:
                return;
            }
        }
    }

    void end()
    {
        if (part == Part::Name)
            takeLine();
        part = Part::Start;
        address.clear();
        name.clear();
    }

    Ranges ranges;

private:
    void takeLine()
    {
        if (address.overflows())
            return;
        bool ok = false;
        const int value = address.text().trimmed().toInt(&ok, 10);
        if (!ok || value < 0 || value > MaxAddress)
            return;
        if (value > ranges.stateEnd)
            ranges.stateEnd = value;
        if (name.overflows())
            return;
        const QString text = name.text().trimmed();
        if (text.compare(cfgEndName, Qt::CaseInsensitive) == 0)
            ranges.cfgEnd = value;
        if (text.compare(stateStartName, Qt::CaseInsensitive) == 0)
            ranges.stateStart = value;
    }

    enum class Part { Start, Address, Name, Skipped };
    Part part = Part::Start;
    BoundedField address;
    BoundedField name;
    const QString cfgEndName;
    const QString stateStartName;
};

} // namespace

QString relativePath(int version, const QString& language)
{
    return QStringLiteral("Tables/table_%1_%2.rgt").arg(language).arg(tableKey(version));
}

int statusRowAddress(int stateStart, int row)
{
    return row <= 2 ? stateStart + row - 1 : stateStart + 2 + 2 * (row - 3);
}

Ranges inferRanges(QTextStream& in, const QString& cfgEndName, const QString& stateStartName)
{
    RangeReader reader(cfgEndName, stateStartName);
    readLines(in, reader);
    return reader.ranges;
}

void readNames(QTextStream& in, QStringList& names)
{
    NameReader reader(names);
    readLines(in, reader);
}

} // namespace RegisterTable
