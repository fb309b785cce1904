/*
 * Checks how the main window's port list and its link follow a changing set of serial ports. A
 * lister installed before the first test hands out the fixture's list, so a test edits that list,
 * calls serialPortCheckout() and then looks at the combo box, the link and the answered dialogs.
 * New ports are appended, vanished ones stay listed, and an open link closes when its own port
 * goes. The lister points into the fixture and is taken out again at the end.
 */
#include "mainwindow/platform.h"

#include "linkrig.h"
#include "testenv.h"

#include <QComboBox>
#include <QtTest>

class PortListTest : public QObject
{
    Q_OBJECT

    QList<SerialPortEntry> ports;

    static QStringList entries(MainWindow& w)
    {
        QStringList texts;
        QComboBox* combo = MainWindowTestAccess(w).form()->comboBoxPorts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

private slots:
    void initTestCase()
    {
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
        // The lambda reads the member at the time of the call, so assigning ports is enough to
        // change what the next pass sees.
        Platform::setSerialPortLister([this] { return ports; });
    }
    void cleanupTestCase() { Platform::setSerialPortLister({}); }

    void entriesAreAppendedOnceAndNeverRemoved()
    {
        // Were the entry text built by chained arg() calls, the %1 in this description could be
        // taken for a place marker; it has to come out unchanged.
        ports = {{QStringLiteral("ttyS0"), QString()}, {QStringLiteral("ttyUSB0"), QStringLiteral("USB %1 adapter")}};
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(entries(w), (QStringList{QStringLiteral("ttyS0 ()"), QStringLiteral("ttyUSB0 (USB %1 adapter)")}));
        QCOMPARE(access.form()->comboBoxPorts->currentIndex(), 0);

        // The new port stands first here and ttyS0 is missing, yet the new entry must go to the
        // end and the old one must keep its place.
        ports = {{QStringLiteral("ttyUSB1"), QStringLiteral("Other")}, {QStringLiteral("ttyUSB0"), QStringLiteral("USB %1 adapter")}};
        access.serialPortCheckout();
        QCOMPARE(entries(w), (QStringList{QStringLiteral("ttyS0 ()"), QStringLiteral("ttyUSB0 (USB %1 adapter)"),
                                          QStringLiteral("ttyUSB1 (Other)")}));

        ports = {{QStringLiteral("ttyS0"), QString()}};
        access.serialPortCheckout();
        QCOMPARE(entries(w).size(), 3);
    }

    void noPortsLeavesTheListEmpty()
    {
        ports.clear();
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(entries(w).isEmpty());
        // Without a link open, vanished entries are left alone: no pass opens a link.
        ports = {{QStringLiteral("ttyS9"), QString()}};
        MainWindowTestAccess(w).serialPortCheckout();
        ports.clear();
        MainWindowTestAccess(w).serialPortCheckout();
        QCOMPARE(MainWindowTestAccess(w).portName(), QString());
        QVERIFY(answerer.messages().isEmpty());
    }

    // The link is open on the simulated port; then the listed ports change.
    void vanishedPortClosesOnlyItsOwnOpenLink_data()
    {
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<bool>("dropSimulated");
        QTest::addColumn<bool>("closes");
        QTest::newRow("the port in use vanishes") << QString() << true << true;
        QTest::newRow("a port whose name contains it vanishes") << QStringLiteral("%10") << false << false;
        QTest::newRow("its name in capitals vanishes") << QStringLiteral("%U") << false << true;
    }
    void vanishedPortClosesOnlyItsOwnOpenLink()
    {
        QFETCH(QString, otherName);
        QFETCH(bool, dropSimulated);
        QFETCH(bool, closes);
        LinkRig rig;
        QVERIFY(rig.device.start());
        const SerialPortEntry simulated{rig.device.portName(), SimulatedDevice::portDescription()};
        QString other = otherName;
        // %U has to be replaced first, or its percent sign would turn into the port name with a U
        // behind it. For a port p0, %10 gives p010, which contains p0 without being it, and %U
        // gives P0.
        other.replace(QStringLiteral("%U"), rig.device.portName().toUpper())
            .replace(QStringLiteral("%"), rig.device.portName());
        ports = {simulated};
        if (!other.isEmpty())
            ports << SerialPortEntry{other, QStringLiteral("Other")};
        rig.window = std::make_unique<MainWindow>();
        rig.clickConnect();
        QVERIFY(rig.connected());

        // In the capitals row the simulated port stays listed and its upper-case twin goes; that
        // closes the link too, so names are compared without regard to case.
        if (dropSimulated)
            ports.removeFirst();
        else
            ports.removeLast();
        rig.access().serialPortCheckout();
        QCOMPARE(rig.connected(), !closes);
        QCOMPARE(rig.form()->pushButtonOpenPort->text(),
                 closes ? QStringLiteral("Подключиться") : QStringLiteral("Отключиться"));

        // Later passes open nothing and warn about nothing, the entry still listed.
        for (int pass = 0; pass < 3; ++pass)
            rig.access().serialPortCheckout();
        QCOMPARE(rig.connected(), !closes);
        QCOMPARE(rig.form()->comboBoxPorts->count(), other.isEmpty() ? 1 : 2);
        QVERIFY(rig.answerer.messages().isEmpty());
        if (closes) {
            // Runs the event loop for a while, so that a queued or timed reopening would show.
            QTest::qWait(100);
            QVERIFY(!rig.connected());
        }
        rig.window.reset();
    }
};

QTEST_MAIN(PortListTest)
#include "tst_portlist.moc"
