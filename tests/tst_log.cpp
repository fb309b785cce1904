/*
 * Checks the lines that the main window appends to log.txt: their time prefix, encoding, line
 * feeds and order, and what happens when the path cannot be written. One window serves the whole
 * run, while init and cleanup clear the log path around each test. Texts go in through the
 * window's test access, then come back as raw bytes or decoded text to be matched against the
 * shared prefix pattern.
 */
#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "testenv.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

namespace {

// "dd.MM.yyyy — HH:mm:ss    |    "
const QString Prefix = QStringLiteral("(\\d{2})\\.(\\d{2})\\.(\\d{4}) \u2014 (\\d{2}):(\\d{2}):(\\d{2})    \\|    ");

// The pattern captures day, month, year, so the date parts are passed in reverse. Digits such as
// 31 and 02 pass the pattern but give an invalid QDateTime.
QDateTime prefixTime(const QRegularExpressionMatch& match)
{
    return QDateTime(QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt()),
                     QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()));
}

QDateTime thisSecond()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

} // namespace

class LogTest : public QObject
{
    Q_OBJECT

private:
    MainWindow* window = nullptr;

    void log(const QString& text) { MainWindowTestAccess(*window).log(text); }
    // This is the path of the log file itself; only unwritableLogIsDroppedSilently puts a folder
    // there.
    static QString logDirectoryPath() { return TestEnv::appPath(QStringLiteral("log.txt")); }

private slots:
    void initTestCase()
    {
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
        window = new MainWindow;
    }

    void cleanupTestCase()
    {
        delete window;
        TestEnv::resetAppDir();
    }

    void init()
    {
        // Both calls are needed, since the path may hold a folder or a regular file and each call
        // removes just one of these kinds.
        QDir(logDirectoryPath()).removeRecursively();
        QFile::remove(logDirectoryPath());
    }

    void cleanup() { init(); }

    void lineFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QStringLiteral("Empty data from sensor");
        QTest::newRow("Russian") << QStringLiteral("Ошибка чтения: Таймаут ответа");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks kept") << QStringLiteral("  padded  ");
    }

    void lineFormat()
    {
        QFETCH(QString, text);
        const QDateTime before = thisSecond();
        log(text);
        const QDateTime after = QDateTime::currentDateTime();

        const QByteArray bytes = TestEnv::readLog();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        QCOMPARE(bytes.count('\n'), 1);
        QVERIFY(bytes.endsWith(text.toUtf8() + '\n'));
        // The date fills bytes 0 to 9, so the space, the three-byte dash and the second space take
        // the next five.
        QCOMPARE(bytes.mid(10, 5), QByteArray(" \xE2\x80\x94 "));

        const QString line = QString::fromUtf8(bytes);
        // The prefix has six groups, which makes the text group 7. The \A and \z anchors leave no
        // room for extra output.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("\\A") + Prefix + QStringLiteral("(.*)\\n\\z"),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(line);
        QVERIFY2(match.hasMatch(), bytes.constData());
        QCOMPARE(match.captured(7), text);
        const QDateTime logged = prefixTime(match);
        QVERIFY2(logged.isValid(), bytes.constData());
        QVERIFY2(logged >= before && logged <= after, bytes.constData());
    }

    void russianTextIsUtf8()
    {
        log(QStringLiteral("Ошибка"));
        QVERIFY(TestEnv::readLog().endsWith("\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0\n"));
    }

    void lineFeedsWrittenUnchanged()
    {
        log(QStringLiteral("first\nsecond\n"));
        const QString content = QString::fromUtf8(TestEnv::readLog());
        // The text's own final line feed stays and the terminator adds another, hence two at the
        // end, with a single prefix for the whole call.
        QVERIFY2(QRegularExpression(QStringLiteral("\\A") + Prefix + QStringLiteral("first\\nsecond\\n\\n\\z"))
                     .match(content)
                     .hasMatch(),
                 qPrintable(content));
    }

    void callsAppendLinesInOrder()
    {
        // A line already present shows that logging appends and does not truncate.
        TestEnv::writeFile(QStringLiteral("log.txt"), "kept\n");
        log(QStringLiteral("one"));
        log(QStringLiteral("two"));
        const QStringList lines = QString::fromUtf8(TestEnv::readLog()).split(QLatin1Char('\n'));
        // Three terminated lines split into four parts, the last one empty.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("kept"));
        QVERIFY(QRegularExpression(QStringLiteral("\\A") + Prefix + QStringLiteral("one\\z")).match(lines.at(1)).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("\\A") + Prefix + QStringLiteral("two\\z")).match(lines.at(2)).hasMatch());
        QCOMPARE(lines.at(3), QString());
        QCOMPARE(TestEnv::logTexts(), (QStringList{"kept", "one", "two"}));
    }

    void missingLogIsCreated()
    {
        QVERIFY(!QFile::exists(logDirectoryPath()));
        log(QStringLiteral("x"));
        QVERIFY(QFileInfo(logDirectoryPath()).isFile());
        QCOMPARE(TestEnv::logTexts(), QStringList{QStringLiteral("x")});
    }

    // A folder in the way stops root as well as anyone else.
    void unwritableLogIsDroppedSilently()
    {
        QVERIFY(QDir().mkpath(logDirectoryPath()));
        ModalAnswerer answerer;
        log(QStringLiteral("lost"));
        log(QStringLiteral("lost again"));
        // Lets posted events run first, so a delayed dialog or status message would show up in the
        // checks below.
        QCoreApplication::processEvents();
        QVERIFY(QFileInfo(logDirectoryPath()).isDir());
        QVERIFY(QDir(logDirectoryPath()).isEmpty());
        QCOMPARE(answerer.messages().size(), 0);
        QVERIFY(window->statusBar()->currentMessage().isEmpty());

        QVERIFY(QDir(logDirectoryPath()).removeRecursively());
        // Logging works again once the folder is gone, so an earlier failure must not switch it
        // off.
        log(QStringLiteral("back"));
        QCOMPARE(TestEnv::logTexts(), QStringList{QStringLiteral("back")});
    }
};

QTEST_MAIN(LogTest)
#include "tst_log.moc"
