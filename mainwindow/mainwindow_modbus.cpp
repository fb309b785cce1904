// Register tables and the Modbus RTU link.
#include "mainwindow.h"

#include "mainwindowform.h"
#include "modbusframes.h"
#include "plots/graphdrawer.h"
#include "registertable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QModbusClient>
#include <QModbusDataUnit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextStream>

namespace {

// Every new text of the counter label lays out and repaints the whole tab widget, which at
// a poll period of 1 ms would cost more than the polls themselves.
constexpr qint64 CounterRefreshMs = 40;

// Errors of the serial line itself, as opposed to those of a single reply.
bool lineFailure(QModbusDevice::Error error)
{
    return error == QModbusDevice::ConnectionError || error == QModbusDevice::ReadError
           || error == QModbusDevice::WriteError;
}

constexpr Qt::ItemFlags LockedFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable;

QTableWidgetItem* lockedItem(QTableWidgetItem* item)
{
    item->setFlags(item->flags() & ~LockedFlags);
    return item;
}

QTableWidgetItem* leftAligned(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft);
    return item;
}

// What the user sees in the cells of both tables, by row.
struct TableCells
{
    struct Row
    {
        QString value;
        QVariant checkState;
        QVariant mark;
    };
    QVector<Row> cfg;
    QVector<QString> status;
};

TableCells takeCells(QTableWidget* cfg, QTableWidget* status)
{
    TableCells cells;
    for (int row = 1; row < cfg->rowCount(); ++row) {
        const QTableWidgetItem* value = cfg->item(row, 2);
        const QTableWidgetItem* check = cfg->item(row, 3);
        cells.cfg.append({value ? value->text() : QString(), check ? check->data(Qt::CheckStateRole) : QVariant(),
                          check ? check->data(Qt::BackgroundRole) : QVariant()});
    }
    for (int row = 1; row < status->rowCount(); ++row) {
        const QTableWidgetItem* value = status->item(row, 2);
        cells.status.append(value ? value->text() : QString());
    }
    return cells;
}

void restoreCells(const TableCells& cells, QTableWidget* cfg, QTableWidget* status)
{
    for (int row = 1; row < cfg->rowCount() && row <= cells.cfg.size(); ++row) {
        const TableCells::Row& was = cells.cfg.at(row - 1);
        if (QTableWidgetItem* value = cfg->item(row, 2))
            value->setText(was.value);
        if (QTableWidgetItem* check = cfg->item(row, 3)) {
            if (was.checkState.isValid())
                check->setData(Qt::CheckStateRole, was.checkState);
            if (was.mark.isValid())
                check->setData(Qt::BackgroundRole, was.mark);
        }
    }
    for (int row = 1; row < status->rowCount() && row <= cells.status.size(); ++row) {
        if (QTableWidgetItem* value = status->item(row, 2))
            value->setText(cells.status.at(row - 1));
    }
}

void setTitleRow(QTableWidget* table, const QStringList& captions)
{
    for (int column = 0; column < table->columnCount(); ++column)
        table->setItem(0, column, lockedItem(new QTableWidgetItem()));
    for (int column = 0; column < captions.size(); ++column)
        table->item(0, column)->setText(captions.at(column));
}

} // namespace

void MainWindow::checkDeviceVersion(int version)
{
    // A write run keeps using the cells of tableCfg across its waits.
    if (writeInProgress) {
        heldTableVersion = version;
        tableLoadHeld = true;
        heldLoadKeepsCells = false;
        return;
    }
    const QString relativePath = RegisterTable::relativePath(version, language);
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + relativePath;
    if (!QFile::exists(path)) {
        QMessageBox::warning(this, tr("Внимание - не найдена таблица регистров"),
                             tr("Файл %1 не найден. Переустановите РЗ40-Сервис или добавьте таблицу.")
                                 .arg(relativePath));
        return;
    }
    int newCfgEnd = -1;
    int newStateStart = -1;
    int newStateEnd = -1;
    if (!rgt_infer_ranges(path, newCfgEnd, newStateStart, newStateEnd)) {
        QMessageBox::warning(this, tr("Ошибка чтения таблицы"),
                             tr("Не удалось вычислить диапазоны из %1").arg(relativePath));
        return;
    }
    cfgStart = 0;
    cfgEnd = newCfgEnd;
    stateStart = newStateStart;
    stateEnd = newStateEnd;
    cfgCount = cfgEnd + 1;
    stateCount = stateEnd - stateStart + 1;
    totalCount = cfgCount + stateCount;
    loadedVersion = version;
    readTableFromFile(path);
}

// The tables of the loaded firmware in the language now in use. Only the language changes:
// the cells keep their values, edits included, their ticks and their marks, row by row; when
// the new file gives other ranges, the device is asked for the configuration again.
void MainWindow::reloadTablesInLanguage()
{
    if (writeInProgress) {
        if (!tableLoadHeld) {
            heldTableVersion = loadedVersion;
            tableLoadHeld = true;
            heldLoadKeepsCells = true;
        }
        return;
    }
    const TableCells cells = takeCells(form->tableCfg, form->tableStatus);
    const QVector<int> rangesBefore{cfgStart, cfgEnd, stateStart, stateEnd};
    checkDeviceVersion(loadedVersion);
    restoreCells(cells, form->tableCfg, form->tableStatus);
    if (QVector<int>{cfgStart, cfgEnd, stateStart, stateEnd} != rangesBefore)
        on_pushButtonCfgRead_clicked();
}

bool MainWindow::rgt_infer_ranges(QString path, int& cfgEnd, int& stateStart, int& stateEnd)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    const RegisterTable::Ranges found =
        RegisterTable::inferRanges(in, tr("Служебный регистр"), tr("Код ошибки"));
    cfgEnd = found.cfgEnd;
    stateStart = found.stateStart;
    stateEnd = found.stateEnd;
    return found.complete();
}

void MainWindow::readTableFromFile(QString path)
{
    QTableWidget* cfg = form->tableCfg;
    QTableWidget* status = form->tableStatus;
    cfg->setRowCount(1);
    status->setRowCount(1);

    registerNames.clear();
    for (int i = 0; i < totalCount; ++i)
        registerNames.append(tr("Параметр %1").arg(i));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        statusBar()->showMessage(
            tr("Файл с описанием регистров не найден, дальнейшая работа невозможна"), 100000);
        return;
    }
    QTextStream in(&file);
    RegisterTable::readNames(in, registerNames);
    file.close();

    setTitleRow(cfg, {tr("Адрес"), tr("Обозначение"), tr("Значение"), tr("Выбор")});
    cfg->setRowCount(1 + cfgCount);
    for (int r = 1; r <= cfgCount; ++r) {
        const int k = r - 1;
        cfg->setItem(r, 0, lockedItem(leftAligned(QString::number(k))));
        cfg->setItem(r, 1, lockedItem(leftAligned(registerNames.at(k))));
        cfg->setItem(r, 2, leftAligned(QString()));
        auto* check = new QTableWidgetItem();
        // Register 0 is written before every ticked row, so it is never ticked itself.
        if (r != 1)
            check->setCheckState(Qt::Unchecked);
        cfg->setItem(r, 3, lockedItem(check));
    }
    QHeaderView* cfgHeader = cfg->horizontalHeader();
    cfgHeader->setSectionResizeMode(QHeaderView::Stretch);
    cfgHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    cfgHeader->setSectionResizeMode(1, QHeaderView::Stretch);
    cfgHeader->setSectionResizeMode(2, QHeaderView::Fixed);
    cfgHeader->setSectionResizeMode(3, QHeaderView::Fixed);
    cfg->setColumnWidth(0, 80);
    cfg->setColumnWidth(2, 160);
    cfg->setColumnWidth(3, 80);

    setTitleRow(status, {tr("Адрес"), tr("Обозначение"), tr("Значение")});
    const QString endMarker = tr("параметр");
    for (int r = 1; r <= stateCount; ++r) {
        const int position = stateStart + r - 1;
        // Ranges with a gap put status positions beyond the names list; they read as placeholders.
        const QString name = registerNames.value(position, tr("Параметр %1").arg(position));
        if (name.contains(endMarker, Qt::CaseInsensitive))
            break;
        status->insertRow(r);
        status->setItem(r, 0, lockedItem(leftAligned(QString::number(RegisterTable::statusRowAddress(stateStart, r)))));
        status->setItem(r, 1, lockedItem(leftAligned(name)));
        status->setItem(r, 2, lockedItem(leftAligned(QString())));
    }
    QHeaderView* statusHeader = status->horizontalHeader();
    statusHeader->setSectionResizeMode(QHeaderView::Stretch);
    statusHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    // The names change only with a load, so they are measured here once: in ResizeToContents
    // mode the header measures the column again on every value written at each poll. The
    // value column is the last one and stretches over the rest of the width.
    statusHeader->setSectionResizeMode(1, QHeaderView::Fixed);
    statusHeader->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    status->setColumnWidth(0, 80);
    status->resizeColumnToContents(1);
}

void MainWindow::changeRegsAddress(int addressRegConfigStart, int addressRegConfigEnd,
                                   int addressRegStateStart, int addressRegStateEnd)
{
    cfgStart = addressRegConfigStart;
    cfgEnd = addressRegConfigEnd;
    stateStart = addressRegStateStart;
    stateEnd = addressRegStateEnd;
    cfgCount = cfgEnd - cfgStart + 1;
    stateCount = stateEnd - stateStart + 1;
    totalCount = cfgCount + stateCount;
}

bool MainWindow::modbusConnected() const
{
    return link && link->isConnected();
}

void MainWindow::modbusInitiate()
{
    pollCount = 0;
    replyCount = 0;
    link = new ModbusLink(this);
    modbusDevice = link->client();
    link->setUnitSource([this](ModbusLink::Request read) { return readUnit(read); });
    link->setAddressSource([this] { return serverAddress(); });
    connect(modbusDevice, &QModbusDevice::errorOccurred, this, &MainWindow::showModbusError);
    connect(link, &ModbusLink::readGoingOut, statusBar(), &QStatusBar::clearMessage);
    connect(link, &ModbusLink::readFinished, this, &MainWindow::readReady);
    connect(link, &ModbusLink::writeFinished, this, &MainWindow::writeReady);
    connect(&pollTimer, &QTimer::timeout, this, &MainWindow::pollStatusRegisters);
    pollTimer.start(2000);
}

void MainWindow::showModbusError()
{
    // Errors of a link that is closed, or being closed, are no news: the client's timers can
    // still fire after our own disconnect.
    if (modbusLinkLost || !modbusConnected())
        return;
    statusBar()->showMessage(modbusDevice->errorString(), 5000);
    // A vanished line leaves the client connected, raising a read error over and over and
    // never finishing later replies; close the link as the connect button would.
    if (lineFailure(modbusDevice->error()) && modbusConnected()) {
        modbusLinkLost = true;
        QMetaObject::invokeMethod(this, [this] {
            if (modbusConnected())
                on_pushButtonOpenPort_clicked();
        }, Qt::QueuedConnection);
    }
}

bool MainWindow::modbusToggleConnect()
{
    if (modbusConnected()) {
        // A lost line closes the link through here too; what that aborts is still reported.
        modbusDisconnect(!modbusLinkLost);
        form->pushButtonCfgRead->setEnabled(false);
        form->pushButtonCfgWrite->setEnabled(false);
        return false;
    }
    modbusLinkLost = false;
    if (link->open({portName, parity, baudRate, dataBits, stopBits})) {
        versionPending = true;
        form->pushButtonCfgRead->setEnabled(true);
        form->pushButtonCfgWrite->setEnabled(true);
        on_pushButtonCfgRead_clicked();
        return true;
    }
    statusBar()->showMessage(tr("Ошибка подключения: ") + modbusDevice->errorString(), 5000);
    form->pushButtonCfgRead->setEnabled(false);
    form->pushButtonCfgWrite->setEnabled(false);
    return false;
}

void MainWindow::modbusDisconnect(bool quietly)
{
    link->close(quietly);
}

// Asks the link for the read of a range; it goes out when the line is free, with the ranges
// in force by then.
void MainWindow::modbusReadRegisters(int start, int count)
{
    const bool status = start == stateStart && count == stateCount;
    link->askRead(status ? ModbusLink::Request::StatusRead : ModbusLink::Request::ConfigurationRead);
}

QModbusDataUnit MainWindow::readUnit(ModbusLink::Request read) const
{
    if (read == ModbusLink::Request::StatusRead)
        return QModbusDataUnit(QModbusDataUnit::HoldingRegisters, stateStart, quint16(stateCount));
    return QModbusDataUnit(QModbusDataUnit::HoldingRegisters, cfgStart, quint16(cfgCount));
}

int MainWindow::serverAddress()
{
    const QString typed = form->lineEdiSlaveAddr->text();
    const int server = ModbusFrames::serverAddressFromText(typed);
    if (server >= 0) {
        badAddressLogged = false;
        return server;
    }
    const QString text = tr("Неверный адрес устройства: %1").arg(typed);
    statusBar()->showMessage(text, 5000);
    if (!badAddressLogged || typed != loggedBadAddress) {
        badAddressLogged = true;
        loggedBadAddress = typed;
        log(text);
    }
    return server;
}

void MainWindow::on_pushButtonCfgRead_clicked()
{
    if (modbusConnected())
        modbusReadRegisters(cfgStart, cfgCount);
}

void MainWindow::pollStatusRegisters()
{
    if (!modbusConnected())
        return;
    // Setting the interval restarts the timer; with an unchanged period the running timer
    // already ticks that many milliseconds after this tick, and a restart on every tick would
    // add this handler's time and the event loop's timer rounding to each period.
    if (pollTimer.interval() != form->spinBoxStatusTime->value())
        pollTimer.setInterval(form->spinBoxStatusTime->value());
    ++pollCount;
    showPollCounter(tr("Счетчик: %1/%2").arg(pollCount).arg(replyCount));
    // Until a reply has brought the firmware version, each tick asks for it once more, in
    // turn with the polls.
    if (versionPending)
        link->askConfigurationInTurn();
    modbusReadRegisters(stateStart, stateCount);
}

// Shows the text at once unless the label got a text of this kind less than CounterRefreshMs
// ago; then the latest text follows when that time is up. A text that something else put
// into the label meanwhile stays until the next tick, as it would without the wait.
void MainWindow::showPollCounter(const QString& text)
{
    auto showHeld = [this] {
        form->label_counter_state->setText(heldCounterText);
        shownCounterText = heldCounterText;
        counterShownAt.start();
    };
    heldCounterText = text;
    const bool recent = counterShownAt.isValid() && counterShownAt.elapsed() < CounterRefreshMs;
    if (!recent || form->label_counter_state->text() != shownCounterText) {
        showHeld();
        return;
    }
    if (counterRefreshHeld)
        return;
    counterRefreshHeld = true;
    QTimer::singleShot(int(CounterRefreshMs - counterShownAt.elapsed()), this, [this, showHeld] {
        counterRefreshHeld = false;
        if (form->label_counter_state->text() == shownCounterText && heldCounterText != shownCounterText)
            showHeld();
    });
}

void MainWindow::reportReadError(const QString& text, int timeout)
{
    statusBar()->showMessage(text, timeout);
    log(text);
}

void MainWindow::readReady(const ModbusLink::Outcome& outcome)
{
    if (outcome.delivery == ModbusLink::Delivery::Refused) {
        reportReadError(tr("Ошибка чтения: ") + outcome.errorString, 5000);
        return;
    }
    if (outcome.answeredCount >= 0) {
        reportReadError(tr("Ошибка чтения 3: ответ содержит %1 регистров вместо %2")
                            .arg(outcome.answeredCount)
                            .arg(outcome.askedCount),
                        3000);
        return;
    }
    switch (outcome.error) {
    case QModbusDevice::NoError: {
        QList<quint16> values;
        values.reserve(int(outcome.unit.valueCount()));
        for (uint i = 0; i < outcome.unit.valueCount(); ++i)
            values.append(outcome.unit.value(int(i)));
        applyRegisterValues(outcome.unit.startAddress(), values);
        break;
    }
    case QModbusDevice::ProtocolError:
        reportReadError(tr("Ошибка чтения 1: %1 (Modbus exception: 0x%2)")
                            .arg(outcome.errorString)
                            .arg(ModbusFrames::hex(outcome.exceptionCode)),
                        3000);
        break;
    default:
        reportReadError(tr("Ошибка чтения 2: %1 (code: 0x%2)")
                            .arg(outcome.errorString)
                            .arg(ModbusFrames::hex(outcome.error)),
                        3000);
        break;
    }
}

void MainWindow::applyRegisterValues(int start, const QList<quint16>& values)
{
    auto setValue = [](QTableWidget* table, int row, const QString& text) {
        if (QTableWidgetItem* cell = table->item(row, 2))
            cell->setData(Qt::DisplayRole, text);
    };

    for (int i = 0; i < values.size(); ++i) {
        const int g = start + i;
        const quint16 v = values.at(i);
        if (g >= cfgStart && g <= cfgEnd) {
            // A write run sends what the cells held at its start; a reply of a read sent before
            // it must not put the device's old values back under the user's edits.
            if (!writeInProgress)
                setValue(form->tableCfg, g - cfgStart + 1,
                         g == 2 ? QString::number(v) : QString::number(qint16(v)));
            if (g == 1 && versionPending) {
                deviceVersion = qint16(v);
                checkDeviceVersion(deviceVersion);
                versionPending = false;
                modbusReadRegisters(cfgStart, cfgCount);
            }
        } else if (g >= stateStart && g <= stateEnd) {
            if (g < stateStart + 2) {
                setValue(form->tableStatus, g - stateStart + 1, QString::number(qint16(v)));
                continue;
            }
            const int offset = g - stateStart - 2;
            // A low word completes its pair; a high word without its low word is left out.
            if (offset % 2 != 0 || i + 1 >= values.size())
                continue;
            const float value = ModbusFrames::floatFromRegisters(v, values.at(i + 1));
            setValue(form->tableStatus, offset / 2 + 3, QString::number(double(value), 'f', 3));
            if (value == 0.0f)
                log(QStringLiteral("Empty data from sensor"));
            if (form->checkBox_need_to_plot->isChecked()) {
                const PlotSeriesRef ref = drawer->seriesForRegister(stateStart + 2, g);
                if (ref.keys && ref.values) {
                    ref.keys->append(double(pollCount));
                    ref.values->append(double(value));
                }
            }
        }
    }
    if (form->checkBox_need_to_plot->isChecked())
        drawer->plotQuantity(form->comboBox_vibroparameter->currentText());
    ++replyCount;
}
