/*
 * Drives the configuration write of the main window against a simulated Modbus device and compares
 * the requests it received with the row colours, the log and the status bar. A LinkRig joins
 * device, window and message box answerer; a test connects, types and ticks rows, clears the
 * recorded requests and clicks the write button. For each ticked row the run writes register 0
 * first and then the row's own register. The click returns when the run is over, but events are
 * handled meanwhile, so single-shot timers can step into a run.
 */
#include "linkrig.h"
#include "testenv.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStatusBar>
#include <QModbusClient>
#include <QtTest>

using Request = SimulatedDevice::Request;

namespace {

// Modbus function codes, as the device records them with each request.
constexpr int ReadHolding = 3;
constexpr int WriteMultiple = 16;

// Gives the colour of a row's check cell. A missing cell gives an invalid colour, which equals
// none of the expected ones, and a cell that was never painted gives black, the colour of a
// default brush, not transparent.
QColor mark(QTableWidget* table, int row)
{
    QTableWidgetItem* check = table->item(row, 3);
    return check ? check->background().color() : QColor();
}

// Collects, in order of arrival, the first value of each write that starts at the given register.
// A write without values would count as 0.
QList<quint16> writtenValues(const QList<Request>& writes, int address)
{
    QList<quint16> values;
    for (const Request& write : writes) {
        if (write.address == address)
            values << write.values.value(0);
    }
    return values;
}

// A table whose configuration reaches past the simulated device's registers.
QByteArray tableReachingPastTheDevice(int lastCfg)
{
    // With lastCfg 250 the configuration is registers 0 to 250, and register 251 is the first one
    // after it.
    QByteArray text;
    for (int address = 0; address < lastCfg; ++address)
        text += QByteArray::number(address) + "=Регистр " + QByteArray::number(address) + '\n';
    text += QByteArray::number(lastCfg) + "=Служебный регистр\n";
    text += QByteArray::number(lastCfg + 1) + "=Код ошибки\n";
    return text;
}

} // namespace

// Row 0 of tableCfg holds the captions, so row n stands for register n - 1. Column 2 has the
// value, column 3 the tick and the result: green for written, blue for a row whose register 0
// write failed, red for a refused value or a failed write of the row's own register.
class WriteProcedureTest : public QObject
{
    Q_OBJECT

    // Connected, with the configuration read in.
    bool connectRig(LinkRig& rig, const QStringList& simArgs = {})
    {
        if (!rig.start(simArgs))
            return false;
        rig.clickConnect();
        if (!rig.connected())
            return false;
        // The request count tells only that reads reached the device; the text in row 2, the
        // firmware version, shows that an answer was put into the cells as well. After 5 s the
        // wait gives up and returns false.
        if (!simArgs.contains(QStringLiteral("--silent")) && !simArgs.contains(QStringLiteral("--write-exception")))
            return QTest::qWaitFor([&rig] { return rig.requests(ReadHolding, 0).size() >= 2 && rig.cfgValue(2) != QString(); }, 5000);
        // These devices get a fixed pause instead, longer than the 500 ms time-out, so that a read
        // left unanswered can end.
        QTest::qWait(600);
        return true;
    }

    // Register 0 is written before every row; where the device's value has not been read in,
    // a value for it is typed.
    static void typeRegisterZero(LinkRig& rig, const QString& value = QStringLiteral("0"))
    {
        rig.form()->tableCfg->item(1, 2)->setText(value);
    }

    // Sends nothing by itself. Setting the check state from code does not emit itemClicked either,
    // so the handler that clears marks stays out of it.
    static void tick(LinkRig& rig, int row, const QString& value)
    {
        rig.form()->tableCfg->item(row, 2)->setText(value);
        rig.form()->tableCfg->item(row, 3)->setCheckState(Qt::Checked);
    }

private slots:
    void init()
    {
        // The reset comes first, since it leaves the directory without tables.
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
    }

    void writesEachTickedRowAfterRegisterZero()
    {
        // Outlives the window, whose closing may still show a message.
        QStringList shown;
        LinkRig rig;
        QVERIFY(connectRig(rig));
        // A value of its own makes the register 0 writes easy to tell from the rows' writes.
        typeRegisterZero(rig, QStringLiteral("7"));
        tick(rig, 3, QStringLiteral("11"));
        tick(rig, 5, QStringLiteral("12"));
        // Connected after the link is up, so that the messages of the connect are not collected.
        // The window as context ends the connection with it.
        QObject::connect(rig.window->statusBar(), &QStatusBar::messageChanged, rig.window.get(),
                         [&shown](const QString& text) { shown << text; });
        rig.device.clearRequests();

        rig.form()->pushButtonCfgWrite->click();
        // No waiting is needed here: the click has already carried the run to its end.
        QVERIFY(!rig.access().writeInProgress());
        const QList<Request> writes = rig.requests(WriteMultiple);
        // The fields are device address, function code, first register, quantity and values. Rows
        // 3 and 5 are registers 2 and 4, and each has its own write of register 0 before it.
        QCOMPARE(writes, (QList<Request>{{1, WriteMultiple, 0, 1, {7}}, {1, WriteMultiple, 2, 1, {11}},
                                         {1, WriteMultiple, 0, 1, {7}}, {1, WriteMultiple, 4, 1, {12}}}));
        QCOMPARE(mark(rig.form()->tableCfg, 3), QColor(Qt::green));
        QCOMPARE(mark(rig.form()->tableCfg, 5), QColor(Qt::green));
        // The unticked row has been set to transparent explicitly; an untouched cell would give
        // black.
        QCOMPARE(mark(rig.form()->tableCfg, 4), QColor(Qt::transparent));
        QVERIFY(shown.contains(QStringLiteral("Успешно!")));
        QCOMPARE(rig.statusMessage(), QStringLiteral("Успешно!"));
        // A run without failures must not read the configuration again, so a short while passes to
        // let such a read show up.
        QTest::qWait(300);
        QVERIFY(rig.requests(ReadHolding, 0).isEmpty());
        QVERIFY(TestEnv::logTexts().isEmpty());
    }

    void nothingTickedSendsNothing()
    {
        LinkRig rig;
        QVERIFY(connectRig(rig));
        // A period of 100 ms lets two polls arrive well within the time allowed below.
        rig.form()->spinBoxStatusTime->setValue(100);
        rig.device.clearRequests();
        rig.form()->pushButtonCfgWrite->click();
        // An empty run reports neither success nor an error.
        QCOMPARE(rig.statusMessage(), QString());
        QVERIFY(rig.requests(WriteMultiple).isEmpty());
        // Polling goes on with the spin box's period.
        QTRY_VERIFY_WITH_TIMEOUT(rig.requests(ReadHolding, rig.access().ranges().stateStart).size() >= 2, 3000);
        QVERIFY(rig.requests(ReadHolding, 0).isEmpty());
    }

    void valueTextsBecomeRegisterValues_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("written");
        // Negative numbers go out in two's complement, so -1 and 65535 give the same register
        // value.
        QTest::newRow("-1") << 4 << "-1" << 0xFFFF;
        QTest::newRow("65535") << 4 << "65535" << 0xFFFF;
        QTest::newRow("-32768 with blanks") << 4 << " -32768 " << 0x8000;
        // Row 2 is divided by ten and cut towards zero: 157 gives 15, -157 gives -15, which is
        // 0xFFF1, and 9 gives 0.
        QTest::newRow("version 157 in tenths") << 2 << "157" << 15;
        QTest::newRow("version -157 in tenths") << 2 << "-157" << 0xFFF1;
        QTest::newRow("version 9 in tenths") << 2 << "9" << 0;
    }
    void valueTextsBecomeRegisterValues()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(int, written);
        LinkRig rig;
        QVERIFY(connectRig(rig));
        tick(rig, row, text);
        rig.device.clearRequests();
        rig.form()->pushButtonCfgWrite->click();
        // Comparing the whole list also proves that the register was written just once.
        QCOMPARE(writtenValues(rig.requests(WriteMultiple), row - 1), QList<quint16>{quint16(written)});
        QCOMPARE(mark(rig.form()->tableCfg, row), QColor(Qt::green));
    }

    void measurementModeOutOfRangeStopsTheRun_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("accepted");
        // The values just outside the range 0 to 3, then its two ends.
        QTest::newRow("4") << "4" << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("3") << "3" << true;
        QTest::newRow("0") << "0" << true;
    }
    void measurementModeOutOfRangeStopsTheRun()
    {
        QFETCH(QString, mode);
        QFETCH(bool, accepted);
        LinkRig rig;
        QVERIFY(connectRig(rig));
        rig.form()->spinBoxStatusTime->setValue(100);
        // Row 10 holds the mode. The rows ticked before and after it show what a stopped run has
        // already done and what it leaves out.
        tick(rig, 3, QStringLiteral("1"));
        tick(rig, 10, mode);
        tick(rig, 11, QStringLiteral("5"));
        rig.device.clearRequests();
        rig.form()->pushButtonCfgWrite->click();

        const QList<quint16> registers = [&] {
            QList<quint16> written;
            for (const Request& write : rig.requests(WriteMultiple))
                written << quint16(write.address);
            return written;
        }();
        if (accepted) {
            QVERIFY(rig.answerer.messages().isEmpty());
            // Three rows, each led by register 0: registers 2, 9 and 10.
            QCOMPARE(registers, (QList<quint16>{0, 2, 0, 9, 0, 10}));
            QCOMPARE(mark(rig.form()->tableCfg, 10), QColor(Qt::green));
            return;
        }
        QCOMPARE(rig.answerer.titles(), QStringList{QStringLiteral("Внимание")});
        QCOMPARE(rig.answerer.messages().first().text,
                 QStringLiteral("Режим измерения принимает значения от 0 до 3 включительно, где: \n\n"
                                "0 - измерение по модулю осей\n1 - измерение по оси X\n"
                                "2 - измерение по оси Y\n3 - измерение по оси Z\n"));
        // The mode is checked before register 0 is written for its row, so only the pair of row 3
        // went out.
        QCOMPARE(registers, (QList<quint16>{0, 2}));
        QCOMPARE(mark(rig.form()->tableCfg, 3), QColor(Qt::green));
        QCOMPARE(mark(rig.form()->tableCfg, 10), QColor(Qt::red));
        // Row 11 is still ticked, but the run never got to it.
        QCOMPARE(mark(rig.form()->tableCfg, 11), QColor(Qt::transparent));
        QVERIFY(!rig.access().writeInProgress());
        // Stopping early must still end the run properly: state polling goes on, and the
        // configuration is not read again.
        QTRY_VERIFY_WITH_TIMEOUT(rig.requests(ReadHolding, rig.access().ranges().stateStart).size() >= 2, 3000);
        QVERIFY(rig.requests(ReadHolding, 0).isEmpty());
    }

    // A text that no register can hold is never written: its row turns red and says why, the
    // rows around it are written, and the configuration is read again after the run. The
    // measurement mode's own test reads a text that is no number as 0, and lets it pass.
    void aValueNoRegisterHoldsIsNotWritten_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << 12 << "abc";
        // The accepted range joins signed and unsigned 16-bit numbers, -32768 to 65535; this row
        // and the next lie beyond its ends.
        QTest::newRow("above 65535") << 12 << "70000";
        QTest::newRow("below -32768") << 12 << "-40000";
        QTest::newRow("fraction") << 12 << "1.5";
        QTest::newRow("empty") << 12 << "";
        QTest::newRow("measurement mode, letters") << 10 << "abc";
    }
    void aValueNoRegisterHoldsIsNotWritten()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        LinkRig rig;
        QVERIFY(connectRig(rig));
        typeRegisterZero(rig, QStringLiteral("7"));
        tick(rig, 4, QStringLiteral("3"));
        tick(rig, row, text);
        tick(rig, 13, QStringLiteral("9"));
        rig.device.clearRequests();
        // Done after the connect, so that the log compared below holds only what came later.
        TestEnv::resetAppDir();
        rig.form()->pushButtonCfgWrite->click();

        // Three rows are ticked but only two pairs are sent: the refused row does not even cost a
        // write of register 0.
        QCOMPARE(rig.requests(WriteMultiple), (QList<Request>{{1, WriteMultiple, 0, 1, {7}}, {1, WriteMultiple, 3, 1, {3}},
                                                              {1, WriteMultiple, 0, 1, {7}}, {1, WriteMultiple, 12, 1, {9}}}));
        QCOMPARE(mark(rig.form()->tableCfg, 4), QColor(Qt::green));
        QCOMPARE(mark(rig.form()->tableCfg, row), QColor(Qt::red));
        QCOMPARE(mark(rig.form()->tableCfg, 13), QColor(Qt::green));
        // The message names the register, not the row: row 12 is register 11.
        const QString message =
            QStringLiteral("Ошибка записи 5: регистр %1, значение \"%2\" не является числом от -32768 до 65535").arg(row - 1).arg(text);
        QCOMPARE(TestEnv::logTexts(), QStringList{message});
        QVERIFY(rig.answerer.messages().isEmpty());
        // Unlike a clean run, a run with a refused row is followed by one new configuration read.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size(), 1, 3000);
    }

    // Register 0 is written before every row: when it cannot be, no row is.
    void aRegisterZeroNoRegisterHoldsWritesNoRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
    }
    void aRegisterZeroNoRegisterHoldsWritesNoRow()
    {
        QFETCH(QString, text);
        LinkRig rig;
        QVERIFY(connectRig(rig));
        typeRegisterZero(rig, text);
        tick(rig, 4, QStringLiteral("3"));
        tick(rig, 10, QStringLiteral("5"));
        rig.device.clearRequests();
        TestEnv::resetAppDir();
        // Keeps each message shown, since the status bar itself holds just the latest one.
        QSignalSpy shown(rig.window->statusBar(), &QStatusBar::messageChanged);
        rig.form()->pushButtonCfgWrite->click();

        QVERIFY(rig.requests(WriteMultiple).isEmpty());
        // Red and not blue: the text of register 0 is refused before a write of it is tried.
        QCOMPARE(mark(rig.form()->tableCfg, 4), QColor(Qt::red));
        QCOMPARE(mark(rig.form()->tableCfg, 10), QColor(Qt::red));
        const QString message =
            QStringLiteral("Ошибка записи 5: регистр 0, значение \"%1\" не является числом от -32768 до 65535").arg(text);
        // Two rows are ticked, yet the refusal is logged once.
        QCOMPARE(TestEnv::logTexts(), QStringList{message});
        QStringList texts;
        for (const QList<QVariant>& signal : qAsConst(shown))
            texts << signal.value(0).toString();
        QVERIFY(texts.contains(message));
        QVERIFY(rig.answerer.messages().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size(), 1, 3000);
    }

    void failedRegisterZeroWriteMarksTheRowBlue_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("textEnd");
        // The device can refuse the write with an exception or not answer at all; each way has its
        // own error number and text.
        QTest::newRow("exception 2") << QStringList{QStringLiteral("--write-exception"), QStringLiteral("2")}
                                     << QStringLiteral(" (Modbus exception: 0x2)");
        QTest::newRow("time-out") << QStringList{QStringLiteral("--silent")}
                                  << QStringLiteral("Request timeout. (Modbus exception: 0xff)");
    }
    void failedRegisterZeroWriteMarksTheRowBlue()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, textEnd);
        LinkRig rig;
        QVERIFY(connectRig(rig, simArgs));
        typeRegisterZero(rig);
        tick(rig, 3, QStringLiteral("1"));
        tick(rig, 5, QStringLiteral("1"));
        // Longer than the 500 ms time-out, so that a request still open can end before the list is
        // cleared.
        QTest::qWait(600);
        rig.device.clearRequests();
        TestEnv::resetAppDir();
        // The reset removes the tables along with the log, so they are put back.
        TestEnv::installAllTables();
        rig.form()->pushButtonCfgWrite->click();

        // Each row costs one failed register-0 write; the row's own register is never written.
        const QList<Request> writes = rig.requests(WriteMultiple);
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes.at(0).address, 0);
        QCOMPARE(writes.at(1).address, 0);
        QCOMPARE(mark(rig.form()->tableCfg, 3), QColor(Qt::blue));
        QCOMPARE(mark(rig.form()->tableCfg, 5), QColor(Qt::blue));
        // Number 2 goes with the time-out, number 1 with an exception sent by the device.
        const QString prefix = simArgs.contains(QStringLiteral("--silent")) ? QStringLiteral("Ошибка записи 2: ")
                                                                          : QStringLiteral("Ошибка записи 1: ");
        const QStringList logged = TestEnv::logTexts();
        QCOMPARE(logged.size(), 2);
        QVERIFY2(logged.first().startsWith(prefix) && logged.first().endsWith(textEnd), qPrintable(logged.first()));
        // The configuration is read again after a failed run.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size(), 1, 3000);
    }

    void failedRowWriteMarksTheRowRed()
    {
        // Has to be in place before the rig starts, because the window reads its tables when it is
        // constructed.
        TestEnv::writeTable(QStringLiteral("table_ru_15.rgt"), tableReachingPastTheDevice(250));
        LinkRig rig;
        QVERIFY(rig.start());
        rig.clickConnect();
        // Row 251 is register 250, the last of the configuration; with the caption row the table
        // has 252 rows.
        const int row = 251;
        QCOMPARE(rig.form()->tableCfg->rowCount(), row + 1);
        typeRegisterZero(rig);
        tick(rig, row, QStringLiteral("5"));
        QTest::qWait(600);
        rig.device.clearRequests();
        TestEnv::resetAppDir();
        rig.form()->pushButtonCfgWrite->click();
        // The register 0 write goes through here and the row's own write is refused, which is why
        // the mark is red and not blue.
        QCOMPARE(writtenValues(rig.requests(WriteMultiple), 0).size(), 1);
        QCOMPARE(writtenValues(rig.requests(WriteMultiple), row - 1), QList<quint16>{5});
        QCOMPARE(mark(rig.form()->tableCfg, row), QColor(Qt::red));
        QVERIFY(TestEnv::logTexts().value(0).startsWith(QStringLiteral("Ошибка записи 1: ")));
        QVERIFY(TestEnv::logTexts().value(0).endsWith(QStringLiteral("(Modbus exception: 0x2)")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size(), 1, 3000);
    }

    void closingTheLinkDuringARunEndsIt()
    {
        LinkRig rig;
        // With answers held back by 300 ms, the click at 100 ms below comes while the first write
        // is still waiting.
        QVERIFY(connectRig(rig, {QStringLiteral("--delay"), QStringLiteral("300")}));
        for (int row : {3, 4, 5})
            tick(rig, row, QStringLiteral("1"));
        TestEnv::resetAppDir();
        // The connect button closes an open link. The timer fires inside the write click, as the
        // run handles events while it waits.
        QTimer::singleShot(100, rig.window.get(), [&rig] { rig.clickConnect(); });
        rig.form()->pushButtonCfgWrite->click();

        QVERIFY(!rig.connected());
        QVERIFY(!rig.access().writeInProgress());
        // Rows 4 and 5 are marked as well, although the link was closed before their turn.
        for (int row : {3, 4, 5})
            QCOMPARE(mark(rig.form()->tableCfg, row), QColor(Qt::blue));
        const QStringList logged = TestEnv::logTexts();
        // One line for each ticked row: the first is the write that was waiting when the link
        // closed, and the next has a different error number, as the link was already down.
        QCOMPARE(logged.size(), 3);
        QVERIFY2(logged.at(0).startsWith(QStringLiteral("Ошибка записи 3: ")) && logged.at(0).endsWith(QStringLiteral("(code: 0x7)")),
                 qPrintable(logged.at(0)));
        QVERIFY(logged.at(1).startsWith(QStringLiteral("Ошибка записи 4: ")));
    }

    void aVanishedLineEndsTheRun()
    {
        LinkRig rig;
        QVERIFY(connectRig(rig, {QStringLiteral("--delay"), QStringLiteral("300")}));
        for (int row : {3, 4, 5})
            tick(rig, row, QStringLiteral("1"));
        // Here the far end goes away and nobody presses the connect button, so the window has to
        // notice the loss itself.
        QTimer::singleShot(100, rig.window.get(), [&rig] { rig.device.closeLine(); });
        rig.form()->pushButtonCfgWrite->click();

        QVERIFY(!rig.access().writeInProgress());
        // The run is over when the click returns, but the link may be reported as closed a little
        // later.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.connected(), 3000);
        for (int row : {3, 4, 5})
            QCOMPARE(mark(rig.form()->tableCfg, row), QColor(Qt::blue));
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Подключиться"));
    }

    void aSecondClickDuringARunDoesNothing()
    {
        LinkRig rig;
        QVERIFY(connectRig(rig, {QStringLiteral("--delay"), QStringLiteral("200")}));
        tick(rig, 3, QStringLiteral("1"));
        rig.device.clearRequests();
        // At 50 ms the first write still waits for its answer, which takes 200 ms.
        QTimer::singleShot(50, rig.window.get(), [&rig] { rig.form()->pushButtonCfgWrite->click(); });
        rig.form()->pushButtonCfgWrite->click();
        // Gives a second run that was merely put off the time to show up.
        QTest::qWait(500);
        // One run makes two writes, register 0 and register 2; a second one would make it four.
        QCOMPARE(rig.requests(WriteMultiple).size(), 2);
        QCOMPARE(mark(rig.form()->tableCfg, 3), QColor(Qt::green));
    }

    // The configuration read of the connect is still out when the run begins; its reply, and
    // the firmware version in it, must not put the device's old value under the typed one.
    void aReplyArrivingDuringARunLeavesTheTypedValues_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("cfgCount");
        // The window starts with the tables of version 15, which have 14 configuration registers;
        // those of version 12 have 13.
        QTest::newRow("same firmware") << 15 << 14;
        QTest::newRow("other firmware") << 12 << 13;
    }
    void aReplyArrivingDuringARunLeavesTheTypedValues()
    {
        QFETCH(int, version);
        QFETCH(int, cfgCount);
        LinkRig rig;
        // connectRig() is not used, because it would wait for the very reply that has to be
        // outstanding when the run begins.
        QVERIFY(rig.start({QStringLiteral("--version"), QString::number(version), QStringLiteral("--delay"),
                           QStringLiteral("300")}));
        rig.clickConnect();
        // Nothing has been read in yet, so without a typed value register 0 would be empty and no
        // row would be written.
        typeRegisterZero(rig);
        tick(rig, 3, QStringLiteral("4"));
        rig.form()->pushButtonCfgWrite->click();

        QCOMPARE(writtenValues(rig.requests(WriteMultiple), 2), QList<quint16>{4});
        // The version in the reply is taken over even though its values are kept out of the cells.
        QCOMPARE(rig.access().deviceVersion(), version);
        // The tables were reloaded for the version after the run: new cells, without its mark.
        QCOMPARE(rig.form()->tableCfg->rowCount(), 1 + cfgCount);
        // The brush style is compared because a cell never painted has no brush, while a marked
        // one has a solid brush.
        QCOMPARE(rig.form()->tableCfg->item(3, 3)->background().style(), Qt::NoBrush);
        // The first read belongs to the connect, the second follows the run and asks for as many
        // registers as the reported firmware has.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size(), 2, 3000);
        QCOMPARE(rig.requests(ReadHolding, 0).at(1).quantity, cfgCount);
        QTRY_COMPARE_WITH_TIMEOUT(rig.cfgValue(2), QString::number(version), 3000);
        // Now the value comes from the device, which proves that the write arrived.
        QCOMPARE(rig.cfgValue(3), QStringLiteral("4"));
    }

    // Answers that come 250 ms after the 500 ms time-out, and writes given up at the 2 s bound
    // of the wait (a silent device at 20 baud, whose client times out later still): each such
    // write fails and says so, and no late answer passes for the answer to another write.
    void lateOrMissingAnswersNeverCountAsWritten_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("baud");
        QTest::newRow("answers after the time-out") << QStringList{QStringLiteral("--delay"), QStringLiteral("750")}
                                                    << 115200;
        QTest::newRow("no answer within the bound") << QStringList{QStringLiteral("--silent")} << 20;
    }
    void lateOrMissingAnswersNeverCountAsWritten()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(int, baud);
        // Outlives the window, whose closing may still show a message.
        QStringList shown;
        LinkRig rig;
        QVERIFY(rig.start(simArgs));
        // Set before the connect, so that the link is opened with this speed.
        rig.access().setLineSettings(baud);
        rig.clickConnect();
        QVERIFY(rig.connected());
        // Lets the read of the connect run into its 500 ms time-out at the normal speed.
        QTest::qWait(600);
        typeRegisterZero(rig);
        tick(rig, 3, QStringLiteral("1"));
        tick(rig, 5, QStringLiteral("1"));
        QObject::connect(rig.window->statusBar(), &QStatusBar::messageChanged, rig.window.get(),
                         [&shown](const QString& text) { shown << text; });
        TestEnv::resetAppDir();
        rig.device.clearRequests();
        rig.form()->pushButtonCfgWrite->click();

        QCOMPARE(mark(rig.form()->tableCfg, 3), QColor(Qt::blue));
        QCOMPARE(mark(rig.form()->tableCfg, 5), QColor(Qt::blue));
        QVERIFY(!shown.contains(QStringLiteral("Успешно!")));
        const QString timedOut = QStringLiteral("Ошибка записи 2: Request timeout. (Modbus exception: 0xff)");
        // Both cases must end with the same text, whether the client timed out or the wait gave up
        // first.
        QVERIFY(shown.contains(timedOut));
        // The client sends the re-read of the failed run once it is done with every write,
        // so by then each late answer or time-out of a given-up write has come, unreported.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.requests(ReadHolding, 0).isEmpty(), 20000);
        QTest::qWait(200);
        const QStringList written = TestEnv::logTexts().filter(QStringLiteral("Ошибка записи"));
        // Exactly one line for each row: a late answer must not add a line.
        QCOMPARE(written, (QStringList{timedOut, timedOut}));
    }

    // The tables have just switched to the reported firmware, and their re-read is still out
    // when the run begins, so that register 0 is still empty and no row is written. The
    // re-read's answer, which the run keeps out of the cells, is read again after the run, so
    // that the next run writes register 0 from what the device holds.
    void aReadOutAtTheStartOfARunIsReadAgainAfterIt()
    {
        LinkRig rig;
        QVERIFY(rig.device.start({QStringLiteral("--version"), QStringLiteral("12"), QStringLiteral("--delay"),
                                  QStringLiteral("300")}));
        // Only the device knows this 7, so finding it in the table later proves that it was read.
        // The preload has to come between starting the device and the connect, hence the steps are
        // done one by one here.
        QVERIFY(rig.device.preload(0, {7}));
        rig.device.presentAsOnlyPort();
        rig.window = std::make_unique<MainWindow>();
        rig.clickConnect();
        // A count of 13 tells that the tables of version 12 are in place. Their read is answered
        // 300 ms later, so the cell of register 0 is still empty just after.
        QTRY_COMPARE_WITH_TIMEOUT(rig.access().ranges().cfgCount, 13, 3000);
        QCOMPARE(rig.cfgValue(1), QString());
        tick(rig, 3, QStringLiteral("4"));
        rig.form()->pushButtonCfgWrite->click();
        QVERIFY(rig.requests(WriteMultiple).isEmpty());
        // An empty register 0 is refused like any other text that is no number.
        QCOMPARE(mark(rig.form()->tableCfg, 3), QColor(Qt::red));
        auto allFilled = [&rig] {
            // Starts at 1 to leave out the caption row.
            for (int row = 1; row < rig.form()->tableCfg->rowCount(); ++row) {
                if (rig.cfgValue(row).isEmpty())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allFilled(), 3000);
        QCOMPARE(rig.cfgValue(1), QStringLiteral("7"));
        QCOMPARE(rig.cfgValue(2), QStringLiteral("12"));

        rig.device.clearRequests();
        tick(rig, 4, QStringLiteral("5"));
        rig.form()->pushButtonCfgWrite->click();
        // Two writes of register 0 for one newly ticked row: row 3 has kept its tick from the
        // refused run and is written now together with row 4.
        QCOMPARE(writtenValues(rig.requests(WriteMultiple), 0), (QList<quint16>{7, 7}));
    }

    // The device answers each request 1.1 s after it came, long after the 500 ms time-out, so
    // each answer comes while a later request could be waiting for its own. No write may
    // count on another's answer: each one ends on its own time-out, before its own answer.
    void aWriteNeverCountsOnAnotherWritesAnswer()
    {
        // More than two time-outs long: if writes followed each other every 500 ms, the answer to
        // the first, at 1100 ms, would fall into the wait of the third, from 1000 to 1500 ms.
        constexpr int DelayMs = 1100;
        constexpr int TimeoutMs = 500;
        // Each write's end as the status bar told it, with the time.
        QList<QPair<qint64, QString>> ends;
        LinkRig rig;
        QVERIFY(rig.start({QStringLiteral("--delay"), QString::number(DelayMs), QStringLiteral("--record-times")}));
        rig.clickConnect();
        // The connect's read has been answered, late, and the first poll is yet to come.
        QTest::qWait(DelayMs + 200);
        QVERIFY(rig.access().pollCount() == 0);
        typeRegisterZero(rig);
        for (int row : {3, 4, 5})
            tick(rig, row, QStringLiteral("1"));
        QObject::connect(rig.window->statusBar(), &QStatusBar::messageChanged, rig.window.get(), [&](const QString& text) {
            // Messages that do not end a write are left out, because the entries are matched with
            // the writes by position.
            if (!text.startsWith(QStringLiteral("Успешно!")) && !text.startsWith(QStringLiteral("Ошибка записи")))
                return;
            ends.append({SimulatedDevice::clockMs(), text});
            // So that the same text again is seen again.
            rig.window->statusBar()->clearMessage();
        });
        rig.device.clearRequests();
        rig.form()->pushButtonCfgWrite->click();
        // Later messages, such as those of the new configuration read, belong to no write of this
        // run and would upset the matching.
        QObject::disconnect(rig.window->statusBar(), nullptr, rig.window.get(), nullptr);

        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(WriteMultiple).size(), ends.size(), 5000);
        const QList<Request> writes = rig.requests(WriteMultiple);
        // At least one for each ticked row, since each begins with register 0.
        QVERIFY(writes.size() >= 3);
        const QString timedOut = QStringLiteral("Ошибка записи 2: Request timeout. (Modbus exception: 0xff)");
        for (int k = 0; k < writes.size(); ++k) {
            // An end well before 500 ms would mean that another write's answer was accepted, one
            // at 1100 ms or later that the write waited for its own. The 30 ms allow for the
            // client's clock starting before the request reaches the device.
            const qint64 after = ends.at(k).first - writes.at(k).receivedAtMs;
            QVERIFY2(ends.at(k).second == timedOut && after >= TimeoutMs - 30 && after < DelayMs,
                     qPrintable(QStringLiteral("write %1 of register %2: \"%3\" %4 ms after it came")
                                    .arg(k)
                                    .arg(writes.at(k).address)
                                    .arg(ends.at(k).second)
                                    .arg(after)));
        }
        for (int row : {3, 4, 5}) {
            const QColor colour = mark(rig.form()->tableCfg, row);
            QVERIFY(colour == QColor(Qt::blue) || colour == QColor(Qt::red));
        }
    }

    void aTypedZeroBroadcastsTheWrites()
    {
        LinkRig rig;
        QVERIFY(connectRig(rig));
        // Address 0 is the Modbus broadcast, which devices do not answer, so the row has to turn
        // green without a reply. The address is changed after the connect and still applies to the
        // run.
        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("0"));
        tick(rig, 4, QStringLiteral("3"));
        rig.device.clearRequests();
        rig.form()->pushButtonCfgWrite->click();
        const QList<Request> writes = rig.requests(WriteMultiple);
        QCOMPARE(writes.size(), 2);
        // The leading 0 is the broadcast address as it went over the line.
        QCOMPARE(writes.at(1), (Request{0, WriteMultiple, 3, 1, {3}}));
        QCOMPARE(mark(rig.form()->tableCfg, 4), QColor(Qt::green));
    }

    void anInvalidAddressWritesNothing()
    {
        LinkRig rig;
        QVERIFY(connectRig(rig));
        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("300"));
        tick(rig, 4, QStringLiteral("3"));
        rig.device.clearRequests();
        TestEnv::resetAppDir();
        rig.form()->pushButtonCfgWrite->click();
        // The address is refused before anything is sent, and polls must not go out with it
        // either.
        QTest::qWait(300);
        QVERIFY(rig.device.requests().isEmpty());
        // Blue, as the register 0 write of the row is what failed.
        QCOMPARE(mark(rig.form()->tableCfg, 4), QColor(Qt::blue));
        QCOMPARE(TestEnv::logTexts().value(0), QStringLiteral("Неверный адрес устройства: 300"));
    }

    void clickingACheckCellClearsItsMarkOnlyWhenUnticked()
    {
        LinkRig rig;
        QVERIFY(connectRig(rig));
        QTableWidget* table = rig.form()->tableCfg;
        tick(rig, 3, QStringLiteral("1"));
        tick(rig, 4, QStringLiteral("1"));
        rig.form()->pushButtonCfgWrite->click();
        QCOMPARE(mark(table, 3), QColor(Qt::green));

        table->item(3, 3)->setCheckState(Qt::Unchecked);
        // The signal is emitted by hand, since changing the check state from code does not count
        // as a click.
        emit table->itemClicked(table->item(3, 3));
        QCOMPARE(mark(table, 3), QColor(Qt::transparent));

        // Still ticked, another column, the caption row: marks stay.
        emit table->itemClicked(table->item(4, 3));
        emit table->itemClicked(table->item(4, 2));
        QCOMPARE(mark(table, 4), QColor(Qt::green));
        // Painted by the test itself, so that a handler that wrongly cleared the caption row would
        // be noticed.
        table->item(0, 3)->setBackground(Qt::red);
        emit table->itemClicked(table->item(0, 3));
        QCOMPARE(table->item(0, 3)->background().color(), QColor(Qt::red));
        // Ticked after the run: clicking it must not give it a colour before it has been written.
        table->item(6, 3)->setCheckState(Qt::Checked);
        emit table->itemClicked(table->item(6, 3));
        QCOMPARE(mark(table, 6), QColor(Qt::transparent));
    }
};

QTEST_MAIN(WriteProcedureTest)
#include "tst_writeprocedure.moc"
