#include "mainwindow.h"

#include "mainwindowform.h"
#include "plots/graphdrawer.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QModbusClient>
#include <QSerialPort>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , form(new MainWindowForm)
    , language(QStringLiteral("ru"))
{
    form->setupForm(this);
    drawer = new GraphDrawer(form->canvas, nullptr);
    deviceVersion = 0;
    checkDeviceVersion(BaseFirmwareVersion);
    serialPortCheckout();
    uartInitiate();
    modbusInitiate();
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
    if (modbusDevice && modbusDevice->state() == QModbusDevice::ConnectedState)
        modbusDevice->disconnectDevice();
    if (serialPort && serialPort->isOpen())
        serialPort->close();
    delete serialPort;
    delete modbusDevice;
    delete form;
    // The plot controller is left alive on purpose: it lives until the process ends.
}

void MainWindow::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        form->retranslateForm(this);
        if (aboutAction)
            aboutAction->setText(tr("О программе..."));
        form->menuSettings->clear();
    }
    QMainWindow::changeEvent(e);
}
