#pragma once

#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "ptypair.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

// A main window set to the UART protocol whose only port is one end of a pty pair; the
// test plays the device on the other end.
struct UartRig
{
    PtyPair line;
    ModalAnswerer answerer;
    std::unique_ptr<MainWindow> window;

    bool start()
    {
        if (!line.start())
            return false;
        line.presentAsOnlyPort();
        window = std::make_unique<MainWindow>();
        access().setProtocol(MainWindow::UartRaw);
        return true;
    }
    // Opens the link with the connect button.
    bool open()
    {
        clickConnect();
        return port()->isOpen();
    }

    MainWindowTestAccess access() const { return MainWindowTestAccess(*window); }
    MainWindowForm* form() const { return access().form(); }
    QSerialPort* port() const { return access().serialPort(); }
    QString statusMessage() const { return window->statusBar()->currentMessage(); }
    void clickConnect() const { form()->pushButtonOpenPort->click(); }
    // Shows the window on the console's tab; only a shown console lays out its lines.
    void showConsole() const
    {
        form()->tabWidget->setCurrentWidget(form()->tab_console);
        window->show();
    }

    QStringList consoleLines() const
    {
        QStringList lines;
        if (form()->console->document()->isEmpty())
            return lines;
        for (QTextBlock block = form()->console->document()->begin(); block.isValid(); block = block.next())
            lines << block.text();
        return lines;
    }

    // Sends a marker line from the command line and returns what the far end received before
    // it: whatever the window wrote earlier, and nothing it should not have.
    QByteArray sentBeforeMarker()
    {
        static const QByteArray marker = QByteArrayLiteral("#marker\n");
        form()->lineEdit_commandUart->setText(QString::fromLatin1(marker.chopped(1)));
        form()->comboBox_EOF->setCurrentIndex(2);
        form()->pushButton_sendUart->click();
        if (!line.waitForTail(marker))
            return QByteArrayLiteral("<no marker>") + line.received();
        const QByteArray sent = line.received().chopped(marker.size());
        line.clearReceived();
        return sent;
    }
};
