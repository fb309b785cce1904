// UART console and macros.
#include "mainwindow.h"

#include "mainwindowform.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFormat>
#include <QTime>

namespace {

// The console keeps the newest this many lines.
constexpr int ConsoleMaxLines = 5000;
// While lines pour in, up to this many more stay until the next trim: removing the oldest
// lines lays out the whole console again, so it is done in batches.
constexpr int ConsoleTrimSlack = 500;
// The longest a line beyond the cap waits for its trim when lines stop coming.
constexpr int ConsoleTrimDelayMs = 100;
// A device line longer than this is shown in pieces of this many bytes; a line feed that has
// not come after this many bytes is not waited for. Laying out one line costs more than its
// length, so long lines would stall the window.
constexpr int MaxLineBytes = 4096;
// One pass over the received lines stops after this long and continues from the event loop,
// so that input and painting run between passes.
constexpr int ConsolePassBudgetMs = 20;
// Lines of one pass go into the console in edits of about this many characters.
constexpr int ConsoleEditChars = 16384;
// The port reads no more than this ahead of the console; beyond it the line waits in the system.
constexpr qint64 UartReadBufferBytes = 1 << 20;
static_assert(UartReadBufferBytes > MaxLineBytes + 1, "a full read buffer must hold a whole line");

QByteArray terminatorFor(int eofIndex)
{
    switch (eofIndex) {
    case 1: return QByteArrayLiteral("\r");
    case 2: return QByteArrayLiteral("\n");
    case 3: return QByteArrayLiteral("\r\n");
    case 4: return QByteArrayLiteral("\n\r");
    default: return {};
    }
}

bool isUtf8Continuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// Where to cut `pending`, which holds more than `limit` bytes, without splitting a UTF-8 sequence.
int cutPosition(const QByteArray& pending, int limit)
{
    int cut = limit;
    while (cut > limit - 3 && isUtf8Continuation(pending.at(cut)))
        --cut;
    return isUtf8Continuation(pending.at(cut)) ? limit : cut;
}

// The text with the characters that a text document takes for the end of a paragraph (or of a
// visual line) replaced, so that one device line stays one console line.
QString asOneParagraph(QString text)
{
    for (QChar& c : text) {
        switch (c.unicode()) {
        case u'\r':
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
        case 0xFDD0: // frame start and end marks of QTextDocument
        case 0xFDD1:
            c = QChar::ReplacementCharacter;
            break;
        default:
            break;
        }
    }
    return text;
}

QTextCharFormat consoleFormat()
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::blue));
    return format;
}

} // namespace

void MainWindow::uartInitiate()
{
    serialPort = new QSerialPort(this);
    serialPort->setReadBufferSize(UartReadBufferBytes);
    // No undo history: it would keep every line ever shown.
    form->console->setUndoRedoEnabled(false);
    consoleDrainTimer.setSingleShot(true);
    consoleDrainTimer.setInterval(0);
    consoleTrimTimer.setSingleShot(true);
    consoleTrimTimer.setInterval(ConsoleTrimDelayMs);
    connect(&consoleDrainTimer, &QTimer::timeout, this, &MainWindow::drainReceivedLines);
    connect(&consoleTrimTimer, &QTimer::timeout, this, &MainWindow::trimConsole);
    connect(serialPort, &QSerialPort::errorOccurred, this, &MainWindow::uartLineError);
}

bool MainWindow::uartToggleConnect()
{
    if (serialPort->isOpen()) {
        serialPort->close();
        return false;
    }
    serialPort->setPortName(portName);
    serialPort->setBaudRate(baudRate, QSerialPort::AllDirections);
    serialPort->setDataBits(QSerialPort::DataBits(dataBits));
    serialPort->setParity(QSerialPort::Parity(parity));
    serialPort->setStopBits(QSerialPort::StopBits(stopBits));
    serialPort->setFlowControl(QSerialPort::NoFlowControl);
    uartLinkLost = false;
    if (serialPort->open(QIODevice::ReadWrite)) {
        if (!uartReadConnection)
            uartReadConnection = connect(serialPort, &QSerialPort::readyRead, serialPort,
                                         [this] { uartReadyRead(); }, Qt::DirectConnection);
        return true;
    }
    QMessageBox::warning(this, tr("Ошибка"), tr("Выбранный порт недоступен"));
    return false;
}

void MainWindow::uartLineError()
{
    const QSerialPort::SerialPortError error = serialPort->error();
    const bool lineFailure = error == QSerialPort::ResourceError || error == QSerialPort::ReadError
                             || error == QSerialPort::WriteError;
    if (!lineFailure || !serialPort->isOpen() || uartLinkLost)
        return;
    uartLinkLost = true;
    statusBar()->showMessage(serialPort->errorString(), 5000);
    // A vanished line leaves the port open, raising the error over and over from its
    // notifier; it is closed once control is back in the event loop.
    QMetaObject::invokeMethod(this, &MainWindow::closeLostUartLink, Qt::QueuedConnection);
}

void MainWindow::closeLostUartLink()
{
    if (!serialPort->isOpen())
        return;
    if (protocol == UartRaw)
        on_pushButtonOpenPort_clicked();
    else
        uartToggleConnect();
}

void MainWindow::uartReadyRead()
{
    // A pass that is due takes these bytes too.
    if (!consoleDrainTimer.isActive())
        drainReceivedLines();
}

void MainWindow::drainReceivedLines()
{
    QElapsedTimer pass;
    pass.start();
    consoleDraining = true;
    QByteArray line;
    while (pass.elapsed() < ConsolePassBudgetMs && takeReceivedLine(line)) {
        showReceivedLine(line);
        if (consolePendingText.size() >= ConsoleEditChars)
            flushConsole();
    }
    consoleDraining = false;
    flushConsole();
    if (serialPort->canReadLine() || serialPort->bytesAvailable() > MaxLineBytes)
        consoleDrainTimer.start();
    else if (serialPort->bytesAvailable() > 0)
        // A full read buffer stops the port reading from the line, and only a read that asks
        // for more than the buffer holds starts it again.
        serialPort->peek(serialPort->bytesAvailable() + 1);
}

bool MainWindow::takeReceivedLine(QByteArray& line)
{
    if (!serialPort->canReadLine() && serialPort->bytesAvailable() <= MaxLineBytes)
        return false;
    // A line feed right after the longest line still belongs to it; readLine() leaves room
    // for a terminating zero in its size.
    line = serialPort->readLine(MaxLineBytes + 2);
    if (line.endsWith('\n'))
        return true;
    const int cut = cutPosition(line, MaxLineBytes);
    for (int i = line.size() - 1; i >= cut; --i)
        serialPort->ungetChar(line.at(i));
    line.truncate(cut);
    return true;
}

void MainWindow::showReceivedLine(const QByteArray& line)
{
    const int nul = line.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? line : line.left(nul)).trimmed();
    if (!text.isEmpty())
        printConsole(text);
}

void MainWindow::printConsole(QString string)
{
    consolePendingText += QLatin1Char('\n');
    if (!string.isEmpty() && form->checkBox_consoleViewTime->isChecked())
        consolePendingText += QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz > "));
    consolePendingText += asOneParagraph(string);
    if (!consoleDraining)
        flushConsole();
}

void MainWindow::flushConsole()
{
    if (consolePendingText.isEmpty())
        return;
    QTextEdit* console = form->console;
    QTextDocument* document = console->document();
    // Inserted as plain text, device text is never taken for markup and loads nothing.
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(document->isEmpty() ? consolePendingText.mid(1) : consolePendingText, consoleFormat());
    consolePendingText.clear();
    if (document->blockCount() > ConsoleMaxLines + ConsoleTrimSlack)
        trimConsole();
    else if (document->blockCount() > ConsoleMaxLines && !consoleTrimTimer.isActive())
        consoleTrimTimer.start();
    if (form->checkBox_consoleAutoscroll->isChecked()) {
        QTextCursor cursor = console->textCursor();
        cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
        console->setTextCursor(cursor);
    }
}

void MainWindow::trimConsole()
{
    consoleTrimTimer.stop();
    // The document drops its oldest lines in one edit and frees their text; the limit is
    // lifted again so that it does not trim line by line.
    QTextDocument* document = form->console->document();
    document->setMaximumBlockCount(ConsoleMaxLines);
    document->setMaximumBlockCount(0);
}

void MainWindow::on_pushButton_sendUart_clicked()
{
    const QByteArray terminator = terminatorFor(form->comboBox_EOF->currentIndex());
    serialPort->write(form->lineEdit_commandUart->text().toUtf8() + terminator);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        on_pushButton_sendUart_clicked();
}

void MainWindow::on_pushButton_clearConsole_clicked()
{
    form->console->clear();
}

void MainWindow::configureMacroses()
{
    auto* menu = new QMenu(this);
    menu->addSection(QStringLiteral("Макросы"));
    const struct {
        QString text;
        void (MainWindow::*macro)();
    } entries[] = {
        {QStringLiteral("Начать измерение..."), &MainWindow::macroStartMeasurement},
        {QStringLiteral("Изменить динамических диапазон"), &MainWindow::macroChangeDynamicRange},
        {QStringLiteral("Изменить скорость обмена"), &MainWindow::macroChangeBaudrate},
        {QStringLiteral("Запросить данные"), &MainWindow::macroRequestData},
        {QStringLiteral("Запросить конфигурацию"), &MainWindow::macroRequestConfig},
        {QStringLiteral("Перезагрузить изделие"), &MainWindow::macroRebootDevice},
        {QStringLiteral("Сбросить конфигурацию"), &MainWindow::macroResetConfig},
        {QStringLiteral("Сбросить до заводских"), &MainWindow::macroFactoryReset},
    };
    for (const auto& entry : entries) {
        QAction* action = menu->addAction(entry.text);
        action->setShortcut(QKeySequence());
        connect(action, &QAction::triggered, this, entry.macro);
    }
    connect(form->pushButton_macros, &QPushButton::clicked, this, [this, menu] { showMacrosMenu(menu); });
}

void MainWindow::showMacrosMenu(QMenu* menu)
{
    QPushButton* button = form->pushButton_macros;
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

void MainWindow::writeMacroCommand(const QString& command)
{
    serialPort->write((command + QLatin1Char('\n')).toUtf8());
}

void MainWindow::macroStartMeasurement()
{
    bool axisChosen = false;
    const QStringList axes{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("A")};
    const QString axis =
        QInputDialog::getItem(this, tr("Ось измерения"), tr("Выберите ось:"), axes, 2, false, &axisChosen);
    // The time is asked for even when no axis was chosen; its Cancel gives the start value.
    const int seconds = QInputDialog::getInt(this, tr("Время измерения"), tr("Введите время (сек):"), 1, 1, 30, 1);
    if (axisChosen)
        writeMacroCommand(QStringLiteral(":DATA_START %1 %2").arg(axis).arg(seconds));
}

void MainWindow::macroChangeDynamicRange()
{
    bool ok = false;
    const QStringList ranges{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"),
                             QStringLiteral("16"), QStringLiteral("32"), QStringLiteral("64")};
    const QString range =
        QInputDialog::getItem(this, tr("Динамический диапазон"), tr("Выберите диапазон:"), ranges, 3, false, &ok);
    if (ok)
        writeMacroCommand(QStringLiteral(":G_CHANGE %1").arg(range));
}

void MainWindow::macroChangeBaudrate()
{
    bool ok = false;
    const int rate = QInputDialog::getInt(this, tr("Скорость обмена"), tr("Выберите скорость (от 100 до 2 000 000):"),
                                          115200, 100, 2000000, 100, &ok);
    if (ok)
        writeMacroCommand(QStringLiteral(":BAUDRATE_CHANGE %1").arg(rate));
}

void MainWindow::macroRequestData()
{
    writeMacroCommand(QStringLiteral(":DATA_SEND"));
}

void MainWindow::macroRequestConfig()
{
    writeMacroCommand(QStringLiteral(":CONFIG_GET"));
}

void MainWindow::macroRebootDevice()
{
    writeMacroCommand(QStringLiteral(":DEVICE_RESET"));
}

void MainWindow::macroResetConfig()
{
    const auto answer = QMessageBox::question(this, tr("Подтверждение"),
                                              tr("Вы уверены, что хотите сбросить конфигурацию устройства?"),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        writeMacroCommand(QStringLiteral(":CONFIG_DEFAULT"));
}

void MainWindow::macroFactoryReset()
{
    const auto answer = QMessageBox::warning(
        this, tr("Внимание!"),
        tr("Это действие сбросит устройство до заводских настроек!\nВсе текущие параметры будут потеряны.\n\nПродолжить?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        writeMacroCommand(QStringLiteral(":FACTORY_RESET"));
}
