// rz40-screenshots: the README's pictures of the real window. It runs MainWindow against the
// simulated device on a pseudo-terminal pair, which the window finds through its port list,
// connects, and saves the configuration tab after the connect and the plot tab after some
// seconds of plotting, each with QWidget::grab.
// usage: rz40-screenshots DIR   (writes DIR/configuration.png and DIR/plot.png)
#include "linkrig.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPixmap>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <cstdio>

namespace {

constexpr int PlotSeconds = 10;
constexpr int PollPeriodMs = 20;

bool save(QWidget* window, const QString& path)
{
    if (window->grab().save(path, "PNG")) {
        std::fprintf(stderr, "wrote %s\n", qPrintable(path));
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rz40-screenshots DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    TestEnv::resetAppDir();
    TestEnv::installAllTables();

    LinkRig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "the simulated device does not start\n");
        return 1;
    }
    MainWindowForm* form = rig.form();
    rig.window->show();
    form->tabWidget->setCurrentWidget(form->tab_config);
    rig.clickConnect();
    if (!QTest::qWaitFor([&] { return !rig.cfgValue(2).isEmpty() && rig.cfgValue(2) != QStringLiteral("<none>"); },
                         5000)) {
        std::fprintf(stderr, "no configuration read after the connect: %s\n", qPrintable(rig.statusMessage()));
        return 1;
    }
    QTest::qWait(300);
    bool ok = save(rig.window.get(), out.filePath(QStringLiteral("configuration.png")));

    form->spinBoxStatusTime->setValue(PollPeriodMs);
    form->checkBox_need_to_plot->setChecked(true);
    form->tabWidget->setCurrentWidget(form->tab_plot);
    QTest::qWait(PlotSeconds * 1000);
    ok = save(rig.window.get(), out.filePath(QStringLiteral("plot.png"))) && ok;
    rig.clickConnect();
    return ok ? 0 : 1;
}
