// The configuration write procedure.
#include "mainwindow.h"

#include "mainwindowform.h"
#include "modbusframes.h"
#include "platform.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QModbusClient>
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
// On a working line at the usual rates a reply finishes within the 500 ms response time-out;
// a write that outlasts this bound, waiting included, belongs to a line that has gone away or
// is too slow, and counts as timed out.
constexpr int WriteWaitBoundMs = 2000;

QString cellText(QTableWidget* table, int row)
{
    QTableWidgetItem* cell = table->item(row, ValueColumn);
    return cell ? cell->text() : QString();
}

QString writeTimedOutText(const QString& errorString, const QString& exception)
{
    return MainWindow::tr("Ошибка записи 2: %1 (Modbus exception: 0x%2)").arg(errorString, exception);
}

// A write given up at the bound reports as one that the client timed out.
QString writeBoundText()
{
    return writeTimedOutText(ModbusLink::timeoutText(), ModbusFrames::hex(QModbusPdu::ExtendedException));
}

} // namespace

void MainWindow::on_pushButtonCfgWrite_clicked()
{
    if (!modbusConnected() || writeInProgress)
        return;
    pollTimer.stop();
    setWriteInProgress(true);
    statusBar()->clearMessage();

    QTableWidget* table = form->tableCfg;
    // What the cells show at the click is what gets written, whatever happens during the waits.
    QStringList typed{QString()};
    for (int row = 1; row < table->rowCount(); ++row) {
        markCheckCell(row, Qt::transparent);
        typed << cellText(table, row);
    }

    // Register 0 is written before every row; a value it cannot hold writes no row at all.
    int registerZero = 0;
    const bool registerZeroValid = ModbusFrames::registerNumberFromText(typed.value(1), registerZero);
    bool registerZeroReported = false;
    bool allWritten = true;
    for (int row = 1; row < table->rowCount(); ++row) {
        QTableWidgetItem* check = table->item(row, CheckColumn);
        if (!check || check->data(Qt::CheckStateRole).toInt() == Qt::Unchecked)
            continue;

        const QString text = typed.value(row);
        if (!registerZeroValid) {
            markCheckCell(row, Qt::red);
            allWritten = false;
            if (!registerZeroReported)
                reportInvalidValue(0, typed.value(1));
            registerZeroReported = true;
            continue;
        }
        if (row == MeasurementModeRow && !measurementModeAccepted(text)) {
            markCheckCell(row, Qt::red);
            endWriteRun(false);
            return;
        }
        int value = 0;
        if (!ModbusFrames::registerNumberFromText(text, value)) {
            markCheckCell(row, Qt::red);
            allWritten = false;
            reportInvalidValue(row - 1, text);
            continue;
        }
        modbusWriteRegisters(0, {quint16(registerZero)});
        waitForWrite();
        if (!lastWriteOk) {
            markCheckCell(row, Qt::blue);
            allWritten = false;
            continue;
        }
        Platform::sleepMs(PauseAfterWriteMs);

        // The device keeps the firmware version in tenths of what the table shows.
        if (row == FirmwareVersionRow)
            value /= 10;
        modbusWriteRegisters(row - 1, {quint16(value)});
        waitForWrite();
        markCheckCell(row, lastWriteOk ? Qt::green : Qt::red);
        if (!lastWriteOk)
            allWritten = false;
        Platform::sleepMs(PauseAfterWriteMs);
    }
    endWriteRun(!allWritten);
}

void MainWindow::reportInvalidValue(int address, const QString& text)
{
    showWriteError(tr("Ошибка записи 5: регистр %1, значение \"%2\" не является числом от -32768 до 65535")
                       .arg(QString::number(address), text));
}

bool MainWindow::measurementModeAccepted(const QString& text)
{
    const int mode = ModbusFrames::valueFromText(text);
    if (mode >= 0 && mode <= 3)
        return true;
    QMessageBox::warning(this, tr("Внимание"),
                         tr("Режим измерения принимает значения от 0 до 3 включительно, где: \n\n")
                             + tr("0 - измерение по модулю осей\n") + tr("1 - измерение по оси X\n")
                             + tr("2 - измерение по оси Y\n") + tr("3 - измерение по оси Z\n"),
                         QMessageBox::Ok, QMessageBox::NoButton);
    return false;
}

// Both ends of a run: reads and polls may go out again, and a table load held back during the
// run is done now, its new table then wanting its values.
void MainWindow::endWriteRun(bool readConfiguration)
{
    writeInProgress = false;
    pollTimer.start(form->spinBoxStatusTime->value());
    if (tableLoadHeld && heldLoadKeepsCells) {
        tableLoadHeld = false;
        reloadTablesInLanguage();
    } else if (tableLoadHeld) {
        tableLoadHeld = false;
        checkDeviceVersion(heldTableVersion);
        readConfiguration = true;
    }
    if (readConfiguration)
        modbusReadRegisters(cfgStart, cfgCount);
    // The link hears of the end last, so that the configuration read asked above goes out
    // before the next status read.
    link->setWriteRun(false);
}

void MainWindow::setWriteInProgress(bool running)
{
    writeInProgress = running;
    link->setWriteRun(running);
}

void MainWindow::markCheckCell(int row, const QColor& colour)
{
    if (QTableWidgetItem* check = form->tableCfg->item(row, CheckColumn))
        check->setBackground(QBrush(colour));
}

// The wait has a bound of its own, which covers the wait for a free line too.
void MainWindow::waitForWrite()
{
    while (!lastWriteFinished) {
        if (writeClock.elapsed() > WriteWaitBoundMs) {
            link->abandonWrite();
            failWrite(writeBoundText());
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        Platform::sleepMs(WaitStepMs);
    }
}

void MainWindow::showWriteError(const QString& text)
{
    statusBar()->showMessage(text, 3000);
    log(text);
}

void MainWindow::failWrite(const QString& text)
{
    showWriteError(text);
    lastWriteFinished = true;
}

void MainWindow::modbusWriteRegisters(int start, const QList<quint16>& values)
{
    lastWriteOk = false;
    lastWriteFinished = false;
    writeClock.start();
    link->askWrite(QModbusRequest(QModbusRequest::WriteMultipleRegisters,
                                  ModbusFrames::writeMultipleRegistersData(start & 0xFFFF, values)));
}

void MainWindow::writeReady(const ModbusLink::Outcome& outcome)
{
    switch (outcome.delivery) {
    case ModbusLink::Delivery::BadAddress:
        lastWriteFinished = true;
        return;
    case ModbusLink::Delivery::Refused:
        failWrite(tr("Ошибка записи 4: ") + outcome.errorString);
        return;
    case ModbusLink::Delivery::Sent:
        break;
    }
    const QString exception = ModbusFrames::hex(outcome.exceptionCode);
    switch (outcome.error) {
    case QModbusDevice::NoError:
        lastWriteOk = true;
        // Finished on return, as a broadcast is: a success, and quiet.
        if (!outcome.finishedOnSend)
            statusBar()->showMessage(tr("Успешно!"), 3000);
        lastWriteFinished = true;
        break;
    case QModbusDevice::ProtocolError:
        failWrite(tr("Ошибка записи 1: %1 (Modbus exception: 0x%2)").arg(outcome.errorString, exception));
        break;
    case QModbusDevice::TimeoutError:
        failWrite(writeTimedOutText(outcome.errorString, exception));
        break;
    default:
        failWrite(tr("Ошибка записи 3: %1 (code: 0x%2)")
                      .arg(outcome.errorString, ModbusFrames::hex(outcome.error)));
        break;
    }
}

void MainWindow::on_tableCfg_itemClicked(QTableWidgetItem* item)
{
    if (item->column() == CheckColumn && item->row() != 0
        && item->data(Qt::CheckStateRole).toInt() == Qt::Unchecked)
        item->setBackground(QBrush(Qt::transparent));
}
