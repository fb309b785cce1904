// Line settings and the serial port list.
#include "mainwindow.h"

#include "mainwindowform.h"
#include "platform.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QModbusClient>
#include <QPushButton>
#include <QSerialPort>

namespace {

// The port's system name: the text up to its first blank.
QString portNameOfEntry(const QString& entry)
{
    // Turns "COM3 (USB Serial)" into "COM3". An empty entry gives an empty name, since split()
    // still returns one element.
    return entry.split(QLatin1Char(' ')).first();
}

} // namespace

// Runs first from the constructor, before modbusDevice exists, and then on each tick of
// portCheckoutTimer, every 2500 ms. It only adds entries to the list; those of vanished ports stay
// in it.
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
    // With no link open the loop body never runs, so a vanished port's leftover entry can't make
    // the button handler open a link.
    for (int i = combo->count() - 1; linkOpen && i >= 0; --i) {
        const QString entry = combo->itemText(i);
        // The whole entry decides whether a port is still present, but the link is matched by port
        // name alone, ignoring case, because portName holds no description.
        if (!present.contains(entry)
            && portNameOfEntry(entry).compare(portName, Qt::CaseInsensitive) == 0) {
            on_pushButtonOpenPort_clicked();
            // The click is a toggle: a second matching entry would open the link again, as
            // linkOpen was read before the loop.
            break;
        }
    }

    // Present ports are added only when their exact text isn't listed yet, so repeated passes make
    // no duplicates and leave the user's selection alone.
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
    showConnectButton(isConnected);
}

void MainWindow::showConnectButton(bool linkOpen)
{
    form->pushButtonOpenPort->setText(linkOpen ? tr("Отключиться") : tr("Подключиться"));
}

// Runs at startup and again after each language change, since the texts are translated only while
// the submenus are built. The order of the calls is the order of the submenus.
void MainWindow::configureAllMenus()
{
    form->menuSettings->clear();
    configureMenuBaudrate();
    configureMenuDataBits();
    configureMenuParity();
    configureMenuStopBits();
    configureMenuProtocol();
}

void MainWindow::configureMenuBaudrate()
{
    // QT_TR_NOOP only marks the texts for translation. They are translated by tr() in the loop
    // below, so this static table serves every language.
    static const struct {
        const char* text;
        int rate;
    } rates[] = {
        {QT_TR_NOOP("300"), 300},
        {QT_TR_NOOP("600"), 600},
        {QT_TR_NOOP("1200"), 1200},
        {QT_TR_NOOP("2400"), 2400},
        {QT_TR_NOOP("4800"), 4800},
        {QT_TR_NOOP("9600"), 9600},
        {QT_TR_NOOP("19200"), 19200},
        {QT_TR_NOOP("38400"), 38400},
        {QT_TR_NOOP("57600"), 57600},
        {QT_TR_NOOP("74880"), 74880},
        {QT_TR_NOOP("115200 (по умолчанию)"), 115200},
        {QT_TR_NOOP("230400"), 230400},
        {QT_TR_NOOP("250000"), 250000},
        {QT_TR_NOOP("460800"), 460800},
        {QT_TR_NOOP("500000"), 500000},
        {QT_TR_NOOP("921600"), 921600},
        {QT_TR_NOOP("1000000"), 1000000},
        {QT_TR_NOOP("2000000"), 2000000},
    };
    QList<SettingsEntry> entries;
    for (const auto& entry : rates) {
        const int rate = entry.rate;
        // The rate is captured by value because the handler runs long after this loop has ended.
        entries.append({tr(entry.text), [this, rate] { selectBaudrate(rate); }});
    }
    entries.append({tr("Пользовательская…"), [this] { selectCustomBaudrate(); }});
    // Index 10 is the 115200 row, counting from 0, and matches the initial baudRate. Inserting a
    // rate above that row means raising this index; the custom entry comes last, at 18.
    buildSettingsSubmenu(baudrateMenu, tr("Скорость обмена"), entries, 10);
}

void MainWindow::configureMenuDataBits()
{
    buildSettingsSubmenu(dataBitsMenu, tr("Количество битов данных"),
                         {{tr("5"), [this] { selectDataBits5(); }},
                          {tr("6"), [this] { selectDataBits6(); }},
                          {tr("7"), [this] { selectDataBits7(); }},
                          {tr("8 (по умолчанию)"), [this] { selectDataBits8(); }}},
                         3);
}

void MainWindow::configureMenuParity()
{
    buildSettingsSubmenu(parityMenu, tr("Контроль четности"),
                         {{tr("Без контроля (по умолчанию)"), [this] { selectParityNone(); }},
                          {tr("Четность"), [this] { selectParityEven(); }},
                          {tr("Нечетность"), [this] { selectParityOdd(); }}},
                         0);
}

void MainWindow::configureMenuStopBits()
{
    buildSettingsSubmenu(stopBitsMenu, tr("Количество стоп битов"),
                         {{tr("1 (по умолчанию)"), [this] { selectStopBitsOne(); }},
                          {tr("1.5"), [this] { selectStopBitsOneAndHalf(); }},
                          {tr("2"), [this] { selectStopBitsTwo(); }}},
                         0);
}

void MainWindow::configureMenuProtocol()
{
    buildSettingsSubmenu(protocolMenu, tr("Протокол"),
                         {{tr("Modbus RTU (по умолчанию)"), [this] { selectProtocolModbusRtu(); }},
                          {tr("UART"), [this] { selectProtocolUart(); }}},
                         0);
}

// Replaces `submenu` by a new one. The first build checks `defaultIndex`; a rebuild checks
// the entry at the place of the one checked before, so only the texts change.
void MainWindow::buildSettingsSubmenu(SettingsSubmenu& submenu, const QString& title,
                                      const QList<SettingsEntry>& entries, int defaultIndex)
{
    int checkedIndex = defaultIndex;
    // Both pointers are null on the first build. Later the position is carried over rather than
    // the text, because the text may have changed language; entries must therefore keep their
    // order between builds.
    if (submenu.group && submenu.group->checkedAction())
        checkedIndex = submenu.group->actions().indexOf(submenu.group->checkedAction());

    // Deferred: a rebuild may run while an entry of the old submenu is still being handled.
    if (submenu.menu)
        submenu.menu->deleteLater();
    // The group belongs to the window and not to the old menu, so it needs its own deletion.
    if (submenu.group)
        submenu.group->deleteLater();

    auto* menu = new QMenu(title, form->menuSettings);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const SettingsEntry& entry : entries) {
        QAction* action = menu->addAction(entry.text);
        action->setShortcut(QKeySequence());
        connect(action, &QAction::triggered, this, entry.handler);
        group->addAction(action);
        action->setCheckable(true);
    }
    // value() gives null for an index outside the list, leaving nothing checked. setChecked()
    // doesn't emit triggered, so no handler runs here and the defaults must agree with the values
    // the constructor sets.
    if (QAction* checked = group->actions().value(checkedIndex))
        checked->setChecked(true);
    form->menuSettings->addMenu(menu);
    // Remembered so that the next rebuild can find the checked entry and dispose of this menu and
    // group.
    submenu = {menu, group};
}

void MainWindow::selectBaudrate(int rate)
{
    baudRate = rate;
    applyBaudrateToOpenPort();
}

void MainWindow::selectCustomBaudrate()
{
    bool ok = false;
    // Starts from the current rate and accepts 50 to 4000000. The step of 50 applies to the arrows
    // only, so a typed 12345 is taken as it is.
    const int rate = QInputDialog::getInt(this, tr("Своя скорость"), tr("Введите Baudrate, бод:"), baudRate,
                                          50, 4000000, 50, &ok);
    if (!ok)
        return;
    baudRate = rate;
    applyBaudrateToOpenPort();
}

// Only the console's serialPort changes speed while open; a Modbus link receives baudRate when it
// connects.
void MainWindow::applyBaudrateToOpenPort()
{
    if (serialPort && serialPort->isOpen())
        serialPort->setBaudRate(baudRate, QSerialPort::AllDirections);
}

// The data bits, parity and stop bits handlers only store a value; an open Modbus link keeps its
// settings until the next connect.
void MainWindow::selectDataBits5() { dataBits = QSerialPort::Data5; }
void MainWindow::selectDataBits6() { dataBits = QSerialPort::Data6; }
void MainWindow::selectDataBits7() { dataBits = QSerialPort::Data7; }
void MainWindow::selectDataBits8() { dataBits = QSerialPort::Data8; }

void MainWindow::selectParityNone() { parity = QSerialPort::NoParity; }
void MainWindow::selectParityEven() { parity = QSerialPort::EvenParity; }
void MainWindow::selectParityOdd() { parity = QSerialPort::OddParity; }

void MainWindow::selectStopBitsOne() { stopBits = QSerialPort::OneStop; }
// The stored value is Qt's enum code and not a count: 1.5 stop bits is 3, while 2 stop bits is 2.
void MainWindow::selectStopBitsOneAndHalf() { stopBits = QSerialPort::OneAndHalfStop; }
void MainWindow::selectStopBitsTwo() { stopBits = QSerialPort::TwoStop; }

void MainWindow::selectProtocolModbusRtu()
{
    protocol = ModbusRtu;
    // With the console port closed there is no link to hand over, and the new protocol waits for
    // the next click of the connect button. Choosing Modbus again during a Modbus link also ends
    // here.
    if (!serialPort->isOpen())
        return;
    uartToggleConnect();
    // Comes after the console toggle because two links can't hold one serial port together. It
    // connects to portName as the last button click left it.
    modbusToggleConnect();
}

void MainWindow::selectProtocolUart()
{
    protocol = UartRaw;
    if (!modbusConnected())
        return;
    // The link is up at this point, so this toggle disconnects it, drops held reads and disables
    // the configuration buttons before the console takes over.
    modbusToggleConnect();
    uartToggleConnect();
}
