#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QTextCodec>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Text streams opened without a codec of their own (register tables, CSV export) rely on this.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    MainWindow window;
    window.show();
    return application.exec();
}
