#include "MainWindow.h"

#include "Content.h"
#include "Dialog.h"
#include "Terminal.h"
#include "ViewController.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QStackedLayout>

// The resources live in a static library; without this the linker may drop them.
// (Outside any namespace: the macro declares the initialiser where it stands.)
static void initResources()
{
    Q_INIT_RESOURCE(ui_resources);
}

MainWindow::MainWindow(ViewController* hub, QWidget* parent) : QWidget(parent), viewController(hub)
{
    initResources();
    setStyleSheet(QStringLiteral("MainWindow{background-color: #3A5BDA;}"));
    setMinimumSize(800, 600);
    setWindowIcon(QIcon(QStringLiteral(":/img/icon.png")));

    auto* stack = new QStackedLayout;
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* content = new Content(viewController, this);
    dialog = new Dialog(viewController, this);
    stack->addWidget(dialog);
    stack->addWidget(content);
    stack->setCurrentWidget(dialog);
    dialog->hide();
    setLayout(stack);

    if (viewController) {
        connect(viewController, &ViewController::openDialog, this, &MainWindow::showDialog);
        connect(viewController, &ViewController::showAddProduct, this, &MainWindow::showAddProduct);
        connect(viewController, &ViewController::fillProductForm, dialog, &Dialog::fillProductForm);
        connect(viewController, &ViewController::showProgressDialog, this,
                &MainWindow::showProgressDialog);
        connect(viewController, &ViewController::hideProgressDialog, dialog,
                &Dialog::hideProgressDialog);
        ZuvController* zuv = &viewController->zuvController;
        connect(zuv, &ZuvController::terminalConectado, this, &MainWindow::onNewTerminal);
        connect(zuv, &ZuvController::terminalDesconectado, this,
                &MainWindow::onTerminalDesconectado);
        connect(zuv, &ZuvController::terminaisChanged, this, &MainWindow::onListaTerminaisAlterada);
    }

    if (QSystemTrayIcon::isSystemTrayAvailable())
        createTrayIcon();
}

MainWindow::~MainWindow() = default;

void MainWindow::createTrayIcon()
{
    auto* tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/img/icon.png")), this);
    auto* menu = new QMenu(this);
    QAction* minimizar = menu->addAction(QStringLiteral("Minimizar"));
    QAction* maximizar = menu->addAction(QStringLiteral("Maximizar"));
    QAction* restaurar = menu->addAction(QStringLiteral("Restaurar"));
    menu->addSeparator();
    QAction* fechar = menu->addAction(QStringLiteral("Fechar"));
    connect(minimizar, &QAction::triggered, this, &QWidget::hide);
    connect(maximizar, &QAction::triggered, this, &QWidget::showMaximized);
    connect(restaurar, &QAction::triggered, this, &QWidget::showNormal);
    connect(fechar, &QAction::triggered, this, &MainWindow::quitApp);
    tray->setContextMenu(menu);
    tray->setToolTip(QStringLiteral("Servidor ZUV"));
    if (viewController)
        connect(viewController, &ViewController::showSystemTrayMessage, tray,
                [tray](QString title, QString message, QSystemTrayIcon::MessageIcon icon) {
                    tray->showMessage(title, message, icon);
                });
    connect(tray, &QSystemTrayIcon::activated, this, &MainWindow::iconActivated);
    tray->setVisible(true);
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!viewController)
        return;
    emit viewController->showSystemTrayMessage(
        QStringLiteral("Sistema executando em background."),
        QStringLiteral("O Servidor ZUV continuará sendo executado em background. Para finalizar o "
                       "sistema, clique com o botão direito do mouse no ícone e escolha Fechar."),
        QSystemTrayIcon::Information);
}

void MainWindow::showDialog(QString text, bool hasCancel)
{
    dialog->showMessage(text, hasCancel);
}

void MainWindow::showAddProduct()
{
    dialog->showAddProduct();
}

void MainWindow::showProgressDialog(QString title)
{
    dialog->showProgressDialog(title);
}

void MainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        showNormal();
}

void MainWindow::onNewTerminal(Terminal* term)
{
    if (!viewController || !term)
        return;
    emit viewController->showSystemTrayMessage(
        QStringLiteral("Terminal conectado"),
        QStringLiteral("IP %1\nPORTA %2").arg(term->ip, term->port), QSystemTrayIcon::Information);
}

void MainWindow::onTerminalDesconectado(Terminal*)
{
    // Disconnections show no balloon.
}

void MainWindow::onListaTerminaisAlterada()
{
    // List changes show no balloon; the terminal list model follows them itself.
}

void MainWindow::quitApp()
{
    if (viewController)
        viewController->zuvController.quit();
    QApplication::quit();
}
