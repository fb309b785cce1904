#pragma once

#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>

class QDialog;

// The program directory of a test is its own build folder: each test program arranges
// Tables, log.txt, Plots and Data there without meeting another test.
namespace TestEnv {

QString appDir();
QString appPath(const QString& relative);

// Removes Tables, log.txt, Plots and Data from the program directory.
void resetAppDir();

// Copies one shipped register table (for example "table_ru_15.rgt") beside the test program.
void installTable(const QString& fileName);
void installAllTables();
void writeTable(const QString& fileName, const QByteArray& content);
void writeFile(const QString& relative, const QByteArray& content);

QByteArray readLog();
// The texts of the log lines, without their date and time prefix.
QStringList logTexts();

// The dialogs shown as windows of their own.
QList<QDialog*> visibleDialogs();

// Runs the event loop itself for that long: QTest::qWait sleeps between its passes, which
// would throttle a line or a drawing being measured.
void runEventLoop(int milliseconds);

} // namespace TestEnv
