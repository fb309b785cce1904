// Register tables and the Modbus RTU link.
#include "mainwindow.h"

#include "mainwindowform.h"
#include "registertable.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextStream>

namespace {

constexpr Qt::ItemFlags LockedFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable;

QTableWidgetItem* lockedItem(QTableWidgetItem* item)
{
    item->setFlags(item->flags() & ~LockedFlags);
    return item;
}

QTableWidgetItem* leftAligned(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft);
    return item;
}

void setTitleRow(QTableWidget* table, const QStringList& captions)
{
    for (int column = 0; column < table->columnCount(); ++column)
        table->setItem(0, column, lockedItem(new QTableWidgetItem()));
    for (int column = 0; column < captions.size(); ++column)
        table->item(0, column)->setText(captions.at(column));
}

} // namespace

void MainWindow::checkDeviceVersion(int version)
{
    const QString relativePath = RegisterTable::relativePath(version, language);
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + relativePath;
    if (!QFile::exists(path)) {
        QMessageBox::warning(this, tr("Внимание - не найдена таблица регистров"),
                             tr("Файл %1 не найден. Переустановите РЗ40-Сервис или добавьте таблицу.")
                                 .arg(relativePath));
        return;
    }
    int newCfgEnd = -1;
    int newStateStart = -1;
    int newStateEnd = -1;
    if (!rgt_infer_ranges(path, newCfgEnd, newStateStart, newStateEnd)) {
        QMessageBox::warning(this, tr("Ошибка чтения таблицы"),
                             tr("Не удалось вычислить диапазоны из %1").arg(relativePath));
        return;
    }
    cfgStart = 0;
    cfgEnd = newCfgEnd;
    stateStart = newStateStart;
    stateEnd = newStateEnd;
    cfgCount = cfgEnd + 1;
    stateCount = stateEnd - stateStart + 1;
    totalCount = cfgCount + stateCount;
    readTableFromFile(path);
}

bool MainWindow::rgt_infer_ranges(QString path, int& cfgEnd, int& stateStart, int& stateEnd)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    const RegisterTable::Ranges found =
        RegisterTable::inferRanges(in, tr("Служебный регистр"), tr("Код ошибки"));
    cfgEnd = found.cfgEnd;
    stateStart = found.stateStart;
    stateEnd = found.stateEnd;
    return found.complete();
}

void MainWindow::readTableFromFile(QString path)
{
    QTableWidget* cfg = form->tableCfg;
    QTableWidget* status = form->tableStatus;
    cfg->setRowCount(1);
    status->setRowCount(1);

    registerNames.clear();
    for (int i = 0; i < totalCount; ++i)
        registerNames.append(tr("Параметр %1").arg(i));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        statusBar()->showMessage(
            tr("Файл с описанием регистров не найден, дальнейшая работа невозможна"), 100000);
        return;
    }
    QTextStream in(&file);
    RegisterTable::readNames(in, registerNames);
    file.close();

    setTitleRow(cfg, {tr("Адрес"), tr("Обозначение"), tr("Значение"), tr("Выбор")});
    cfg->setRowCount(1 + cfgCount);
    for (int r = 1; r <= cfgCount; ++r) {
        const int k = r - 1;
        cfg->setItem(r, 0, lockedItem(leftAligned(QString::number(k))));
        cfg->setItem(r, 1, lockedItem(leftAligned(registerNames.at(k))));
        cfg->setItem(r, 2, leftAligned(QString()));
        auto* check = new QTableWidgetItem();
        // Register 0 is written before every ticked row, so it is never ticked itself.
        if (r != 1)
            check->setCheckState(Qt::Unchecked);
        cfg->setItem(r, 3, lockedItem(check));
    }
    QHeaderView* cfgHeader = cfg->horizontalHeader();
    cfgHeader->setSectionResizeMode(QHeaderView::Stretch);
    cfgHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    cfgHeader->setSectionResizeMode(1, QHeaderView::Stretch);
    cfgHeader->setSectionResizeMode(2, QHeaderView::Fixed);
    cfgHeader->setSectionResizeMode(3, QHeaderView::Fixed);
    cfg->setColumnWidth(0, 80);
    cfg->setColumnWidth(2, 160);
    cfg->setColumnWidth(3, 80);

    setTitleRow(status, {tr("Адрес"), tr("Обозначение"), tr("Значение")});
    const QString endMarker = tr("параметр");
    for (int r = 1; r <= stateCount; ++r) {
        const int position = stateStart + r - 1;
        // Ranges with a gap put status positions beyond the names list; they read as placeholders.
        const QString name = registerNames.value(position, tr("Параметр %1").arg(position));
        if (name.contains(endMarker, Qt::CaseInsensitive))
            break;
        status->insertRow(r);
        status->setItem(r, 0, lockedItem(leftAligned(QString::number(position))));
        status->setItem(r, 1, lockedItem(leftAligned(name)));
        status->setItem(r, 2, lockedItem(leftAligned(QString())));
    }
    QHeaderView* statusHeader = status->horizontalHeader();
    statusHeader->setSectionResizeMode(QHeaderView::Stretch);
    statusHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    statusHeader->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    statusHeader->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    status->setColumnWidth(0, 80);
}

void MainWindow::changeRegsAddress(int addressRegConfigStart, int addressRegConfigEnd,
                                   int addressRegStateStart, int addressRegStateEnd)
{
    cfgStart = addressRegConfigStart;
    cfgEnd = addressRegConfigEnd;
    stateStart = addressRegStateStart;
    stateEnd = addressRegStateEnd;
    cfgCount = cfgEnd - cfgStart + 1;
    stateCount = stateEnd - stateStart + 1;
    totalCount = cfgCount + stateCount;
}
