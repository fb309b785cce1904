/*
 * Polls for the active popup or modal widget, records it if it is a message box, and posts one
 * handler for it to the event loop: the next queued one, or the default. The last widget answered
 * is remembered until it hides, so that one showing uses up one handler however many timer ticks
 * it lasts. Nothing is answered unless events are processed.
 */
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>

ModalAnswerer::ModalAnswerer(QObject* parent)
    : QObject(parent)
{
    timer.setInterval(15);
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start();
}

void ModalAnswerer::enqueue(Handler handler)
{
    handlers.enqueue(std::move(handler));
}

void ModalAnswerer::answerNext(int standardButton)
{
    // Used up by whichever widget comes next. One that is no message box, or a box without this
    // button, is left open.
    enqueue([standardButton](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box)
            return;
        if (QAbstractButton* button = box->button(QMessageBox::StandardButton(standardButton)))
            button->click();
    });
}

QStringList ModalAnswerer::titles() const
{
    QStringList result;
    for (const Message& message : seen)
        result << message.title;
    return result;
}

bool ModalAnswerer::waitForMessages(int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Counts everything recorded since the last clear(), not since this call: with two messages
    // already seen, a count of 3 waits for one more.
    while (seen.size() < count && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return seen.size() >= count;
}

void ModalAnswerer::poll()
{
    QWidget* widget = QApplication::activePopupWidget();
    if (!widget)
        widget = QApplication::activeModalWidget();
    if (!widget || !widget->isVisible() || widget == lastAnswered)
        return;
    // Set before the handler is posted, or the next tick could take a second handler for the same
    // widget.
    lastAnswered = widget;
    // A widget shown again later, such as a popup menu kept for reuse, is answered again.
    widget->installEventFilter(this);
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        seen.append({box->windowTitle(), box->text()});
    // Answered from the event loop, not from this timer slot: an answer that opens a further
    // dialog runs its nested loop, in which this timer must keep firing.
    Handler handler = handlers.isEmpty() ? Handler(&ModalAnswerer::answerByDefault) : handlers.dequeue();
    // The widget may be destroyed before the posted call runs; the guarded pointer is then null
    // and the handler is skipped.
    QPointer<QWidget> target(widget);
    QMetaObject::invokeMethod(this, [handler, target] {
        if (target)
            handler(target);
    }, Qt::QueuedConnection);
}

bool ModalAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    // Hiding ends one showing. The filter comes off here because poll() installs it again at the
    // next one.
    if (event->type() == QEvent::Hide && watched == lastAnswered) {
        watched->removeEventFilter(this);
        lastAnswered = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

void ModalAnswerer::answerByDefault(QWidget* widget)
{
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        QAbstractButton* button = box->button(QMessageBox::Ok);
        if (!button)
            button = box->escapeButton();
        if (button)
            button->click();
        else
            box->reject();
    } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        dialog->reject();
    } else {
        widget->close();
    }
}
