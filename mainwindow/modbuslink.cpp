#include "modbuslink.h"

#include <QModbusPdu>
#include <QModbusReply>
#include <QModbusRtuSerialMaster>
#include <QVariant>

namespace {

// A Write Multiple Registers answer echoes the start address and the quantity of its request.
constexpr int WriteEchoBytes = 4;
// Timer slack the client's own timers may take beyond their interval.
constexpr int CloseSettlingMarginMs = 5;
// How long after a write that timed out a write with the same echo waits.
constexpr int LikeWriteWaitMs = 3 * ModbusLink::ResponseTimeoutMs;

} // namespace

ModbusLink::ModbusLink(QObject* parent)
    : QObject(parent)
    , modbus(new QModbusRtuSerialMaster(this))
{
    lateAnswerHold.setSingleShot(true);
    ownAnswerDeadline.setSingleShot(true);
    lateAnswerWait.setSingleShot(true);
    closeSettling.setSingleShot(true);
    closeSettling.setTimerType(Qt::PreciseTimer);
    connect(&closeSettling, &QTimer::timeout, this, &ModbusLink::sendNext);
    connect(&lateAnswerWait, &QTimer::timeout, this, &ModbusLink::sendNext);
    connect(&lateAnswerHold, &QTimer::timeout, this, &ModbusLink::sendNext);
    connect(&ownAnswerDeadline, &QTimer::timeout, this, &ModbusLink::ownAnswerTimedOut);
}

QString ModbusLink::timeoutText()
{
    return QStringLiteral("Request timeout.");
}

QModbusClient* ModbusLink::client() const
{
    return modbus;
}

bool ModbusLink::isConnected() const
{
    return modbus->state() == QModbusDevice::ConnectedState;
}

void ModbusLink::setUnitSource(UnitSource source)
{
    unitSource = std::move(source);
}

void ModbusLink::setAddressSource(AddressSource source)
{
    addressSource = std::move(source);
}

bool ModbusLink::open(const LineParameters& line)
{
    modbus->setConnectionParameter(QModbusDevice::SerialPortNameParameter, line.portName);
    modbus->setConnectionParameter(QModbusDevice::SerialParityParameter, line.parity);
    modbus->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, line.baudRate);
    modbus->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, line.dataBits);
    modbus->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, line.stopBits);
    // The client keeps the largest inter-frame delay it ever computed; start again from
    // the delay of the current baud rate.
    modbus->setInterFrameDelay(0);
    modbus->setTimeout(ResponseTimeoutMs);
    modbus->setNumberOfRetries(0);
    return modbus->connectDevice();
}

// Wanted reads go with the link; a hold that runs keeps running, as a late answer to a
// request of the closed link may still reach a link opened at once.
void ModbusLink::close(bool quietly)
{
    configurationWanted = false;
    statusWanted = false;
    closingQuietly = quietly;
    modbus->disconnectDevice();
    closingQuietly = false;
    // The client schedules its next step one inter-frame delay ahead and cannot take that back
    // on a close; on a link opened before it has run, that step would send the first request
    // twice, and the copy's answer would be taken for the next request.
    const int delayMs = (modbus->interFrameDelay() + 999) / 1000;
    closeSettling.start(delayMs + delayMs / 10 + CloseSettlingMarginMs);
}

void ModbusLink::askRead(Request read)
{
    if (!isConnected())
        return;
    if (read == Request::ConfigurationRead) {
        configurationWanted = true;
        configurationInTurn = false;
    } else {
        statusWanted = true;
    }
    sendNext();
}

void ModbusLink::askConfigurationInTurn()
{
    if (!isConnected() || readPending(Request::ConfigurationRead))
        return;
    configurationWanted = true;
    configurationInTurn = true;
    sendNext();
}

bool ModbusLink::isWanted(Request read) const
{
    return read == Request::ConfigurationRead ? configurationWanted : statusWanted;
}

bool ModbusLink::readPending(Request read) const
{
    return isWanted(read) || (lineTaken && onLine.request == read);
}

void ModbusLink::askWrite(const QModbusRequest& request)
{
    wantedWrite = request;
    writeWanted = true;
    sendNext();
}

void ModbusLink::abandonWrite()
{
    writeWanted = false;
    if (lineTaken && onLine.request == Request::Write)
        onLine.abandoned = true;
}

void ModbusLink::setWriteRun(bool running)
{
    writeRun = running;
    if (!running)
        sendNext();
}

// The one place that decides what goes out: the run's write first, then, outside a run, an
// asked configuration read, then the status read, which takes turns with a configuration read
// asked in turn so that neither keeps the other waiting. Nothing goes out while a request is
// on the line or a late answer may still come, except a write without a link, which fails at once.
void ModbusLink::sendNext()
{
    if (writeWanted && !isConnected()) {
        sendWrite();
        return;
    }
    if (lineTaken || lateAnswerHold.isActive() || closeSettling.isActive())
        return;
    if (writeWanted) {
        if (!waitsForLateAnswer(echoOf(wantedWrite)))
            sendWrite();
        return;
    }
    if (writeRun || !isConnected())
        return;
    const bool statusFirst = statusWanted && configurationInTurn && lastReadWasConfiguration;
    for (Request read : {statusFirst ? Request::StatusRead : Request::ConfigurationRead,
                         statusFirst ? Request::ConfigurationRead : Request::StatusRead}) {
        if (isWanted(read) && sendRead(read))
            return;
    }
}

// What a write's answer repeats of it: the function, the start address and the quantity.
QByteArray ModbusLink::echoOf(const QModbusPdu& pdu)
{
    return char(pdu.functionCode()) + pdu.data().left(WriteEchoBytes);
}

// True while a write with the same echo timed out too recently; sendNext runs again when the
// wait is over.
bool ModbusLink::waitsForLateAnswer(const QByteArray& echo)
{
    forgetExpiredLateAnswers();
    for (const LateAnswer& late : qAsConst(lateAnswers)) {
        if (late.echo != echo)
            continue;
        const int left = int(late.until.remainingTime());
        if (!lateAnswerWait.isActive() || left < lateAnswerWait.remainingTime())
            lateAnswerWait.start(left);
        return true;
    }
    return false;
}

void ModbusLink::forgetExpiredLateAnswers()
{
    for (int i = lateAnswers.size() - 1; i >= 0; --i) {
        if (lateAnswers.at(i).until.hasExpired())
            lateAnswers.removeAt(i);
    }
}

// False when nothing went out; the read is no longer wanted either way.
bool ModbusLink::sendRead(Request read)
{
    (read == Request::ConfigurationRead ? configurationWanted : statusWanted) = false;
    const QModbusDataUnit unit = unitSource(read);
    // Before any register table has loaded no register is known: a read of none is no read.
    if (unit.valueCount() == 0)
        return false;
    const int server = addressSource();
    if (server < 0)
        return false;
    emit readGoingOut();
    QModbusReply* reply = modbus->sendReadRequest(unit, server);
    if (!reply) {
        emit readFinished(refusedOutcome(read, Delivery::Refused));
        return false;
    }
    if (reply->isFinished()) {
        reply->deleteLater();
        return false;
    }
    putOnLine(read, reply, server);
    onLine.askedCount = int(unit.valueCount());
    lastReadWasConfiguration = read == Request::ConfigurationRead;
    return true;
}

void ModbusLink::sendWrite()
{
    writeWanted = false;
    const int server = addressSource();
    if (server < 0) {
        emit writeFinished(refusedOutcome(Request::Write, Delivery::BadAddress));
        return;
    }
    QModbusReply* reply = modbus->sendRawRequest(wantedWrite, server);
    if (!reply) {
        emit writeFinished(refusedOutcome(Request::Write, Delivery::Refused));
        return;
    }
    if (reply->isFinished()) {
        reply->deleteLater();
        Outcome outcome = finishedOutcome(Request::Write, reply);
        outcome.finishedOnSend = true;
        emit writeFinished(outcome);
        return;
    }
    putOnLine(Request::Write, reply, server);
    onLine.echo = echoOf(wantedWrite);
}

void ModbusLink::putOnLine(Request request, QModbusReply* reply, int server)
{
    lineTaken = true;
    onLine = OnLine();
    onLine.request = request;
    onLine.reply = reply;
    onLine.broadcast = server == 0;
    onLine.sentAt.start();
    connect(reply, &QModbusReply::finished, this, [this, reply] { replyFinished(reply); });
}

void ModbusLink::replyFinished(QModbusReply* reply)
{
    reply->deleteLater();
    if (!lineTaken || reply != onLine.reply)
        return;
    onLine.reply = nullptr;
    if (reply->error() == QModbusDevice::NoError && !isOwnAnswer(reply)) {
        // The client matches answers by server and function alone, so this is the late
        // answer of an earlier request; this request's own may still come.
        if (onLine.request != Request::Write)
            onLine.answeredCount = int(reply->result().valueCount());
        ownAnswerDeadline.start(int(qMax<qint64>(0, ResponseTimeoutMs - onLine.sentAt.elapsed())));
        return;
    }
    endOnLine(finishedOutcome(onLine.request, reply));
}

bool ModbusLink::isOwnAnswer(const QModbusReply* reply) const
{
    if (onLine.broadcast)
        return true;
    const QModbusResponse answer = reply->rawResult();
    if (onLine.request == Request::Write)
        return echoOf(answer) == onLine.echo;
    return int(reply->result().valueCount()) == onLine.askedCount;
}

void ModbusLink::ownAnswerTimedOut()
{
    Outcome outcome;
    outcome.request = onLine.request;
    outcome.error = QModbusDevice::TimeoutError;
    outcome.errorString = timeoutText();
    outcome.answeredCount = onLine.answeredCount;
    outcome.askedCount = onLine.askedCount;
    // A read of a link that has closed meanwhile is no news.
    if (onLine.request != Request::Write && !isConnected())
        onLine.abandoned = true;
    endOnLine(outcome);
}

void ModbusLink::endOnLine(Outcome outcome)
{
    const OnLine ended = onLine;
    lineTaken = false;
    onLine = OnLine();
    if (outcome.error == QModbusDevice::TimeoutError) {
        lateAnswerHold.start(ResponseTimeoutMs);
        forgetExpiredLateAnswers();
        if (ended.request == Request::Write)
            lateAnswers.append({ended.echo, QDeadlineTimer(qMax<qint64>(0, LikeWriteWaitMs - ended.sentAt.elapsed()))});
    }
    // Values that came during a run are not shown, so the configuration is still to be read.
    if (ended.request == Request::ConfigurationRead && writeRun && outcome.error == QModbusDevice::NoError) {
        configurationWanted = true;
        configurationInTurn = false;
    }
    const bool quiet = ended.abandoned
                       || (closingQuietly && ended.request != Request::Write
                           && outcome.error == QModbusDevice::ReplyAbortedError);
    if (!quiet) {
        if (ended.request == Request::Write)
            emit writeFinished(outcome);
        else
            emit readFinished(outcome);
    }
    sendNext();
}

ModbusLink::Outcome ModbusLink::finishedOutcome(Request request, const QModbusReply* reply) const
{
    Outcome outcome;
    outcome.request = request;
    outcome.error = reply->error();
    outcome.errorString = reply->errorString();
    outcome.exceptionCode = reply->rawResult().exceptionCode();
    if (outcome.error == QModbusDevice::NoError && request != Request::Write)
        outcome.unit = reply->result();
    return outcome;
}

ModbusLink::Outcome ModbusLink::refusedOutcome(Request request, Delivery delivery) const
{
    Outcome outcome;
    outcome.request = request;
    outcome.delivery = delivery;
    if (delivery == Delivery::Refused)
        outcome.errorString = modbus->errorString();
    return outcome;
}
