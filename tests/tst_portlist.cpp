#include "mainwindow/platform.h"

#include "mainwindowaccess.h"
#include "modalanswerer.h"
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
        Platform::setSerialPortLister([this] { return ports; });
    }
    void cleanupTestCase() { Platform::setSerialPortLister({}); }

    void entriesAreAppendedOnceAndNeverRemoved()
    {
        ports = {{QStringLiteral("ttyS0"), QString()}, {QStringLiteral("ttyUSB0"), QStringLiteral("USB %1 adapter")}};
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(entries(w), (QStringList{QStringLiteral("ttyS0 ()"), QStringLiteral("ttyUSB0 (USB %1 adapter)")}));
        QCOMPARE(access.form()->comboBoxPorts->currentIndex(), 0);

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
};

QTEST_MAIN(PortListTest)
#include "tst_portlist.moc"
