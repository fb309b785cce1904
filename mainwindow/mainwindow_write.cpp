// The configuration write procedure.
#include "mainwindow.h"

#include "mainwindowform.h"
#include "modbusframes.h"
#include "platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QModbusClient>
#include <QModbusReply>
#include <QModbusRequest>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>

namespace {

constexpr int ValueColumn = 2;
constexpr int CheckColumn = 3;
constexpr int FirmwareVersionRow = 2;
constexpr int MeasurementModeRow = 10;
// The device needs this rest after each write before it takes the next request.
constexpr int PauseAfterWriteMs = 200;
constexpr int WaitStepMs = 10;
// Replies always finish within the 500 ms response time-out while the line works; a wait
// that outlasts this bound belongs to a line that has gone away.
constexpr int WriteWaitBoundMs = 2000;

QString cellText(QTableWidget* table, int row)
{
    QTableWidgetItem* cell = table->item(row, ValueColumn);
    return cell ? cell->text() : QString();
}

} // namespace

void MainWindow::on_pushButtonCfgWrite_clicked()
{
    if (!modbusConnected() || writeInProgress)
        return;
    pollTimer.stop();
    writeInProgress = true;
    statusBar()->clearMessage();

    QTableWidget* table = form->tableCfg;
    for (int row = 1; row < table->rowCount(); ++row)
        markCheckCell(row, Qt::transparent);

    bool allWritten = true;
    QList<quint16> values;
    for (int row = 1; row < table->rowCount(); ++row) {
        QTableWidgetItem* check = table->item(row, CheckColumn);
        if (!check || check->data(Qt::CheckStateRole).toInt() == Qt::Unchecked)
            continue;

        values = {ModbusFrames::registerFromText(cellText(table, 1))};
        if (row == MeasurementModeRow && !measurementModeAccepted(row)) {
            markCheckCell(row, Qt::red);
            if (endWriteRun())
                modbusReadRegisters(cfgStart, cfgCount);
            return;
        }
        modbusWriteRegisters(0, values);
        waitForWrite();
        if (!lastWriteOk) {
            markCheckCell(row, Qt::blue);
            allWritten = false;
            continue;
        }
        Platform::sleepMs(PauseAfterWriteMs);

        int value = ModbusFrames::valueFromText(cellText(table, row));
        // The device keeps the firmware version in tenths of what the table shows.
        if (row == FirmwareVersionRow)
            value /= 10;
        values = {quint16(value)};
        modbusWriteRegisters(row - 1, values);
        waitForWrite();
        markCheckCell(row, lastWriteOk ? Qt::green : Qt::red);
        if (!lastWriteOk)
            allWritten = false;
        Platform::sleepMs(PauseAfterWriteMs);
    }
    const bool reloaded = endWriteRun();
    if (!allWritten || reloaded)
        modbusReadRegisters(cfgStart, cfgCount);
}

bool MainWindow::measurementModeAccepted(int row)
{
    const int mode = ModbusFrames::valueFromText(cellText(form->tableCfg, row));
    if (mode >= 0 && mode <= 3)
        return true;
    QMessageBox::warning(this, tr("Внимание"),
                         tr("Режим измерения принимает значения от 0 до 3 включительно, где: \n\n")
                             + tr("0 - измерение по модулю осей\n") + tr("1 - измерение по оси X\n")
                             + tr("2 - измерение по оси Y\n") + tr("3 - измерение по оси Z\n"),
                         QMessageBox::Ok, QMessageBox::NoButton);
    return false;
}

// Both ends of a run: reads and polls may go out again, and a table load held back
// during the run is done now; true when that happened, so the new table wants its values.
bool MainWindow::endWriteRun()
{
    writeInProgress = false;
    pollTimer.start(form->spinBoxStatusTime->value());
    if (!tableLoadHeld)
        return false;
    tableLoadHeld = false;
    checkDeviceVersion(heldTableVersion);
    return true;
}

void MainWindow::markCheckCell(int row, const QColor& colour)
{
    if (QTableWidgetItem* check = form->tableCfg->item(row, CheckColumn))
        check->setBackground(QBrush(colour));
}

void MainWindow::waitForWrite()
{
    QElapsedTimer clock;
    clock.start();
    while (!lastWriteFinished) {
        if (clock.elapsed() > WriteWaitBoundMs) {
            activeWriteReply = nullptr;
            lastWriteOk = false;
            lastWriteFinished = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        Platform::sleepMs(WaitStepMs);
    }
}

void MainWindow::modbusWriteRegisters(int start, const QList<quint16>& values)
{
    lastWriteOk = false;
    lastWriteFinished = false;
    const QModbusRequest request(QModbusRequest::WriteMultipleRegisters,
                                 ModbusFrames::writeMultipleRegistersData(start & 0xFFFF, values));
    const int server = serverAddress();
    if (server < 0) {
        lastWriteFinished = true;
        return;
    }
    QModbusReply* reply = modbusDevice->sendRawRequest(request, server);
    if (!reply) {
        const QString text = tr("Ошибка записи 4: ") + modbusDevice->errorString();
        statusBar()->showMessage(text, 3000);
        log(text);
        lastWriteFinished = true;
        return;
    }
    activeWriteReply = reply;
    if (reply->isFinished()) {
        // Finished on return, as a broadcast is: a success only without an error, and quiet.
        if (reply->error() == QModbusDevice::NoError) {
            activeWriteReply = nullptr;
            reply->deleteLater();
            lastWriteOk = true;
            lastWriteFinished = true;
        } else {
            writeReady(reply);
        }
        return;
    }
    connect(reply, &QModbusReply::finished, this, [this, reply] { writeReady(reply); });
}

void MainWindow::writeReady(QModbusReply* reply)
{
    reply->deleteLater();
    if (reply != activeWriteReply)
        return;
    activeWriteReply = nullptr;

    const QString exception = ModbusFrames::hex(reply->rawResult().exceptionCode());
    QString text;
    switch (reply->error()) {
    case QModbusDevice::ProtocolError:
        text = tr("Ошибка записи 1: %1 (Modbus exception: 0x%2)").arg(reply->errorString(), exception);
        break;
    case QModbusDevice::TimeoutError:
        text = tr("Ошибка записи 2: %1 (Modbus exception: 0x%2)").arg(reply->errorString(), exception);
        break;
    case QModbusDevice::NoError:
        lastWriteOk = true;
        break;
    default:
        text = tr("Ошибка записи 3: %1 (code: 0x%2)")
                   .arg(reply->errorString(), ModbusFrames::hex(reply->error()));
        break;
    }
    if (lastWriteOk) {
        statusBar()->showMessage(tr("Успешно!"), 3000);
    } else {
        statusBar()->showMessage(text, 3000);
        log(text);
    }
    lastWriteFinished = true;
}

void MainWindow::on_tableCfg_itemClicked(QTableWidgetItem* item)
{
    if (item->column() == CheckColumn && item->row() != 0
        && item->data(Qt::CheckStateRole).toInt() == Qt::Unchecked)
        item->setBackground(QBrush(Qt::transparent));
}
