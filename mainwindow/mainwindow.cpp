#include "mainwindow.h"

#include "mainwindowform.h"
#include "plots/graphdrawer.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QModbusClient>
#include <QSerialPort>

namespace {

// The plot controller has no parent and is never deleted: it lives until the process ends.
// Its allocation is kept in a function of its own so that a leak checker can be told about
// this one site by name.
Q_NEVER_INLINE GraphDrawer* createPlotController(QCustomPlot* canvas)
{
    return new GraphDrawer(canvas, nullptr);
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , form(new MainWindowForm)
    , language(QStringLiteral("ru"))
{
    form->setupForm(this);
    createLanguageMenu();
    drawer = createPlotController(form->canvas);
    deviceVersion = 0;
    checkDeviceVersion(BaseFirmwareVersion);
    serialPortCheckout();
    uartInitiate();
    modbusInitiate();
    configureAllMenus();
    configureMacroses();
    aboutAction = new QAction(tr("О программе..."), this);
    menuBar()->addAction(aboutAction);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAboutSoftwareDialog);
    form->menuService->insertAction(form->menuService->actions().value(0), form->action_softwareIdData);
    connect(&portCheckoutTimer, &QTimer::timeout, this, &MainWindow::serialPortCheckout);
    portCheckoutTimer.start(2500);
    dataBits = 8;
    baudRate = 115200;
    parity = QSerialPort::NoParity;
    stopBits = QSerialPort::OneStop;
    protocol = ModbusRtu;
}

MainWindow::~MainWindow()
{
    if (modbusConnected())
        modbusDisconnect(true);
    if (serialPort && serialPort->isOpen())
        serialPort->close();
    delete serialPort;
    // The link owns the Modbus client.
    delete link;
    link = nullptr;
    modbusDevice = nullptr;
    delete form;
    // The plot controller is left alive on purpose: it lives until the process ends.
}

void MainWindow::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        // The form puts back its own texts of the address field, the connect button and the
        // counter label: the address stays as typed, and the other two tell the present state.
        const QString address = form->lineEdiSlaveAddr->text();
        form->retranslateForm(this);
        form->lineEdiSlaveAddr->setText(address);
        showConnectButton(modbusConnected() || (serialPort && serialPort->isOpen()));
        if (pollCount > 0)
            showPollCounter(tr("Счетчик: %1/%2").arg(pollCount).arg(replyCount));
        if (aboutAction)
            aboutAction->setText(tr("О программе..."));
        form->menuSettings->clear();
        configureAllMenus();
    }
    QMainWindow::changeEvent(e);
}

void MainWindow::createLanguageMenu()
{
    auto* menu = new QMenu(tr("Language"), this);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    const struct {
        QString text;
        QString code;
    } entries[] = {
        {QStringLiteral("Русский"), QStringLiteral("ru")},
        {QStringLiteral("English"), QStringLiteral("en")},
    };
    for (const auto& entry : entries) {
        QAction* action = menu->addAction(entry.text);
        action->setCheckable(true);
        action->setChecked(language == entry.code);
        action->setData(entry.text);
        group->addAction(action);
    }
    connect(group, &QActionGroup::triggered, this, &MainWindow::selectLanguage);
    form->menuBar->addMenu(menu);
}

void MainWindow::selectLanguage(QAction* action)
{
    changeLanguage(action->data().toString());
}

// Installing or removing the translation posts the language-change event that retranslates
// the window, and the tables of the loaded firmware are reloaded in the new language.
void MainWindow::changeLanguage(const QString& entry)
{
    const bool russian = entry == QStringLiteral("Русский");
    const bool english = entry == QStringLiteral("English");
    if ((russian && language == QLatin1String("ru")) || (english && language == QLatin1String("en")))
        return;
    if (russian) {
        QCoreApplication::removeTranslator(&translator);
        language = QStringLiteral("ru");
        reloadTablesInLanguage();
        return;
    }
    if (!english)
        return;
    if (!translator.load(QStringLiteral("app_en"), QStringLiteral(":/translations"))) {
        language = QStringLiteral("ru");
        return;
    }
    QCoreApplication::installTranslator(&translator);
    language = QStringLiteral("en");
    reloadTablesInLanguage();
}
