#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QModbusDataUnit>
#include <QModbusDevice>
#include <QModbusRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QModbusClient;
class QModbusPdu;
class QModbusReply;
class QModbusRtuSerialMaster;

// The Modbus RTU link: the client, and the requests the window wants sent over it. Which of
// them goes out next is decided in one place, sendNext(), one request at a time; each
// request ends in exactly one outcome, reported by a signal, unless the window gave it up.
class ModbusLink : public QObject
{
    Q_OBJECT

public:
    enum class Request { ConfigurationRead, StatusRead, Write };

    enum class Delivery {
        Sent,
        Refused,   // the client would not send it; errorString says why
        BadAddress // the address source refused, and has said so itself
    };

    struct Outcome
    {
        Request request = Request::StatusRead;
        Delivery delivery = Delivery::Sent;
        QModbusDevice::Error error = QModbusDevice::NoError;
        QString errorString;
        int exceptionCode = 0xFF;
        // Values of a read answered without error.
        QModbusDataUnit unit;
        // The client returned the reply finished, as it does a broadcast.
        bool finishedOnSend = false;
        // A read whose only answer held another number of registers: that number, and the
        // number asked for; -1 otherwise.
        int answeredCount = -1;
        int askedCount = -1;
    };

    struct LineParameters
    {
        QString portName;
        int parity = 0;
        int baudRate = 115200;
        int dataBits = 8;
        int stopBits = 1;
    };

    // The data unit of a read, taken as the read goes out.
    using UnitSource = std::function<QModbusDataUnit(Request read)>;
    // The server address for the next request, or -1 when there is none to send to.
    using AddressSource = std::function<int()>;

    static constexpr int ResponseTimeoutMs = 500;
    // The client's own text for a request that timed out; a request that the link times out
    // itself reads the same.
    static QString timeoutText();

    explicit ModbusLink(QObject* parent = nullptr);

    QModbusClient* client() const;
    bool isConnected() const;
    void setUnitSource(UnitSource source);
    void setAddressSource(AddressSource source);

    // False when the client cannot connect; its errorString says why.
    bool open(const LineParameters& line);
    // Replies of reads aborted by a quiet close end without an outcome.
    void close(bool quietly);

    // Asking again for a read that is wanted and not yet out changes nothing. A configuration
    // read stays wanted until one that was sent after the last ask has ended outside a write run.
    void askRead(Request read);
    // A configuration read that takes turns with the status reads instead of going before them;
    // nothing changes while a configuration read is wanted or out on the line.
    void askConfigurationInTurn();
    // The write run's current write; while a run lasts, no read goes out.
    void askWrite(const QModbusRequest& request);
    // The run no longer waits for its write: a write not yet sent is dropped, one on the
    // line ends without an outcome.
    void abandonWrite();
    void setWriteRun(bool running);

signals:
    void readGoingOut();
    void readFinished(const ModbusLink::Outcome& outcome);
    void writeFinished(const ModbusLink::Outcome& outcome);

private:
    // The request on the line. Its reply is null once an answer that was not its own came:
    // its own may still come until its time-out, so the line stays taken until then.
    struct OnLine
    {
        Request request = Request::StatusRead;
        QPointer<QModbusReply> reply;
        // A write's: what its answer repeats of it.
        QByteArray echo;
        int askedCount = 0;
        int answeredCount = -1;
        bool broadcast = false;
        bool abandoned = false;
        QElapsedTimer sentAt;
    };

    void sendNext();
    bool isWanted(Request read) const;
    // Wanted, or out on the line.
    bool readPending(Request read) const;
    static QByteArray echoOf(const QModbusPdu& pdu);
    bool waitsForLateAnswer(const QByteArray& echo);
    void forgetExpiredLateAnswers();
    bool sendRead(Request read);
    void sendWrite();
    void putOnLine(Request request, QModbusReply* reply, int server);
    void replyFinished(QModbusReply* reply);
    bool isOwnAnswer(const QModbusReply* reply) const;
    void ownAnswerTimedOut();
    void endOnLine(Outcome outcome);
    Outcome finishedOutcome(Request request, const QModbusReply* reply) const;
    Outcome refusedOutcome(Request request, Delivery delivery) const;

    QModbusRtuSerialMaster* modbus = nullptr;
    UnitSource unitSource;
    AddressSource addressSource;

    bool configurationWanted = false;
    bool configurationInTurn = false;
    bool statusWanted = false;
    bool writeWanted = false;
    QModbusRequest wantedWrite;
    bool writeRun = false;
    bool lastReadWasConfiguration = false;

    bool lineTaken = false;
    OnLine onLine;
    // An answer that times out may still come late, and the client would take it for the next
    // request of its kind: after a time-out nothing new goes out for one more time-out. A late
    // answer to another write tells itself apart by its echo, but one to a write of the same
    // register cannot, so such a write waits longer, until a late answer could only come from
    // a device of no use.
    QTimer lateAnswerHold;
    struct LateAnswer
    {
        QByteArray echo;
        QDeadlineTimer until;
    };
    QList<LateAnswer> lateAnswers;
    QTimer lateAnswerWait;
    QTimer ownAnswerDeadline;
    bool closingQuietly = false;
    QTimer closeSettling;
};
