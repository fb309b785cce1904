// Line settings and the serial port list.
#include "mainwindow.h"

#include "mainwindowform.h"
#include "platform.h"

#include <QComboBox>
#include <QModbusClient>
#include <QPushButton>
#include <QSerialPort>

namespace {

// The port's system name: the text up to its first blank.
QString portNameOfEntry(const QString& entry)
{
    return entry.split(QLatin1Char(' ')).first();
}

} // namespace

void MainWindow::serialPortCheckout()
{
    QStringList present;
    const QList<SerialPortEntry> ports = Platform::availableSerialPorts();
    for (const SerialPortEntry& port : ports)
        present << QStringLiteral("%1 (%2)").arg(port.portName, port.description);

    // A vanished port that an open link still uses is closed once, as the connect button
    // would; nothing is opened here, so a missing port is not retried every pass.
    const bool linkOpen = modbusConnected() || (serialPort && serialPort->isOpen());
    QComboBox* combo = form->comboBoxPorts;
    for (int i = combo->count() - 1; linkOpen && i >= 0; --i) {
        const QString entry = combo->itemText(i);
        if (!present.contains(entry)
            && portNameOfEntry(entry).compare(portName, Qt::CaseInsensitive) == 0) {
            on_pushButtonOpenPort_clicked();
            break;
        }
    }

    for (const QString& entry : qAsConst(present)) {
        if (combo->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            combo->addItem(entry);
    }
}

void MainWindow::on_pushButtonOpenPort_clicked()
{
    static bool isConnected = false;
    if (!modbusDevice)
        return;
    portName = portNameOfEntry(form->comboBoxPorts->currentText());
    switch (protocol) {
    case ModbusRtu:
        isConnected = modbusToggleConnect();
        break;
    case UartRaw:
        isConnected = uartToggleConnect();
        break;
    }
    form->pushButtonOpenPort->setText(isConnected ? tr("Отключиться") : tr("Подключиться"));
}
