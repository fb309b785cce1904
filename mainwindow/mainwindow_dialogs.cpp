// Log file and the informational dialogs.
#include "mainwindow.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>
#include <QTime>

// Builds the informational windows and appends to the program's log file. The help and about boxes
// block in their own event loop until dismissed, while the software identification table opens as
// a separate window beside the main one. Version texts come from the program's constants, not from
// the connected device. Log lines arrive from elsewhere in the window, such as failed Modbus
// reads, and share nothing with the dialogs.
void MainWindow::on_pushButton_help_clicked()
{
    // The adjacent literals join into one source string that tr() uses as its lookup key, so
    // changing a single character here detaches the text from its translation.
    QMessageBox::information(this, tr("Справка по работе с графиками"),
        tr("Чтобы запустить процесс отрисовки графика, необходимо установить флажок в окне "
           "\"Отрисовка графика в реальном времени\".\n\n"
           "Для того, чтобы выбрать измеряемую величину, необходимо нажать на выпадающий список "
           "в левой части интерфейса.\n\n"
           "Для того, чтобы отмасштабировать график по размаху сигнала, необходимо кликнуть правой "
           "кнопкой мыши (ПКМ) по окну с графиком и выбрать \"Восстановить размер\".\n\n"
           "Для того, чтобы отмасштабировать график по оси X или Y, необходимо зажать правую кнопку "
           "мыши (ПКМ) и сдвинуть мышь горизонтально (Ось X) или вертикально (Ось Y).\n\n"
           "Для того, чтобы отмасштабировать график пропорционально по оси X и Y, необходимо "
           "воспользоваться колесом мыши.\n\n"
           "Для того, чтобы сохранить изображение в формате .png, необходимо кликнуть правой кнопкой "
           "мыши (ПКМ) по окну с графиком и выбрать \"Сохранить изображение в .png\".\n\n"
           "Для того, чтобы сохранить данные в формате .csv, необходимо кликнуть правой кнопкой мыши "
           "(ПКМ) по окну с графиком и выбрать \"Сохранить данные в .csv\".\n\n"
           "Для того, чтобы очистить график, необходимо кликнуть правой кнопкой мыши (ПКМ) по окну "
           "с графиком и выбрать \"Очистить график\".\n\n"));
}

void MainWindow::showAboutSoftwareDialog()
{
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(tr("О программе РЗ40-Сервис"));
    box.setText(tr("РЗ40-Сервис %1\n\nПрограмма настройки и опроса прибора РЗ40")
                    .arg(QLatin1String(ProgramVersion)));
    // exec() returns only once the box is closed, which is why the box can live on the stack.
    box.exec();
}

void MainWindow::on_action_softwareIdData_triggered()
{
    // Each trigger makes a new parentless dialog; nothing keeps a pointer to it, so closing it is
    // what deletes it.
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An open dialog must not keep the program running once the main window is closed.
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    auto* table = new QTableWidget;
    auto* layout = new QHBoxLayout;
    dialog->setWindowTitle(windowTitle());
    dialog->setMinimumSize(520, 200);

    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setRowCount(2);
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({tr("Наименование\nпрограммного\nобеспечения"),
                                      tr("Идентификационное\nнаименование ПО"),
                                      tr("Номер версии\n(идентификационный\nномер) ПО"),
                                      tr("Цифровой\nидентификатор\nПО")});
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font-weight: bold;"));

    // With BaseFirmwareVersion 15 the first row reads RZ-40_MAIN_15.bin and a minimum of 15,
    // whatever deviceVersion holds.
    const QString cells[2][4] = {
        {tr("Встроенное ПО"), QStringLiteral("RZ-40_MAIN_%1.bin").arg(BaseFirmwareVersion),
         tr("Не ниже ") + QString::number(BaseFirmwareVersion), QStringLiteral("-")},
        {tr("Внешнее ПО"), QStringLiteral("RZ40_Service.exe"),
         tr("Не ниже ") + QLatin1String(ProgramVersion), QStringLiteral("-")},
    };
    // Writing through the model creates the missing cell items on the way.
    QAbstractItemModel* model = table->model();
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QModelIndex index = model->index(row, column);
            model->setData(index, cells[row][column], Qt::EditRole);
            model->setData(index, int(Qt::AlignCenter), Qt::TextAlignmentRole);
        }
    }
    // Widths are measured from the contents, so this has to follow the filling loop.
    table->resizeColumnsToContents();
    layout->addWidget(table);
    // Hands the layout and the table to the dialog, so they are deleted along with it.
    dialog->setLayout(layout);
    dialog->show();
}

void MainWindow::on_action_exit_triggered()
{
    // Ends application.exec() in main(), after which the window's destructor closes any open link.
    QCoreApplication::exit(0);
}

void MainWindow::log(QString error)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss    |    "));
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy — "));
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/log.txt"));
    // If the file can't be opened, the line is dropped and the caller isn't told.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((date + time + error + QLatin1Char('\n')).toUtf8());
}
