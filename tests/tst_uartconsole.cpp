/*
 * Drives the main window's raw serial mode over a test line and checks both directions: how
 * received bytes become console lines, and what typed commands put on the line. Bytes pass from
 * rig.line through the serial port into the console's text document. This happens in the event
 * loop, so the checks poll with the QTRY macros. In the other direction rig.sentBeforeMarker()
 * gives the bytes the window has sent. Most tests start a UartRig of their own and then open its
 * port, while the installed tables and one FIFO in a scratch directory serve them all.
 */
#include "testenv.h"
#include "uartrig.h"

#include <QCheckBox>
#include <QModbusClient>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Groups 1 to 3 are hours, minutes and seconds, and group 4 is the text after the prefix.
const QRegularExpression timedLine(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)\\.\\d\\d\\d > (.*)$"));

// The texts of console lines that carry the time prefix; a line without one shows as "<untimed>".
QStringList timedTexts(const QStringList& lines)
{
    QStringList texts;
    for (const QString& line : lines) {
        // The pattern alone would accept 25:00:00.000, so the ranges are checked too.
        // "12:34:56.789 > hello" gives "hello", while a line that fails is kept whole behind the
        // mark, so the mismatch shows what was there.
        const QRegularExpressionMatch match = timedLine.match(line);
        const bool valid = match.hasMatch() && match.captured(1).toInt() < 24 && match.captured(2).toInt() < 60
                           && match.captured(3).toInt() < 60;
        texts << (valid ? match.captured(4) : QStringLiteral("<untimed> ") + line);
    }
    return texts;
}

// Looks at each run of equally formatted text, so a single differently coloured word is found. An
// empty document counts as blue, which is why callers also compare the text.
bool allBlue(QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().foreground().color() != QColor(Qt::blue))
                return false;
        }
    }
    return true;
}

// True while no process has the FIFO open for reading, nor waits to.
bool fifoHasNoReader(const QByteArray& path)
{
    // Opening a FIFO for writing without blocking fails with ENXIO when nobody reads it. Any other
    // failure, such as a missing path, gives false and so cannot pass for the absence of a reader.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    return fd < 0 && errno == ENXIO;
}

// Looks for a reader of the FIFO all the time. A reader waits in its open until a writer
// comes, so the look, which opens for writing, also lets it go on: the test then fails
// instead of hanging.
class FifoWatch
{
public:
    // The path is encoded before the thread starts, so the thread works on its own copy.
    explicit FifoWatch(const QString& path)
        : thread([this, name = QFile::encodeName(path)] {
              while (!done) {
                  // Once set, readerSeen is never cleared, so a reader that has already gone still
                  // counts.
                  if (!fifoHasNoReader(name))
                      readerSeen = true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    // The thread uses the members, so it has to end before they go. Destroying a std::thread that
    // was not joined would also terminate the program.
    ~FifoWatch()
    {
        done = true;
        thread.join();
    }
    bool readerCame() const { return readerSeen; }

private:
    // Both flags are shared between the threads, hence atomic. They are declared before the thread
    // because members are initialised in this order and the thread reads them from its first
    // moment.
    std::atomic<bool> done{false};
    std::atomic<bool> readerSeen{false};
    std::thread thread;
};

// Numbered lines of many lengths, each with no blank at either end: as the console shows
// them, and as the device sends them.
struct NumberedLines
{
    QStringList texts;
    QByteArray bytes;
};

NumberedLines numberedLines(const QString& word, int count)
{
    NumberedLines lines;
    for (int i = 0; i < count; ++i) {
        lines.texts << QStringLiteral("%1 %2:").arg(word).arg(i) + QString(i % 150, QLatin1Char('.'));
        lines.bytes += lines.texts.last().toLatin1() + '\n';
    }
    return lines;
}

} // namespace

class UartConsoleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy can store the argument of errorOccurred once its type is registered.
        qRegisterMetaType<QSerialPort::SerialPortError>();
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
        QVERIFY(scratch.isValid());
        // mkfifo() fails on an existing path, so the FIFO is made once, in the fresh scratch
        // directory.
        QCOMPARE(::mkfifo(QFile::encodeName(fifoPath()).constData(), 0600), 0);
    }

    void receivedLinesAreShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("word with CR LF") << QByteArray("hello\r\n") << QStringList{"hello"};
        QTest::newRow("blank and empty lines add nothing")
            << QByteArray(" \t  \r\n\r\n\n") << QStringList{};
        QTest::newRow("three lines in one chunk")
            << QByteArray("one\ntwo\r\nthree\n") << QStringList{"one", "two", "three"};
        QTest::newRow("blanks around the text are trimmed")
            << QByteArray("  a  b\t\r\n") << QStringList{"a  b"};
        // The length is given because the constructor would otherwise stop at the NUL: 3 + 1 + 3 +
        // 1 = 8 bytes.
        QTest::newRow("NUL cuts the line") << QByteArray("abc\0def\n", 8) << QStringList{"abc"};
        QTest::newRow("Cyrillic") << QString::fromUtf8("Привет, мир\n").toUtf8() << QStringList{"Привет, мир"};
        // The literal is split because b is a hex digit and would be read as part of the escape.
        // The byte 0xff never occurs in UTF-8, so it becomes one replacement character.
        QTest::newRow("invalid UTF-8") << QByteArray("a\xff" "b\n") << QStringList{QStringLiteral("a\uFFFDb")};
    }
    void receivedLinesAreShown()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        // A last line marks the end of what was sent.
        QVERIFY(rig.line.send(bytes + "end\n"));
        // With n lines expected, the end line has index n. value() gives an empty string while
        // that line is missing, so polling is harmless. Had an extra line been added, the index
        // would hold something else.
        QTRY_VERIFY_WITH_TIMEOUT(rig.consoleLines().value(lines.size()).endsWith(QStringLiteral("> end")), 5000);
        QCOMPARE(timedTexts(rig.consoleLines()), lines << QStringLiteral("end"));
        QVERIFY(allBlue(rig.form()->console->document()));
        // Nothing may be left in the port's buffer once the last line feed has been handled.
        QCOMPARE(rig.port()->bytesAvailable(), 0);
    }

    // Device text is shown as the characters it holds: never as markup, and nothing it names is
    // loaded. A character that would start a new paragraph is replaced, so a line stays one.
    void deviceTextIsShownAsPlainText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // For these rows the text shown has to equal the bytes sent, tags and entities included.
        const auto row = [](const char* name, const QByteArray& bytes) {
            QTest::newRow(name) << bytes << QString::fromUtf8(bytes);
        };
        row("bold", "<b>x</b>");
        row("entity", "&lt;1&gt;");
        // Loading this image would open the FIFO for reading and block there, which FifoWatch
        // notices.
        row("image from a FIFO nobody writes", "<img src=\"" + QFile::encodeName(fifoPath()) + "\">");
        // Reading this device never comes to an end, so loading it would hang the window.
        row("image from /dev/zero", "<img src=/dev/zero>");
        row("link", "<a href=x>y</a>");
        row("40 nested tables", QByteArray("<table><tr><td>").repeated(40));
        row("font", "<font color=red size=6>big</font>");
        QTest::newRow("carriage return inside") << QByteArray("a\rb") << QStringLiteral("a\uFFFDb");
        QTest::newRow("paragraph and line separators")
            << QString::fromUtf8("a\u2029b\u2028c").toUtf8() << QStringLiteral("a\uFFFDb\uFFFDc");
    }
    void deviceTextIsShownAsPlainText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        // Created before the rig, so the watch covers the whole life of the window.
        FifoWatch fifo(fifoPath());
        UartRig rig;
        QVERIFY(rig.start());
        // Laid out, markup would load what it names.
        rig.showConsole();
        QVERIFY(rig.open());
        // Without the time prefix the lines can be compared exactly.
        rig.form()->checkBox_consoleViewTime->setChecked(false);
        QVERIFY(rig.line.send(bytes + "\nend\n"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.consoleLines().value(1), QStringLiteral("end"), 5000);
        QCOMPARE(rig.consoleLines(), (QStringList{shown, "end"}));
        // The full text shows that no paragraph was added beyond the two lines.
        QCOMPARE(rig.form()->console->toPlainText(), shown + QStringLiteral("\nend"));
        QVERIFY(allBlue(rig.form()->console->document()));
        QVERIFY(!fifo.readerCame());
        // One more direct look, for a reader that came after the last look of the watching thread.
        QVERIFY(fifoHasNoReader(QFile::encodeName(fifoPath())));
    }

    void aLineWaitsForItsLineFeed()
    {
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        QVERIFY(rig.line.send("par"));
        // The bytes stay in the port's buffer until their line is complete, so the count grows
        // from 3 to 6 and the console stays empty.
        QTRY_COMPARE_WITH_TIMEOUT(rig.port()->bytesAvailable(), 3, 5000);
        QVERIFY(rig.line.send("tly"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.port()->bytesAvailable(), 6, 5000);
        QVERIFY(rig.consoleLines().isEmpty());
        QVERIFY(rig.line.send("\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(timedTexts(rig.consoleLines()), QStringList{"partly"}, 5000);
    }

    // Beyond 4096 bytes without a line feed the first 4096 make a line of their own.
    void aLongLineWithoutLineFeedIsCut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QByteArray zhe = QString::fromUtf8("Ж").toUtf8();
        // 5000 bytes are cut into 4096 and the remaining 904.
        QTest::newRow("ASCII") << QByteArray(5000, 'x') + "\n"
                               << QStringList{QString(4096, 'x'), QString(904, 'x')};
        // The letter is two bytes in UTF-8, here the 4096th and the 4097th. A cut after 4096 would
        // split it and show two broken characters, so the first line ends after 4095 bytes.
        QTest::newRow("a letter across the cut moves to the next line")
            << QByteArray(4095, 'x') + zhe + "yy\n" << QStringList{QString(4095, 'x'), QString::fromUtf8("Жyy")};
    }
    void aLongLineWithoutLineFeedIsCut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        // Holds the line feed back, so the first piece has to appear because of its length alone.
        // The rest must wait for the line feed sent next.
        QVERIFY(rig.line.send(bytes.chopped(1)));
        QTRY_COMPARE_WITH_TIMEOUT(timedTexts(rig.consoleLines()), lines.mid(0, 1), 5000);
        QVERIFY(rig.line.send("\n"));
        QTRY_COMPARE_WITH_TIMEOUT(timedTexts(rig.consoleLines()), lines, 5000);
    }

    // A line that arrives whole is cut the same way.
    void aLongCompleteLineIsCut_data() { aLongLineWithoutLineFeedIsCut_data(); }
    void aLongCompleteLineIsCut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        // Now the line feed is sent along with the text, and the result has to be the same two
        // lines.
        QVERIFY(rig.line.send(bytes));
        QTRY_COMPARE_WITH_TIMEOUT(timedTexts(rig.consoleLines()), lines, 5000);
    }

    void timePrefixFollowsTheCheckBox()
    {
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        QVERIFY(rig.line.send("first\n"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.consoleLines().size(), 1, 5000);
        // The box applies to lines that arrive from now on. As the comparison below shows, lines
        // already in the console keep the form they were added in.
        rig.form()->checkBox_consoleViewTime->setChecked(false);
        QVERIFY(rig.line.send("second\n"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.consoleLines().size(), 2, 5000);
        rig.form()->checkBox_consoleViewTime->setChecked(true);
        QVERIFY(rig.line.send("third\n"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.consoleLines().size(), 3, 5000);
        QCOMPARE(timedTexts(rig.consoleLines()), (QStringList{"first", "<untimed> second", "third"}));

        rig.form()->pushButton_clearConsole->click();
        QVERIFY(rig.consoleLines().isEmpty());
        // Clearing the console leaves the connection alone.
        QVERIFY(rig.port()->isOpen());
    }

    void consoleKeepsTheLatestLines()
    {
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        rig.form()->checkBox_consoleViewTime->setChecked(false);
        rig.form()->pushButton_clearConsole->click();
        QByteArray lines;
        // The numbers 0 to 5002 make 5003 lines. With a cap of 5000 the first three go, so the
        // console runs from 3 to 5002.
        for (int i = 0; i < 5003; ++i)
            lines += QByteArray::number(i) + "\n";
        QVERIFY(rig.line.send(lines));
        QTRY_COMPARE_WITH_TIMEOUT(rig.consoleLines().value(4999), QStringLiteral("5002"), 10000);
        QCOMPARE(rig.consoleLines().size(), 5000);
        QCOMPARE(rig.consoleLines().first(), QStringLiteral("3"));
    }

    // A flood of lines sent as fast as the line goes: meanwhile the console never holds more
    // than a tenth over its cap, and it ends with the newest lines, exactly its cap, in order.
    void aFloodKeepsTheNewestLinesInOrder()
    {
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        QTextDocument* console = rig.form()->console->document();
        int mostLines = 0;
        // A timer of 0 ms fires whenever the event loop has nothing else pending, so it samples
        // the line count between the console's updates. The largest count seen is kept.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, console,
                         [&] { mostLines = qMax(mostLines, console->blockCount()); });
        watch.start(0);
        const NumberedLines sent = numberedLines(QStringLiteral("line"), 15000);
        QVERIFY(rig.line.feed(sent.bytes));
        // Looks at the last block alone, because building the list of all lines at each poll would
        // slow the flood down.
        QTRY_VERIFY_WITH_TIMEOUT(console->lastBlock().text().endsWith(QStringLiteral("> ") + sent.texts.last()),
                                 60000);
        // The console may still be over its cap when the last line appears, so the trimming is
        // awaited separately.
        QTRY_COMPARE_WITH_TIMEOUT(rig.consoleLines().size(), 5000, 5000);
        // The cap of 5000 plus a tenth is 5500.
        QVERIFY2(mostLines <= 5500, qPrintable(QString::number(mostLines)));
        // Of the 15000 lines sent, those from index 10000 on remain.
        QCOMPARE(timedTexts(rig.consoleLines()), sent.texts.mid(15000 - 5000));
        QVERIFY(allBlue(console));
        QCOMPARE(rig.port()->bytesAvailable(), 0);
    }

    // What the port took in while the window was too busy to look, as much as it reads ahead,
    // is shown once it looks again, over as many passes as that takes; then the port reads on.
    void aBacklogIsShownInFull()
    {
        UartRig rig;
        QVERIFY(rig.start());
        rig.showConsole();
        QVERIFY(rig.open());
        rig.form()->checkBox_consoleViewTime->setChecked(false);
        const NumberedLines sent = numberedLines(QStringLiteral("backlog"), 20000);
        // Needed for the wait below: with less data than the read buffer holds, the port would
        // never fill it.
        QVERIFY(sent.bytes.size() > rig.port()->readBufferSize());
        // The port goes on filling its buffer but the window is not told, just as if it were busy
        // elsewhere.
        rig.port()->blockSignals(true);
        QVERIFY(rig.line.feed(sent.bytes));
        // The buffer is full now, and the rest of the data has to wait outside the port until the
        // window makes room.
        QTRY_COMPARE_WITH_TIMEOUT(rig.port()->bytesAvailable(), rig.port()->readBufferSize(), 20000);
        rig.port()->blockSignals(false);
        // The notification that the blocked signals kept back.
        emit rig.port()->readyRead();
        // The newest line at the last index means the whole backlog has passed through, and also
        // the data that did not fit into the buffer at first.
        QTRY_COMPARE_WITH_TIMEOUT(rig.consoleLines().value(4999), sent.texts.last(), 60000);
        QCOMPARE(rig.consoleLines(), sent.texts.mid(20000 - 5000));
    }

    void autoscroll_data()
    {
        QTest::addColumn<bool>("autoscroll");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void autoscroll()
    {
        QFETCH(bool, autoscroll);
        UartRig rig;
        QVERIFY(rig.start());
        // The tab has to be in front and the window shown, so that the console is laid out and its
        // scroll bar has a real range.
        rig.form()->tabWidget->setCurrentWidget(rig.form()->tab_console);
        rig.window->show();
        QVERIFY(rig.open());
        QByteArray many;
        for (int i = 0; i < 100; ++i)
            many += "line " + QByteArray::number(i) + "\n";
        QVERIFY(rig.line.send(many));
        QTRY_COMPARE_WITH_TIMEOUT(rig.consoleLines().size(), 100, 5000);
        QTextEdit* console = rig.form()->console;
        // Asks where the end of the text lies relative to the visible area. The cursor is a
        // separate one, so the console's own cursor and scroll position stay as they are.
        auto endInView = [console] {
            QTextCursor end(console->document());
            end.movePosition(QTextCursor::End);
            return console->viewport()->rect().intersects(console->cursorRect(end));
        };
        QScrollBar* bar = console->verticalScrollBar();
        // Both cases need more text than fits, otherwise the end would be in view whatever the
        // setting.
        QVERIFY(bar->maximum() > 0);
        QVERIFY(endInView());

        rig.form()->checkBox_consoleAutoscroll->setChecked(autoscroll);
        // Scrolled to the top, the console can show the end again if the new line scrolls it
        // there.
        bar->setValue(0);
        QVERIFY(rig.line.send("one more\n"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.consoleLines().size(), 101, 5000);
        QCOMPARE(endInView(), autoscroll);
        // Switched off, the position must not move at all, not even by part of a line.
        if (!autoscroll)
            QCOMPARE(bar->value(), 0);
    }

    void typedCommandIsSentWithItsTerminator_data()
    {
        QTest::addColumn<QString>("command");
        // Index of the entry in the terminator box: 0 adds nothing, 1 CR, 2 LF, 3 CR LF and 4 LF
        // CR.
        QTest::addColumn<int>("eof");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no terminator") << "cmd 1" << 0 << QByteArray("cmd 1");
        QTest::newRow("CR") << "cmd" << 1 << QByteArray("cmd\r");
        QTest::newRow("LF") << "cmd" << 2 << QByteArray("cmd\n");
        QTest::newRow("CRLF") << "cmd" << 3 << QByteArray("cmd\r\n");
        QTest::newRow("LFCR") << "cmd" << 4 << QByteArray("cmd\n\r");
        QTest::newRow("Cyrillic as UTF-8") << "Тест" << 2 << QString::fromUtf8("Тест\n").toUtf8();
        // An empty command still sends its terminator. Without one, as in the next row, nothing
        // goes out.
        QTest::newRow("empty with LF") << "" << 2 << QByteArray("\n");
        QTest::newRow("empty without terminator") << "" << 0 << QByteArray();
    }
    void typedCommandIsSentWithItsTerminator()
    {
        QFETCH(QString, command);
        QFETCH(int, eof);
        QFETCH(QByteArray, bytes);
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        rig.form()->lineEdit_commandUart->setText(command);
        rig.form()->comboBox_EOF->setCurrentIndex(eof);
        rig.form()->pushButton_sendUart->click();
        // The command stays in the input field, so it can be sent again.
        QCOMPARE(rig.form()->lineEdit_commandUart->text(), command);
        QCOMPARE(rig.sentBeforeMarker(), bytes);
        // What is sent is not echoed in the console.
        QVERIFY(rig.consoleLines().isEmpty());
    }

    void keysThatSend_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QByteArray>("bytes");
        // No terminator is chosen in this test, so the line feed comes from the entry selected at
        // start.
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << QByteArray("go\n");
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << QByteArray("go\n");
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << QByteArray("go\n");
        // A key held down sends again with each repeat.
        QTest::newRow("auto-repeated Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << QByteArray("go\n");
        QTest::newRow("F5 sends nothing") << int(Qt::Key_F5) << int(Qt::NoModifier) << false << QByteArray();
    }
    void keysThatSend()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QByteArray, bytes);
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        QLineEdit* input = rig.form()->lineEdit_commandUart;
        input->setText(QStringLiteral("go"));
        // The command line passes the key on to the window.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        // Delivered at once, so the command has been handed over by the time of the checks.
        QApplication::sendEvent(input, &press);
        QCOMPARE(input->text(), QStringLiteral("go"));
        QCOMPARE(rig.sentBeforeMarker(), bytes);
    }

    // A command sent while the port is closed is dropped without a message in the status bar or a
    // box, and the text stays in the field.
    void sendingWhileClosedChangesNothing()
    {
        UartRig rig;
        QVERIFY(rig.start());
        rig.form()->lineEdit_commandUart->setText(QStringLiteral("lost"));
        rig.form()->pushButton_sendUart->click();
        QCOMPARE(rig.form()->lineEdit_commandUart->text(), QStringLiteral("lost"));
        QVERIFY(rig.consoleLines().isEmpty());
        QCOMPARE(rig.statusMessage(), QString());
        QVERIFY(rig.answerer.messages().isEmpty());
        // Nothing was kept back for a later open either.
        QVERIFY(rig.open());
        QCOMPARE(rig.sentBeforeMarker(), QByteArray());
    }

    void connectButtonOpensAndClosesThePort()
    {
        UartRig rig;
        QVERIFY(rig.start());
        // The settings have to be in place before the port is opened. They are compared with the
        // port's own values afterwards.
        rig.access().setLineSettings(9600, QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::TwoStop);
        QVERIFY(rig.open());
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Отключиться"));
        QSerialPort* port = rig.port();
        QCOMPARE(port->portName(), rig.line.portName());
        QCOMPARE(port->baudRate(QSerialPort::Input), 9600);
        QCOMPARE(port->baudRate(QSerialPort::Output), 9600);
        QCOMPARE(port->dataBits(), QSerialPort::Data7);
        QCOMPARE(port->parity(), QSerialPort::EvenParity);
        QCOMPARE(port->stopBits(), QSerialPort::TwoStop);
        QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
        // Raw mode opens the serial port directly and leaves the Modbus client unconnected.
        QVERIFY(rig.access().modbusDevice()->state() != QModbusDevice::ConnectedState);

        rig.clickConnect();
        QVERIFY(!port->isOpen());
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Подключиться"));

        // The toggle itself: open again, then closing an open port is silent and gives false.
        QVERIFY(rig.access().uartToggleConnect());
        QVERIFY(!rig.access().uartToggleConnect());
        QVERIFY(!port->isOpen());
        QVERIFY(rig.answerer.messages().isEmpty());

        // Reopened, the port still carries lines.
        QVERIFY(rig.open());
        QVERIFY(rig.line.send("back\n"));
        QTRY_COMPARE_WITH_TIMEOUT(timedTexts(rig.consoleLines()), QStringList{"back"}, 5000);
    }

    void openFailureWarns_data()
    {
        QTest::addColumn<QString>("listedPort");
        QTest::newRow("no port listed, empty name") << QString();
        QTest::newRow("listed port that does not exist") << QStringLiteral("ttyRZ40missing");
    }
    void openFailureWarns()
    {
        QFETCH(QString, listedPort);
        QList<SerialPortEntry> ports;
        if (!listedPort.isEmpty())
            ports << SerialPortEntry{listedPort, QStringLiteral("Gone")};
        // The lister replaces the system's port list, so the outcome does not depend on the ports
        // of the machine. The lambda holds its own copy of the list.
        Platform::setSerialPortLister([ports] { return ports; });
        // Created before the window, so it is there to answer any box, and destroyed after it.
        ModalAnswerer answerer;
        MainWindow window;
        MainWindowTestAccess access(window);
        access.setProtocol(MainWindow::UartRaw);
        access.form()->pushButtonOpenPort->click();
        QCOMPARE(answerer.messages().size(), 1);
        QCOMPARE(answerer.messages().first().title, QStringLiteral("Ошибка"));
        QCOMPARE(answerer.messages().first().text, QStringLiteral("Выбранный порт недоступен"));
        QCOMPARE(access.form()->pushButtonOpenPort->text(), QStringLiteral("Подключиться"));
        QVERIFY(!access.serialPort()->isOpen());
        // With no port listed the name is empty, and trying to open it gives the same warning as a
        // port that does not exist.
        QCOMPARE(access.portName(), listedPort);

        // The next try opens again, and fails again.
        QVERIFY(!access.uartToggleConnect());
        QCOMPARE(answerer.messages().size(), 2);
        // The lister is shared by the whole program, so it is taken off again for the tests that
        // follow.
        Platform::setSerialPortLister({});
    }

    void aVanishedLineClosesThePortOnce()
    {
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        // Attached after the opening, so it counts the errors of the vanished line alone.
        QSignalSpy errors(rig.port(), &QSerialPort::errorOccurred);
        QStringList shown;
        // The signal also comes with an empty text when a message is cleared, which is not counted
        // as a message shown.
        QObject::connect(rig.window->statusBar(), &QStatusBar::messageChanged, rig.window.get(),
                         [&shown](const QString& text) {
                             if (!text.isEmpty())
                                 shown << text;
                         });

        rig.line.closeLine();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.port()->isOpen(), 3000);
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Подключиться"));
        QVERIFY(!errors.isEmpty());
        // Closed, the port raises nothing more, and its error was shown once.
        const int settled = errors.size();
        // Gives a port that was still being polled time to raise further errors. The count has to
        // stand still.
        QTest::qWait(300);
        QCOMPARE(errors.size(), settled);
        // The error is told in the status bar, once, and not in a box the user would have to
        // close.
        QCOMPARE(shown.size(), 1);
        QVERIFY(rig.answerer.messages().isEmpty());
    }

private:
    QString fifoPath() const { return scratch.filePath(QStringLiteral("fifo")); }

    // Removed with its contents, the FIFO included, when the test object is destroyed.
    QTemporaryDir scratch;
};

// The window and its widgets need a full QApplication, which this macro creates.
QTEST_MAIN(UartConsoleTest)
#include "tst_uartconsole.moc"
