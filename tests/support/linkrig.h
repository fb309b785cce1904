/*
 * Starts a simulated device, makes it the one port the program can enumerate, and only then builds
 * the main window, while a dialog answerer polls alongside. start() must have returned true before
 * the other helpers are used, since the window they dereference is null until then. Tests act
 * through the form and read results from the window's widgets or from the device's record.
 */
#pragma once

#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "simulateddevice.h"

#include <QModbusClient>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

#include <memory>

// A main window whose only port is a simulated device on a pseudo-terminal pair.
struct LinkRig
{
    SimulatedDevice device;
    ModalAnswerer answerer;
    // Members are destroyed in reverse order, so the window goes first, while the device still has
    // its line.
    std::unique_ptr<MainWindow> window;

    bool start(const QStringList& simArgs = {})
    {
        if (!device.start(simArgs))
            return false;
        device.presentAsOnlyPort();
        window = std::make_unique<MainWindow>();
        return true;
    }

    MainWindowTestAccess access() const { return MainWindowTestAccess(*window); }
    MainWindowForm* form() const { return access().form(); }
    QString statusMessage() const { return window->statusBar()->currentMessage(); }
    bool connected() const
    {
        return access().modbusDevice()->state() == QModbusDevice::ConnectedState;
    }
    void clickConnect() const { form()->pushButtonOpenPort->click(); }

    static QString cell(QTableWidget* table, int row, int column = 2)
    {
        QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QString cfgValue(int row) const { return cell(form()->tableCfg, row); }
    QString statusValue(int row) const { return cell(form()->tableStatus, row); }

    // Recorded requests of one function, optionally for one start address.
    QList<SimulatedDevice::Request> requests(int function, int address = -1) const
    {
        QList<SimulatedDevice::Request> found;
        const auto all = device.requests();
        for (const auto& request : all) {
            // Register addresses start at 0, so a negative one can mean no filter: requests(16)
            // returns the recorded calls of function 16 at any address, requests(16, 0) only those
            // starting at 0.
            if (request.function == function && (address < 0 || request.address == address))
                found << request;
        }
        return found;
    }
};
