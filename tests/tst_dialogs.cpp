/*
 * Opens the dialogs of the main window through its menus and buttons, checks what they show, and
 * checks how the event loop ends. init() builds a fresh answerer and window, and cleanup() removes
 * them in reverse order. For a message box, a test queues recordAndAccept() before the trigger,
 * because the copied SeenBox is read as soon as the trigger returns. Tests about leaving the
 * application use execWith(), which runs a step inside a real loop and returns the exit code.
 */
#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// What a message box showed while it was open.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    QMessageBox::StandardButtons buttons;
    // Counts custom buttons too, which standardButtons does not report.
    int buttonCount = 0;
    // Turns null once the box is destroyed, while the copied texts above stay readable.
    QPointer<QMessageBox> box;
};

// The handler holds a reference to seen, so that variable must live until the box is answered. For
// a widget that is not a message box, seen keeps its defaults.
ModalAnswerer::Handler recordAndAccept(SeenBox& seen)
{
    return [&seen](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box)
            return;
        // Everything is copied before the click, because clicking Ok closes the box and it may be
        // destroyed after that. The values follow the declaration order of SeenBox.
        seen = {box->windowTitle(), box->text(), box->icon(), box->parentWidget(),
                box->standardButtons(), int(box->buttons().size()), box};
        box->button(QMessageBox::Ok)->click();
    };
}


// Runs the application's event loop with a first step queued; a loop that is not ended
// returns 99 after a generous wait.
template <typename Step>
int execWith(QObject* context, Step step)
{
    // A zero timer fires only once the loop is running. That matters because a quit requested
    // before exec() has no effect.
    QTimer::singleShot(0, context, step);
    // Being local, the guard dies on return and cannot end a later loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    return QCoreApplication::exec();
}

// UTF-8 bytes, decoded in helpBox(). The comparison is exact, so the blank line after the last
// paragraph counts too.
const char HelpText[] =
    "Чтобы запустить процесс отрисовки графика, необходимо установить флажок в окне \"Отрисовка графика "
    "в реальном времени\".\n\n"
    "Для того, чтобы выбрать измеряемую величину, необходимо нажать на выпадающий список в левой части "
    "интерфейса.\n\n"
    "Для того, чтобы отмасштабировать график по размаху сигнала, необходимо кликнуть правой кнопкой мыши "
    "(ПКМ) по окну с графиком и выбрать \"Восстановить размер\".\n\n"
    "Для того, чтобы отмасштабировать график по оси X или Y, необходимо зажать правую кнопку мыши (ПКМ) и "
    "сдвинуть мышь горизонтально (Ось X) или вертикально (Ось Y).\n\n"
    "Для того, чтобы отмасштабировать график пропорционально по оси X и Y, необходимо воспользоваться "
    "колесом мыши.\n\n"
    "Для того, чтобы сохранить изображение в формате .png, необходимо кликнуть правой кнопкой мыши (ПКМ) "
    "по окну с графиком и выбрать \"Сохранить изображение в .png\".\n\n"
    "Для того, чтобы сохранить данные в формате .csv, необходимо кликнуть правой кнопкой мыши (ПКМ) по "
    "окну с графиком и выбрать \"Сохранить данные в .csv\".\n\n"
    "Для того, чтобы очистить график, необходимо кликнуть правой кнопкой мыши (ПКМ) по окну с графиком и "
    "выбрать \"Очистить график\".\n\n";

} // namespace

class DialogsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModalAnswerer> answerer;
    std::unique_ptr<MainWindow> window;

    MainWindowForm* form() const { return MainWindowTestAccess(*window).form(); }

    // Searches only the top level of the menu bar, by visible text. Returns null when nothing
    // matches, so the caller checks first.
    QAction* aboutEntry() const
    {
        for (QAction* entry : window->menuBar()->actions()) {
            if (entry->text() == QStringLiteral("О программе..."))
                return entry;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
    }

    void init()
    {
        // The answerer comes first so that a message raised by the window's constructor would be
        // recorded.
        answerer = std::make_unique<ModalAnswerer>();
        window = std::make_unique<MainWindow>();
        QVERIFY(answerer->messages().isEmpty());
    }

    void cleanup()
    {
        window.reset();
        answerer.reset();
        // The identification dialog has no parent and survives the window. Any left open would be
        // counted by the next test.
        qDeleteAll(TestEnv::visibleDialogs());
    }

    void cleanupTestCase() { TestEnv::resetAppDir(); }

    void menusOfferTheDialogs()
    {
        const QList<QAction*> bar = window->menuBar()->actions();
        QStringList titles;
        for (QAction* entry : bar)
            titles << entry->text();
        QCOMPARE(titles, (QStringList{QStringLiteral("Сервис"), QStringLiteral("Настройки"),
                                      QStringLiteral("Language"), QStringLiteral("О программе...")}));
        // With no submenu, the entry itself is what the user triggers, as aboutBox() does.
        QVERIFY(!bar.last()->menu());
        QCOMPARE(bar.last()->parent(), static_cast<QObject*>(window.get()));

        const QList<QAction*> service = form()->menuService->actions();
        QCOMPARE(service.size(), 3);
        QCOMPARE(service.at(0), form()->action_softwareIdData);
        QCOMPARE(service.at(0)->text(), QStringLiteral("Идентификационные данные ПО"));
        QVERIFY(service.at(1)->isSeparator());
        QCOMPARE(service.at(2), form()->action_exit);
    }

    void aboutBox()
    {
        QAction* about = aboutEntry();
        QVERIFY(about);
        SeenBox seen;
        answerer->enqueue(recordAndAccept(seen));
        about->trigger();
        QCOMPARE(answerer->messages().size(), 1);
        QCOMPARE(seen.title, QStringLiteral("О программе РЗ40-Сервис"));
        QCOMPARE(seen.icon, QMessageBox::Information);
        QVERIFY2(seen.text.startsWith(QStringLiteral("РЗ40-Сервис 1.10.7\n\n")), qPrintable(seen.text));
        // Two line breaks in a row give three parts: the version line, an empty one and a closing
        // line whose wording is left open.
        const QStringList lines = seen.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QVERIFY(!lines.last().trimmed().isEmpty());
        QCOMPARE(seen.parent, nullptr);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen.buttonCount, 1);
        // Deletion may come later through the event loop, so this waits for it. Without a parent,
        // nothing else would free the box.
        QTRY_VERIFY(seen.box.isNull());
    }

    void helpBox()
    {
        SeenBox seen;
        answerer->enqueue(recordAndAccept(seen));
        form()->pushButton_help->click();
        QCOMPARE(answerer->messages().size(), 1);
        QCOMPARE(seen.title, QStringLiteral("Справка по работе с графиками"));
        QCOMPARE(seen.text, QString::fromUtf8(HelpText));
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.parent, static_cast<QWidget*>(window.get()));
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen.buttonCount, 1);
    }

    void identificationDialog()
    {
        QVERIFY(TestEnv::visibleDialogs().isEmpty());
        // No handler is queued, since the dialog is not modal: trigger() returns while it is still
        // open for inspection.
        form()->action_softwareIdData->trigger();
        const QList<QDialog*> dialogs = TestEnv::visibleDialogs();
        QCOMPARE(dialogs.size(), 1);
        QDialog* dialog = dialogs.first();
        QVERIFY(!dialog->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(dialog->parentWidget(), nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("РЗ40-Сервис"));
        QCOMPARE(dialog->minimumSize(), QSize(520, 200));

        auto* table = dialog->findChild<QTableWidget*>();
        QVERIFY(table);
        auto* layout = qobject_cast<QHBoxLayout*>(dialog->layout());
        QVERIFY(layout);
        QCOMPARE(layout->indexOf(table), 0);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->horizontalHeader()->styleSheet(), QStringLiteral("font-weight: bold;"));

        QStringList labels;
        for (int column = 0; column < 4; ++column)
            labels << table->horizontalHeaderItem(column)->text();
        QCOMPARE(labels, (QStringList{QStringLiteral("Наименование\nпрограммного\nобеспечения"),
                                      QStringLiteral("Идентификационное\nнаименование ПО"),
                                      QStringLiteral("Номер версии\n(идентификационный\nномер) ПО"),
                                      QStringLiteral("Цифровой\nидентификатор\nПО")}));

        // Collected row by row, so cell (1, 2) lands at 1 * 4 + 2 = 6, the version text of the
        // external software.
        QStringList cells;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 4; ++column) {
                QTableWidgetItem* item = table->item(row, column);
                QVERIFY(item);
                cells << item->data(Qt::EditRole).toString();
                QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
            }
        }
        // The firmware row names the base version, not the one a device reported.
        QCOMPARE(cells, (QStringList{QStringLiteral("Встроенное ПО"), QStringLiteral("RZ-40_MAIN_15.bin"),
                                     QStringLiteral("Не ниже 15"), QStringLiteral("-"),
                                     QStringLiteral("Внешнее ПО"), QStringLiteral("RZ40_Service.exe"),
                                     QStringLiteral("Не ниже 1.10.7"), QStringLiteral("-")}));
    }

    void identificationDialogsAreIndependent()
    {
        form()->action_softwareIdData->trigger();
        form()->action_softwareIdData->trigger();
        const QList<QDialog*> dialogs = TestEnv::visibleDialogs();
        QCOMPARE(dialogs.size(), 2);
        // Guarded pointers show the deletion, where the raw ones in the list would dangle.
        QPointer<QDialog> closed(dialogs.at(0));
        QPointer<QDialog> kept(dialogs.at(1));
        closed->close();
        QTRY_VERIFY(closed.isNull());
        QVERIFY(kept && kept->isVisible());
        // Nor does an open one outlive the window's event loop.
        window->show();
        // The second dialog is still open here, so 0 instead of 99 shows that closing the window
        // is enough to end the loop.
        QCOMPARE(execWith(window.get(), [this] { window->close(); }), 0);
    }

    void exitEndsTheEventLoopWithZero()
    {
        QCOMPARE(execWith(window.get(), [this] { form()->action_exit->trigger(); }), 0);
    }
};

// Provides main() with the application object. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
