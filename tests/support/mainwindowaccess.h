/*
 * Wraps a reference to a main window and forwards to its members, so that tests can read its
 * state, set its line parameters and call its slots without going through the widgets. The wrapper
 * keeps no copy: a getter reads the window at the moment of the call, and a new wrapper can be
 * made whenever one is needed. The window must outlive it.
 */
#pragma once

#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowform.h"

#include <QMetaObject>
#include <QStringList>

// Lets tests look at the window's private state and run its private slots by name.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow& window) : w(window) {}

    MainWindowForm* form() const { return w.form; }
    GraphDrawer* drawer() const { return w.drawer; }
    QModbusClient* modbusDevice() const { return w.modbusDevice; }
    QStringList registerNames() const { return w.registerNames; }
    QString language() const { return w.language; }

    struct Ranges
    {
        int cfgStart, cfgEnd, stateStart, stateEnd, cfgCount, stateCount, totalCount;
    };
    Ranges ranges() const
    {
        // Filled by position. All seven are ints, so an order that differs from the struct's
        // declaration would compile and swap values unnoticed.
        return {w.cfgStart, w.cfgEnd, w.stateStart, w.stateEnd, w.cfgCount, w.stateCount, w.totalCount};
    }

    int deviceVersion() const { return w.deviceVersion; }
    int pollCount() const { return w.pollCount; }
    int replyCount() const { return w.replyCount; }
    bool writeInProgress() const { return w.writeInProgress; }

    QString portName() const { return w.portName; }
    struct LineSettings
    {
        int baudRate, dataBits, parity, stopBits;
        MainWindow::ConnectionProtocol protocol;
        bool operator==(const LineSettings& o) const
        {
            return baudRate == o.baudRate && dataBits == o.dataBits && parity == o.parity
                   && stopBits == o.stopBits && protocol == o.protocol;
        }
    };
    LineSettings lineSettings() const { return {w.baudRate, w.dataBits, w.parity, w.stopBits, w.protocol}; }
    // Assigns this member alone: data bits, parity, stop bits and protocol stay as they were, and
    // no port is opened or reconfigured here.
    void setLineSettings(int baudRate) { w.baudRate = baudRate; }
    void setLineSettings(int baudRate, int dataBits, int parity, int stopBits)
    {
        w.baudRate = baudRate;
        w.dataBits = dataBits;
        w.parity = parity;
        w.stopBits = stopBits;
    }
    void setProtocol(MainWindow::ConnectionProtocol protocol) { w.protocol = protocol; }
    QSerialPort* serialPort() const { return w.serialPort; }
    bool uartToggleConnect() { return w.uartToggleConnect(); }

    void checkDeviceVersion(int version) { w.checkDeviceVersion(version); }
    void serialPortCheckout() { w.serialPortCheckout(); }
    void log(const QString& text) { w.log(text); }
    bool inferRanges(const QString& path, int& cfgEnd, int& stateStart, int& stateEnd)
    {
        // The three references are passed straight through, so the results land in the caller's
        // variables.
        return w.rgt_infer_ranges(path, cfgEnd, stateStart, stateEnd);
    }

private:
    MainWindow& w;
};
