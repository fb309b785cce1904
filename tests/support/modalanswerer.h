#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers modal dialogs and popup menus from a timer, the way a user would, and records
// the title and text of every message box it meets.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    struct Message
    {
        QString title;
        QString text;
    };
    // Gets the active modal widget or popup; closes it (or not) as the test wants.
    using Handler = std::function<void(QWidget*)>;

    explicit ModalAnswerer(QObject* parent = nullptr);

    // Handlers are used one per dialog, in order. Without one, a message box is accepted
    // with its escape button (OK when it has one), other dialogs are rejected and popups closed.
    void enqueue(Handler handler);
    // Clicks the named standard button of the next message box.
    void answerNext(int standardButton);

    const QList<Message>& messages() const { return seen; }
    QStringList titles() const;
    // Waits, processing events, until this many message boxes have been answered.
    bool waitForMessages(int count, int timeoutMs = 5000);
    void clear() { seen.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();
    static void answerByDefault(QWidget* widget);

    QTimer timer;
    QQueue<Handler> handlers;
    QPointer<QWidget> lastAnswered;
    QList<Message> seen;
};
