/*
 * Drives a real MainWindow against a simulated Modbus device and checks what the window sends,
 * shows and logs. A LinkRig holds the device, the window and an answerer for message boxes; the
 * tests act through the form's widgets and then compare the device's record of requests with the
 * window's tables, counters, status bar and log. The device has to run and present its port before
 * the window is built, and the window has to exist before its fields are set and the connect
 * button is clicked. Replies arrive through the event loop, so results are mostly waited for with
 * a time limit.
 */
#include "linkrig.h"
#include "plots/graphdrawer.h"
#include "testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QModbusClient>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <limits>

using Request = SimulatedDevice::Request;

namespace {

// Modbus function code of the read request, by which the device's record is filtered; the writes
// are looked up with 16.
constexpr int ReadHolding = 3;
// Version 15 tables: registers 0..13 configure, 14 and 15 are 16-bit status, 16..39 the floats.
constexpr int Cfg15Count = 14;
// The status block starts right after the 14 configuration registers. Its 26 registers are 2
// status words and 12 floats of 2 registers each: 2 + 12 * 2 = 26.
constexpr int State15Start = 14;
constexpr int State15Count = 26;

int count(const QStringList& texts, const QString& text)
{
    return int(std::count(texts.begin(), texts.end(), text));
}

// What the window shows for a read that got no answer; 0x5 is QModbusDevice::TimeoutError.
const QString ReadTimeout = QStringLiteral("Ошибка чтения 2: Request timeout. (code: 0x5)");

// For messages whose middle part is not fixed by the test, so that comparing whole texts is not
// possible. The order of the log is kept, so first() and last() follow it.
QStringList logTextsStartingWith(const QString& prefix)
{
    QStringList found;
    for (const QString& text : TestEnv::logTexts()) {
        if (text.startsWith(prefix))
            found << text;
    }
    return found;
}

} // namespace

class ModbusLinkTest : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can record the argument of errorOccurred only if its type is registered;
    // aVanishedLineClosesTheLinkOnce relies on this.
    void initTestCase() { qRegisterMetaType<QModbusDevice::Error>(); }

    // QtTest runs this before every test function and every data row, so no log or table carries
    // over from one case to the next.
    void init()
    {
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
    }

    void connectReadsConfigurationAndSwitchesTables()
    {
        LinkRig rig;
        QVERIFY(rig.start({QStringLiteral("--version"), QStringLiteral("12")}));
        QCOMPARE(rig.form()->comboBoxPorts->currentText(), rig.device.portEntry());
        // The same button opens and closes the link, so a second clickConnect() in a test is a
        // disconnect.
        rig.clickConnect();
        QVERIFY(rig.connected());
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Отключиться"));
        QVERIFY(rig.form()->pushButtonCfgRead->isEnabled());
        QVERIFY(rig.form()->pushButtonCfgWrite->isEnabled());

        // The first read uses the start-up tables; the reported version 12 reloads them
        // (one configuration register fewer) and reads the configuration once more.
        QTRY_COMPARE_WITH_TIMEOUT(rig.cfgValue(2), QStringLiteral("12"), 5000);
        QCOMPARE(rig.access().deviceVersion(), 12);
        QCOMPARE(rig.access().ranges().cfgCount, 13);
        // Row 0 is the heading, so 13 registers make 14 rows and register n stands in row n + 1.
        // The version in register 1 is therefore read with cfgValue(2).
        QCOMPARE(rig.form()->tableCfg->rowCount(), 14);
        QCOMPARE(rig.form()->tableCfg->item(13, 1)->text(), QStringLiteral("Служебный регистр"));
        // Time for a third configuration read to turn up, if the second reply, which reports
        // version 12 again, were to start another reload.
        QTest::qWait(300);
        const auto cfgReads = rig.requests(ReadHolding, 0);
        QCOMPARE(cfgReads.size(), 2);
        QCOMPARE(cfgReads.at(0).quantity, Cfg15Count);
        QCOMPARE(cfgReads.at(1).quantity, 13);
        // Register 2 is shown unsigned; as a signed 16-bit number 40123 would read -25413.
        QCOMPARE(rig.cfgValue(3), QStringLiteral("40123"));
    }

    void missingTableForTheVersionKeepsTheOldTables()
    {
        LinkRig rig;
        QVERIFY(rig.start({QStringLiteral("--version"), QStringLiteral("16")}));
        rig.clickConnect();
        QVERIFY(rig.answerer.waitForMessages(1));
        QCOMPARE(rig.answerer.messages().first().text,
                 QStringLiteral("Файл Tables/table_ru_16.rgt не найден. Переустановите РЗ40-Сервис или добавьте таблицу."));
        // The reported version is kept although its table could not be loaded, while the ranges
        // stay those of the 14-register table.
        QCOMPARE(rig.access().deviceVersion(), 16);
        QCOMPARE(rig.access().ranges().cfgCount, Cfg15Count);
        // The re-read goes out with the old ranges and fills the old table; no second reload.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size(), 2, 5000);
        QCOMPARE(rig.requests(ReadHolding, 0).at(1).quantity, Cfg15Count);
        QTRY_COMPARE_WITH_TIMEOUT(rig.cfgValue(2), QStringLiteral("16"), 5000);
        QCOMPARE(rig.answerer.messages().size(), 1);
    }

    void pollingFillsTheStatusTable()
    {
        // The rig is put together by hand here, because the registers must hold their values
        // before the window can send its first read.
        LinkRig rig;
        QVERIFY(rig.device.start());
        QVERIFY(rig.device.preload(2, {65535, 65535}));
        QVERIFY(rig.device.preload(State15Start, {65535, 7}));
        // The floats begin after the two status words, at register 16, and each takes two
        // registers: 16 holds 0.0, 18 holds -0.0, 20 the NaN and 22 holds 1.5. They appear in
        // status rows 3 to 6.
        const int pair0 = State15Start + 2;
        QVERIFY(rig.device.preloadFloat(pair0, 0.0f));
        QVERIFY(rig.device.preloadFloat(pair0 + 2, -0.0f));
        QVERIFY(rig.device.preloadFloat(pair0 + 4, std::numeric_limits<float>::quiet_NaN()));
        QVERIFY(rig.device.preloadFloat(pair0 + 6, 1.5f));
        rig.device.presentAsOnlyPort();
        rig.window = std::make_unique<MainWindow>();
        rig.clickConnect();

        QTRY_COMPARE_WITH_TIMEOUT(rig.cfgValue(3), QStringLiteral("65535"), 5000);
        // Registers 2 and 3 both hold 0xFFFF, yet one is shown as 65535 and the other as -1: the
        // signedness belongs to the row, not to the value.
        QCOMPARE(rig.cfgValue(4), QStringLiteral("-1"));
        // The tick is counted before its reply has been applied, so the poll count alone would let
        // the checks run on empty cells.
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().pollCount() >= 1 && rig.statusValue(1) != QString(), 6000);
        QCOMPARE(rig.statusValue(1), QStringLiteral("-1"));
        QCOMPARE(rig.statusValue(2), QStringLiteral("7"));
        QCOMPARE(rig.statusValue(3), QStringLiteral("0.000"));
        QCOMPARE(rig.statusValue(4), QStringLiteral("0.000"));
        QCOMPARE(rig.statusValue(5), QStringLiteral("nan"));
        QCOMPARE(rig.statusValue(6), QStringLiteral("1.500"));
        // Row 14 is the last of the 12 floats. The test did not set its value, so just the format
        // with three decimals is checked.
        QVERIFY(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{3}$")).match(rig.statusValue(14)).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^Счетчик: \\d+/\\d+$"))
                    .match(rig.form()->label_counter_state->text()).hasMatch());

        // Exactly the zero and the negative zero are logged, once per applied poll.
        const int polls = rig.requests(ReadHolding, State15Start).size();
        // Two entries per poll, so three polls make six. The NaN and 1.5 add none.
        QCOMPARE(count(TestEnv::logTexts(), QStringLiteral("Empty data from sensor")), 2 * polls);
    }

    void plottingAppendsOnePointPerFloatAndPoll()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        rig.form()->checkBox_need_to_plot->setChecked(true);
        rig.form()->spinBoxStatusTime->setValue(100);
        rig.clickConnect();
        // Series 11 belongs to the last of the 12 floats.
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().drawer()->seriesAt(11).keys.size() >= 3, 8000);
        rig.form()->checkBox_need_to_plot->setChecked(false);
        // A reply still on its way when the box is cleared gets time to arrive, so the series no
        // longer change while they are compared.
        QTest::qWait(300);

        const PlotSeries& first = rig.access().drawer()->seriesAt(0);
        for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
            // All series must share the same keys, and a series without a value for one of them
            // would be out of step with the others.
            const PlotSeries& series = rig.access().drawer()->seriesAt(s);
            QCOMPARE(series.keys, first.keys);
            QCOMPARE(series.values.size(), series.keys.size());
        }
        for (int i = 1; i < first.keys.size(); ++i)
            QVERIFY(first.keys.at(i) > first.keys.at(i - 1));
        // The keys are bounded by the tick count: a point can't lie beyond the last tick.
        QVERIFY(first.keys.last() <= rig.access().pollCount());
    }

    void counterLabelShowsTheLastTick()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        QLabel* label = rig.form()->label_counter_state;
        // The label reads the poll count of the last tick and the replies applied by then.
        auto showsLastTick = [&] {
            // The poll count is put into the pattern at each call and must match exactly. The
            // number of replies is captured instead, since more of them may have arrived after the
            // label was written.
            const QRegularExpression text(QStringLiteral("^Счетчик: %1/(\\d+)$").arg(rig.access().pollCount()));
            const QRegularExpressionMatch match = text.match(label->text());
            return match.hasMatch() && match.captured(1).toInt() <= rig.access().replyCount();
        };
        // Ticks further apart than the label's refresh show at once.
        rig.form()->spinBoxStatusTime->setValue(200);
        rig.clickConnect();
        for (int tick = 0; tick < 3; ++tick) {
            const int polls = rig.access().pollCount();
            QTRY_VERIFY_WITH_TIMEOUT(rig.access().pollCount() > polls, 5000);
            // Checked without waiting: at 200 ms between ticks the label has to be right as soon
            // as the tick is counted.
            QVERIFY2(showsLastTick(), qPrintable(label->text()));
        }
        // Faster ticks show at the label's own pace, and it settles on the last of them.
        rig.form()->spinBoxStatusTime->setValue(1);
        const int replies = rig.access().replyCount();
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().replyCount() > replies + 30, 10000);
        // Disconnecting stops the ticks and so fixes the poll count. The label may still be behind
        // at this moment, which is why the next line waits.
        rig.clickConnect();
        QTRY_VERIFY_WITH_TIMEOUT(showsLastTick(), 5000);
    }

    void countersContinueOverAReconnect()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        rig.form()->spinBoxStatusTime->setValue(50);
        rig.clickConnect();
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().pollCount() >= 3, 6000);
        // Closes the link. The steps below check that the buttons follow and that the counters
        // stand still.
        rig.clickConnect();
        QVERIFY(!rig.connected());
        QVERIFY(!rig.form()->pushButtonCfgRead->isEnabled());
        QVERIFY(!rig.form()->pushButtonCfgWrite->isEnabled());
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Подключиться"));
        const int polls = rig.access().pollCount();
        const int replies = rig.access().replyCount();
        // Six periods of 50 ms; a timer left running would show up in the poll count.
        QTest::qWait(300);
        QCOMPARE(rig.access().pollCount(), polls);

        rig.clickConnect();
        QVERIFY(rig.connected());
        // Compared with the count from before the disconnect, so a counter that started again from
        // zero would first have to climb past the old value. More than two new replies also show
        // that polling itself has resumed.
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().replyCount() > replies + 2, 5000);
        QVERIFY(rig.access().pollCount() > polls);
    }

    void replyErrorsAreShownAndLogged_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("text");
        // The number in the message tells the kind of failure: 1 is an exception sent by the
        // device, with its code in hex, so 11 becomes 0xb; 2 is another error of the client, such
        // as a time-out; 3, in aShortReplyIsReportedAndNotApplied, is a reply of the wrong length.
        // %1 marks wording the test leaves open.
        QTest::newRow("silent device")
            << QStringList{QStringLiteral("--silent")} << QStringLiteral("Ошибка чтения 2: Request timeout. (code: 0x5)");
        QTest::newRow("exception 2")
            << QStringList{QStringLiteral("--exception"), QStringLiteral("2")}
            << QStringLiteral("Ошибка чтения 1: %1 (Modbus exception: 0x2)");
        QTest::newRow("exception 11")
            << QStringList{QStringLiteral("--exception"), QStringLiteral("11")}
            << QStringLiteral("Ошибка чтения 1: %1 (Modbus exception: 0xb)");
    }
    void replyErrorsAreShownAndLogged()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, text);
        LinkRig rig;
        QVERIFY(rig.start(simArgs));
        rig.clickConnect();
        // Together with the configuration read sent on connecting, that makes at least three
        // failed reads.
        QTRY_VERIFY_WITH_TIMEOUT(rig.requests(ReadHolding, State15Start).size() >= 2, 8000);
        // For the exception rows this leaves "Ошибка чтения 1: ", the part before the open
        // wording.
        const QString prefix = text.left(text.indexOf(QLatin1Char('%')));
        auto logged = [&] { return logTextsStartingWith(text.contains(QLatin1Char('%')) ? prefix : text); };
        // One line per read sent, the configuration read and every poll, and the last one shown.
        QTRY_COMPARE_WITH_TIMEOUT(logged().size(), rig.device.requests().size(), 3000);
        QCOMPARE(rig.statusMessage(), logged().last());
        rig.clickConnect();
        // A row without %1 is compared whole. For the others the prefix was matched when the log
        // was searched, and what is left to check is the tail from " (" on, for example " (Modbus
        // exception: 0x2)".
        if (!text.contains(QLatin1Char('%')))
            QCOMPARE(logged().first(), text);
        else
            QVERIFY2(logged().first().endsWith(text.mid(text.indexOf(QStringLiteral(" (")))), qPrintable(logged().first()));
        // A reply with an error does not count as a reply and writes nothing to the table.
        QCOMPARE(rig.access().replyCount(), 0);
        QCOMPARE(rig.cfgValue(1), QString());
    }

    void withoutTablesNothingIsRead()
    {
        // Removes the tables that init() has just installed; this has to happen before the window
        // is built.
        TestEnv::resetAppDir();
        LinkRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.answerer.waitForMessages(1));
        rig.form()->spinBoxStatusTime->setValue(50);
        rig.clickConnect();
        QVERIFY(rig.connected());
        // The timer ticks on without tables, but with no registers to ask for, a tick sends
        // nothing and reports nothing.
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().pollCount() >= 3, 5000);
        QVERIFY(rig.device.requests().isEmpty());
        QCOMPARE(rig.statusMessage(), QString());
        QVERIFY(TestEnv::readLog().isEmpty());
    }

    void aPendingReadHoldsBackFurtherReads()
    {
        LinkRig rig;
        QVERIFY(rig.start({QStringLiteral("--delay"), QStringLiteral("300")}));
        rig.form()->spinBoxStatusTime->setValue(50);
        rig.clickConnect();
        // Twenty ticks of 50 ms take about a second, in which three or four answers of 300 ms fit:
        // 20 > 2 * 4.
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().pollCount() >= 20, 10000);
        rig.clickConnect();
        // Ticks come every 50 ms, but each read waits 300 ms for its answer.
        QVERIFY2(rig.access().pollCount() > 2 * rig.device.requests().size(),
                 qPrintable(QStringLiteral("%1 ticks, %2 reads").arg(rig.access().pollCount()).arg(rig.device.requests().size())));
    }

    // Whatever is on the line or running when "Считать все" is clicked, a configuration read
    // goes out after the click; clicks while one waits to go out make one read.
    void everyReadAllClickGetsARead_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("polling every millisecond") << QStringLiteral("polling");
        QTest::newRow("reads out when clicked twice") << QStringLiteral("read out");
        QTest::newRow("during a write run") << QStringLiteral("write run");
    }
    void everyReadAllClickGetsARead()
    {
        QFETCH(QString, when);
        LinkRig rig;
        // The slow cases need a stretch of time in which a read or write is surely under way. An
        // answer delay of 150 ms with ticks every 50 ms gives one.
        const bool slow = when != QLatin1String("polling");
        QVERIFY(rig.start(slow ? QStringList{QStringLiteral("--delay"), QStringLiteral("150")} : QStringList{}));
        rig.form()->spinBoxStatusTime->setValue(slow ? 50 : 1);
        rig.clickConnect();
        // The connect's read and the re-read for the reported version.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size(), 2, 5000);
        // Two of these replies belong to the configuration reads, so by now polling is running as
        // well.
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().replyCount() >= 4, 5000);
        auto cfgReads = [&rig] { return rig.requests(ReadHolding, 0).size(); };

        if (when == QLatin1String("polling")) {
            for (int click = 1; click <= 10; ++click) {
                const int before = cfgReads();
                rig.form()->pushButtonCfgRead->click();
                QTRY_COMPARE_WITH_TIMEOUT(cfgReads(), before + 1, 3000);
                // Gives a surplus read time to appear before the next click; the total below would
                // then exceed the 2 reads from connecting plus 10 clicks.
                QTest::qWait(200);
            }
            QCOMPARE(cfgReads(), 12);
            return;
        }
        if (when == QLatin1String("read out")) {
            // Emptied first so that the wait below sees a new poll and not one already answered.
            rig.device.clearRequests();
            // A poll has just reached the device, which answers it 150 ms later.
            QTRY_VERIFY_WITH_TIMEOUT(!rig.requests(ReadHolding, State15Start).isEmpty(), 3000);
            rig.device.clearRequests();
            // Both clicks fall into the 150 ms in which the poll is unanswered. Neither read can
            // go out yet, so the two merge into one.
            rig.form()->pushButtonCfgRead->click();
            rig.form()->pushButtonCfgRead->click();
            // Long enough for the poll's answer, the merged read and a second read, if there were
            // one.
            QTest::qWait(800);
            QCOMPARE(cfgReads(), 1);
            return;
        }
        // A run whose writes all succeed reads nothing of its own.
        rig.form()->tableCfg->item(3, 2)->setText(QStringLiteral("5"));
        // Column 2 holds the new value, and the check mark in column 3 selects the row for
        // writing.
        rig.form()->tableCfg->item(3, 3)->setCheckState(Qt::Checked);
        rig.device.clearRequests();
        // click() on the write button returns after the run has finished, so the other click has
        // to be scheduled beforehand. It fires from the events the run handles while it waits for
        // answers.
        QTimer::singleShot(100, rig.window.get(), [&rig] { rig.form()->pushButtonCfgRead->click(); });
        rig.form()->pushButtonCfgWrite->click();
        QCOMPARE(rig.form()->tableCfg->item(3, 3)->background().color(), QColor(Qt::green));
        QTRY_COMPARE_WITH_TIMEOUT(cfgReads(), 1, 3000);
        // Function 16 writes registers. One checked row makes two writes, as register 0 is written
        // before it.
        QCOMPARE(rig.requests(16).size(), 2);
        const auto all = rig.device.requests();
        // The read asked for in the middle of the run must come after its last write.
        QVERIFY(all.indexOf(rig.requests(ReadHolding, 0).first()) > all.lastIndexOf(rig.requests(16).last()));
    }

    // The first configuration read after a connect went to a server that is not there: until a
    // reply brings the firmware version, the polls ask for it again.
    void theVersionIsAskedForUntilItComes()
    {
        LinkRig rig;
        QVERIFY(rig.device.start({QStringLiteral("--version"), QStringLiteral("12")}));
        // Version 12: status from register 13, the first float at 15 and 16.
        QVERIFY(rig.device.preloadFloat(15, 1.5f));
        QVERIFY(rig.device.preload(13, {3, 9}));
        rig.device.presentAsOnlyPort();
        rig.window = std::make_unique<MainWindow>();
        // The simulated device answers at address 1, so a read sent to 2 runs into the time-out.
        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("2"));
        rig.clickConnect();
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusMessage(), ReadTimeout, 3000);
        // No button is clicked from here on; the version has to come from what the polls send.
        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("1"));

        QTRY_COMPARE_WITH_TIMEOUT(rig.access().deviceVersion(), 12, 6000);
        // Version 12 has 13 configuration registers, so the status block moves from register 14 to
        // 13.
        QCOMPARE(rig.access().ranges().stateStart, 13);
        // Shows that the polls now use the new ranges: 1.5 is 0x3FC0 in register 15 and 0x0000 in
        // 16, which is the third status row only when the block starts at 13.
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusValue(3), QStringLiteral("1.500"), 5000);
        QCOMPARE(rig.statusValue(1), QStringLiteral("3"));
        QCOMPARE(rig.statusValue(2), QStringLiteral("9"));
        // The configuration table has to be filled too, not just the version noted.
        QTRY_COMPARE_WITH_TIMEOUT(rig.cfgValue(2), QStringLiteral("12"), 3000);
    }

    void invalidServerAddressSendsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("300 would reach 44") << QStringLiteral("300");
        QTest::newRow("256 would broadcast") << QStringLiteral("256");
        QTest::newRow("negative") << QStringLiteral("-1");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("empty") << QString();
    }
    void invalidServerAddressSendsNothing()
    {
        QFETCH(QString, address);
        LinkRig rig;
        QVERIFY(rig.start());
        rig.form()->lineEdiSlaveAddr->setText(address);
        rig.clickConnect();
        const QString text = QStringLiteral("Неверный адрес устройства: %1").arg(address);
        // Compared right after the click, so the refusal has to come from the click itself and not
        // from a later poll.
        QCOMPARE(rig.statusMessage(), text);
        QTest::qWait(300);
        QVERIFY(rig.device.requests().isEmpty());
        QCOMPARE(TestEnv::logTexts(), QStringList{text});
    }

    // Polls tick meanwhile; an address typed wrong is logged once, shown every time.
    void anInvalidAddressIsLoggedOncePerText()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        rig.form()->spinBoxStatusTime->setValue(1);
        rig.clickConnect();
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().replyCount() >= 2, 5000);
        const QString wrong300 = QStringLiteral("Неверный адрес устройства: 300");
        const QString wrongEmpty = QStringLiteral("Неверный адрес устройства: ");
        // Lets a number of further ticks pass. At a period of 1 ms, 50 of them are 50 occasions to
        // log the same mistake again.
        auto ticksFrom = [&rig](int count) {
            const int from = rig.access().pollCount();
            return QTest::qWaitFor([&] { return rig.access().pollCount() >= from + count; }, 5000);
        };

        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("300"));
        QVERIFY(ticksFrom(50));
        QCOMPARE(rig.statusMessage(), wrong300);
        // An empty field is a different wrong text from 300, so it earns a log entry of its own.
        rig.form()->lineEdiSlaveAddr->clear();
        QVERIFY(ticksFrom(50));
        QCOMPARE(rig.statusMessage(), wrongEmpty);
        QCOMPARE(TestEnv::logTexts(), (QStringList{wrong300, wrongEmpty}));

        // Once the address is right again, a later mistake is news again.
        const int replies = rig.access().replyCount();
        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("1"));
        // A reply proves that the corrected address was really used before the next mistake is
        // typed.
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().replyCount() > replies, 5000);
        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("300"));
        QVERIFY(ticksFrom(50));
        QCOMPARE(TestEnv::logTexts(), (QStringList{wrong300, wrongEmpty, wrong300}));
    }

    // A read that times out may be answered late, so reads wait one more time-out; what is
    // asked for meanwhile waits with them, and a configuration read comes first when they go.
    void readsHeldAfterATimeOutAreNotLost_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("read all clicked") << QStringLiteral("read");
        QTest::newRow("reconnect") << QStringLiteral("reconnect");
        QTest::newRow("read all, then a write run") << QStringLiteral("read and write");
    }
    void readsHeldAfterATimeOutAreNotLost()
    {
        QFETCH(QString, action);
        // Set once the action has been started, so that later time-outs do not repeat it.
        bool acted = false;
        LinkRig rig;
        // Reads get no answer but writes do, so a write run can succeed while every read times
        // out.
        QVERIFY(rig.start({QStringLiteral("--silent-reads")}));
        rig.form()->spinBoxStatusTime->setValue(50);
        // A run longer than the hold. Register 0 is written before every row, and reads go
        // unanswered: its value is typed.
        rig.form()->tableCfg->item(1, 2)->setText(QStringLiteral("0"));
        for (int row : {3, 5}) {
            rig.form()->tableCfg->item(row, 2)->setText(QStringLiteral("5"));
            rig.form()->tableCfg->item(row, 3)->setCheckState(Qt::Checked);
        }
        // Right after a time-out has been shown, while its late answer could still come.
        QObject::connect(rig.window->statusBar(), &QStatusBar::messageChanged, rig.window.get(), [&](const QString& text) {
            // Waiting for the second tick passes over a time-out shown while polling has hardly
            // begun.
            if (acted || text != ReadTimeout || rig.access().pollCount() < 2)
                return;
            acted = true;
            // Leaves the window's own handling of the time-out first. A click made inside the
            // signal would run in the middle of it, and a write run does not return before it is
            // done.
            QTimer::singleShot(0, rig.window.get(), [&] {
                // From here on the record starts with what is sent after the action.
                rig.device.clearRequests();
                if (action == QLatin1String("reconnect")) {
                    // Closes and reopens the link at once, while the hold is still in force; the
                    // read of the new connection has to survive it.
                    rig.clickConnect();
                    rig.clickConnect();
                    return;
                }
                rig.form()->pushButtonCfgRead->click();
                if (action == QLatin1String("read and write"))
                    rig.form()->pushButtonCfgWrite->click();
            });
        });
        rig.clickConnect();
        QTRY_VERIFY_WITH_TIMEOUT(acted, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.requests(ReadHolding).isEmpty(), 5000);
        // A status poll would start at register 14. Address 0 with 14 registers is the
        // configuration read, still in its start-up size because no reply has brought a version.
        QCOMPARE(rig.requests(ReadHolding).first().address, 0);
        QCOMPARE(rig.requests(ReadHolding).first().quantity, Cfg15Count);
        // The waiting read must not hinder the run: both rows end up green, the mark of a
        // successful write.
        if (action == QLatin1String("read and write")) {
            for (int row : {3, 5})
                QCOMPARE(rig.form()->tableCfg->item(row, 3)->background().color(), QColor(Qt::green));
        }
    }

    // At a 1 ms period a read is always out when the link closes; closing it ourselves, by the
    // button or by closing the window, is no error of the device.
    void ourOwnDisconnectIsQuiet_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("connect button") << false;
        QTest::newRow("window closed") << true;
    }
    void ourOwnDisconnectIsQuiet()
    {
        QFETCH(bool, closeWindow);
        // Outlives the window, whose closing may still show a message.
        QStringList shown;
        LinkRig rig;
        QVERIFY(rig.start());
        // Whether a close meets a read at an awkward moment is a matter of timing, so it is tried
        // ten times.
        for (int round = 0; round < 10; ++round) {
            // True after a round that closed the window. The device keeps running, and a new
            // window connects to it.
            if (!rig.window) {
                rig.window = std::make_unique<MainWindow>();
                QObject::connect(rig.window->statusBar(), &QStatusBar::messageChanged, rig.window.get(),
                                 [&shown](const QString& text) {
                                     if (!text.isEmpty())
                                         shown << text;
                                 });
            }
            rig.form()->spinBoxStatusTime->setValue(1);
            rig.clickConnect();
            QVERIFY(rig.connected());
            if (closeWindow) {
                // Destroys the window right after connecting, with the link still open.
                rig.window.reset();
            } else {
                // Five more replies make sure that reads are flowing when the button closes the
                // link.
                const int replies = rig.access().replyCount();
                QTRY_VERIFY_WITH_TIMEOUT(rig.access().replyCount() >= replies + 5, 5000);
                rig.clickConnect();
                QVERIFY(!rig.connected());
            }
            // The client's timers may still fire after the close.
            QTest::qWait(50);
        }
        QCOMPARE(shown, QStringList());
        // The log is checked over all rounds and for both ways of closing.
        QCOMPARE(TestEnv::logTexts(), QStringList());
    }

    void addressZeroBroadcasts()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("0"));
        rig.clickConnect();
        QTRY_COMPARE_WITH_TIMEOUT(rig.device.requests().size(), 1, 3000);
        // The address goes out as 0 and is not replaced by a default.
        QCOMPARE(rig.device.requests().first().serverAddress, 0);
        // A broadcast is not answered; its reply carries no values and still counts.
        QTRY_COMPARE_WITH_TIMEOUT(rig.access().replyCount(), 1, 3000);
        // The counted reply must not fill the table with blanks or zeros that look like readings.
        QCOMPARE(rig.cfgValue(1), QString());
    }

    void aLateReplyNeverLandsInAnotherRead()
    {
        LinkRig rig;
        // The answers come after the reads have been given up, so each one arrives when a later
        // read could be mistaken for its owner.
        QVERIFY(rig.start({QStringLiteral("--delay"), QStringLiteral("600")}));
        rig.form()->spinBoxStatusTime->setValue(50);
        rig.clickConnect();
        QTRY_VERIFY_WITH_TIMEOUT(rig.requests(ReadHolding, State15Start).size() >= 3, 10000);
        // Longer than the delay of 600 ms, so the answer to the last read counted above still
        // arrives while the link is open.
        QTest::qWait(700);
        rig.clickConnect();
        // Row 0 is the heading; any text in the rows below would come from a late answer.
        for (int row = 1; row < rig.form()->tableStatus->rowCount(); ++row)
            QCOMPARE(rig.statusValue(row), QString());
        for (int row = 1; row < rig.form()->tableCfg->rowCount(); ++row)
            QCOMPARE(rig.cfgValue(row), QString());
        QCOMPARE(rig.access().replyCount(), 0);
    }

    void aShortReplyIsReportedAndNotApplied()
    {
        LinkRig rig;
        QVERIFY(rig.start({QStringLiteral("--short-reply")}));
        rig.clickConnect();
        // The device sends 10 registers where 14 were asked for. Nothing of it is applied, not
        // even the 10 that came.
        const QString text = QStringLiteral("Ошибка чтения 3: ответ содержит 10 регистров вместо %1").arg(Cfg15Count);
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusMessage(), text, 3000);
        QCOMPARE(TestEnv::logTexts(), QStringList{text});
        QCOMPARE(rig.cfgValue(1), QString());
        QCOMPARE(rig.access().replyCount(), 0);
        // The polls are checked in the same way, against their own 26 registers.
        QTRY_VERIFY_WITH_TIMEOUT(rig.statusMessage().endsWith(QStringLiteral("вместо %1").arg(State15Count)), 6000);
        QCOMPARE(rig.statusValue(1), QString());
    }

    void aVanishedLineClosesTheLinkOnce()
    {
        // Outlives the window, whose closing may still show a message.
        QStringList shown;
        LinkRig rig;
        QVERIFY(rig.start());
        rig.form()->spinBoxStatusTime->setValue(50);
        rig.clickConnect();
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().replyCount() >= 3, 6000);
        // Counts the client's errors themselves, as the window could show one message and still be
        // flooded with signals underneath.
        QSignalSpy errors(rig.access().modbusDevice(), &QModbusDevice::errorOccurred);
        // Connected after polling has started, so the list holds only what is shown from here on.
        QObject::connect(rig.window->statusBar(), &QStatusBar::messageChanged, rig.window.get(),
                         [&shown](const QString& text) { shown << text; });

        // Takes the line away from the device's side; the window has to notice and close its own
        // end.
        rig.device.closeLine();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.connected(), 3000);
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Подключиться"));
        QVERIFY(!rig.form()->pushButtonCfgRead->isEnabled());
        QVERIFY(!rig.form()->pushButtonCfgWrite->isEnabled());
        QVERIFY(!errors.isEmpty());
        // Nothing spins once the link is closed, and the error was shown once.
        QTest::qWait(500);
        // Several errors may come with the loss itself. What matters is that the number no longer
        // grows during the next half second.
        const int settled = errors.size();
        QTest::qWait(500);
        QCOMPARE(errors.size(), settled);
        // Clearing the status bar also emits messageChanged, with an empty text.
        shown.removeAll(QString());
        QVERIFY(!shown.isEmpty());
        QCOMPARE(count(shown, shown.first()), 1);
    }

    void slowBaudRateDoesNotSlowLaterConnects()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        rig.form()->spinBoxStatusTime->setValue(1);
        // Measures one complete connection at the given baud rate and closes it again, so the next
        // call starts with a fresh connect.
        auto repliesPerSecond = [&rig](int baud) {
            rig.access().setLineSettings(baud);
            rig.clickConnect();
            const int polls = rig.access().pollCount();
            // The first working tick may be up to 2 s away; then ticks follow every millisecond.
            if (!QTest::qWaitFor([&] { return rig.access().pollCount() > polls + 5; }, 5000))
                return 0.0;
            // Taken once ticks are flowing, which keeps the start-up wait out of the measured
            // second.
            const int before = rig.access().replyCount();
            QElapsedTimer clock;
            clock.start();
            // QTest::qWait sleeps 10 ms between its passes, which would cap the rate.
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
            // Divided by the time that really passed: 250 replies in 1250 ms give 200 per second.
            const double rate = (rig.access().replyCount() - before) * 1000.0 / clock.elapsed();
            rig.clickConnect();
            return rate;
        };
        // The order matters: the same fast rate is measured before and after the slow one, in the
        // same window, so a delay left over from 1200 baud would lower the third figure.
        const double fresh = repliesPerSecond(115200);
        const double slow = repliesPerSecond(1200);
        const double afterSlow = repliesPerSecond(115200);
        const QString rates = QStringLiteral("%1 replies/s fresh, %2 at 1200 baud, %3 after it").arg(fresh).arg(slow).arg(afterSlow);
        qInfo("%s", qPrintable(rates));
        // Makes sure that 1200 baud does slow the polls down; without that the next comparison
        // would prove nothing.
        QVERIFY2(fresh > 2 * slow, qPrintable(rates));
        // Leaves 30 percent for scattered timing: with 200 replies per second at first, the last
        // run needs more than 140.
        QVERIFY2(afterSlow > 0.7 * fresh, qPrintable(rates));
    }
};

// Creates a QApplication, which the window's widgets and the waiting in the tests depend on.
QTEST_MAIN(ModbusLinkTest)
#include "tst_modbuslink.moc"
