#include "TestMain.h"
#include "UiTestHelpers.h"

#include "Dialog.h"
#include "MainMenu.h"
#include "MainWindow.h"
#include "Page.h"
#include "PlaceholderPage.h"
#include "Terminal.h"
#include "ViewController.h"
#include "config/ConfigPage.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/ProgressDialog.h"
#include "pages/ImportPage.h"
#include "pages/LogPage.h"
#include "products/ProductDialog.h"
#include "products/ProdutosPage.h"
#include "terminals/TerminaisPage.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTableView>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(QSystemTrayIcon::MessageIcon)

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnProductPageWithProdutosChecked();
    void stackFollowsShow_data();
    void stackFollowsShow();
    void menuButtonsOpenTheirPages_data();
    void menuButtonsOpenTheirPages();
    void terminalListChangeShowsTerminalPageKeepingMenu();
    void cannotShrinkBelowMinimum();
    void openDialogShowsMessageOnceAndOkHidesIt();
    void overlayCoversTheContent_data();
    void overlayCoversTheContent();
    void messageReplacesProductForm();
    void productFormAndProgressOverlays();
    void editProductOpensFilledForm();
    void importErrorShowsMessageWithoutCancel();
    void errorMessageStaysUntilClosed_data();
    void errorMessageStaysUntilClosed();
    void duplicateCodeNamesTheCause();
    void delWaitsWhileAnOverlayCovers_data();
    void delWaitsWhileAnOverlayCovers();
    void newTerminalBalloon();
    void hidingShowsBackgroundBalloon();
    void screenshotWithProductPage();

private:
    QWidget* currentPage();
    QStackedLayout* overlayStack();
    QWidget* overlay() { return window->findChild<Dialog*>(); }

    std::unique_ptr<ViewController> hub;
    std::unique_ptr<MainWindow> window;
};

void MainWindowTest::initTestCase()
{
    qRegisterMetaType<ViewController::Tela>();
    qRegisterMetaType<QSystemTrayIcon::MessageIcon>();
}

void MainWindowTest::init()
{
    zuvtest::freshCurrentDir();
    hub = std::make_unique<ViewController>();
    window = std::make_unique<MainWindow>(hub.get());
    window->resize(1000, 640);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void MainWindowTest::cleanup()
{
    window.reset();
    hub.reset();
}

QWidget* MainWindowTest::currentPage()
{
    auto* page = window->findChild<Page*>();
    return qobject_cast<QStackedLayout*>(page->layout())->currentWidget();
}

QStackedLayout* MainWindowTest::overlayStack()
{
    return qobject_cast<QStackedLayout*>(overlay()->layout());
}

void MainWindowTest::startsOnProductPageWithProdutosChecked()
{
    QVERIFY(qobject_cast<ProdutosPage*>(currentPage()));
    QVERIFY(uitest::button(window.get(), "Produtos")->isChecked());
    QVERIFY(!overlay()->isVisible());
    QList<QLabel*> labels = window->findChild<MainMenu*>()->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.at(0)->text(), QString("v 01.01.00"));
}

void MainWindowTest::stackFollowsShow_data()
{
    QTest::addColumn<int>("tela");
    QTest::addColumn<QString>("pageClass");
    QTest::addRow("Erro") << 0 << "PlaceholderPage";
    QTest::addRow("Conteudo") << 1 << "PlaceholderPage";
    QTest::addRow("Produtos") << 2 << "ProdutosPage";
    QTest::addRow("Logs") << 3 << "LogPage";
    QTest::addRow("Configuracao") << 4 << "ConfigPage";
    QTest::addRow("Importacao") << 5 << "ImportPage";
    QTest::addRow("Terminais") << 6 << "TerminaisPage";
    QTest::addRow("Test") << 7 << "PlaceholderPage";
    QTest::addRow("outside the enum") << 8 << "LogPage";
    QTest::addRow("negative") << -1 << "LogPage";
}

void MainWindowTest::stackFollowsShow()
{
    QFETCH(int, tela);
    QFETCH(QString, pageClass);
    emit hub->show(ViewController::Logs);
    emit hub->show(ViewController::Tela(tela));
    QCOMPARE(QString(currentPage()->metaObject()->className()), pageClass);
}

void MainWindowTest::menuButtonsOpenTheirPages_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("pageClass");
    QTest::addRow("Log") << "Log"
                         << "LogPage";
    QTest::addRow("Configuracao") << QString::fromUtf8("Configuração") << "ConfigPage";
    QTest::addRow("Importacao") << QString::fromUtf8("Importação\nIBPTax") << "ImportPage";
    QTest::addRow("Terminais") << "Terminais"
                               << "TerminaisPage";
    QTest::addRow("Produtos again") << "Produtos"
                                    << "ProdutosPage";
}

void MainWindowTest::menuButtonsOpenTheirPages()
{
    QFETCH(QString, caption);
    QFETCH(QString, pageClass);
    Button* button = uitest::button(window.get(), caption);
    QVERIFY(button);
    QSignalSpy shown(hub.get(), &ViewController::show);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(QString(currentPage()->metaObject()->className()), pageClass);
    QVERIFY(button->isChecked());
    QTest::mouseClick(button, Qt::LeftButton); // the checked one again: same page
    QCOMPARE(shown.count(), 2);
    QVERIFY(button->isChecked());
    QCOMPARE(QString(currentPage()->metaObject()->className()), pageClass);
}

void MainWindowTest::terminalListChangeShowsTerminalPageKeepingMenu()
{
    QTest::mouseClick(uitest::button(window.get(), "Log"), Qt::LeftButton);
    emit hub->zuvController.terminaisChanged();
    QCoreApplication::processEvents();
    QVERIFY(qobject_cast<TerminaisPage*>(currentPage()));
    QVERIFY(uitest::button(window.get(), "Log")->isChecked());
}

void MainWindowTest::cannotShrinkBelowMinimum()
{
    QCOMPARE(window->minimumSize(), QSize(800, 600));
    window->resize(300, 200);
    QVERIFY(window->width() >= 800);
    QVERIFY(window->height() >= 600);
}

void MainWindowTest::openDialogShowsMessageOnceAndOkHidesIt()
{
    auto* message = window->findChild<MessageDialog*>();
    QSignalSpy okClicks(message, &MessageDialog::okClicked);
    emit hub->openDialog("Primeira", false);
    QVERIFY(overlay()->isVisible());
    QCOMPARE(overlayStack()->currentWidget(), message);
    QVERIFY(!uitest::button(message, "Cancelar")->isVisible());

    QTest::mouseClick(uitest::button(message, "Ok"), Qt::LeftButton);
    QCOMPARE(okClicks.count(), 1);
    QVERIFY(!overlay()->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!overlay()->isVisible());

    // The message is set once per emission: a second one replaces the text.
    emit hub->openDialog("Segunda", false);
    QCOMPARE(uitest::labelTexts(message), QStringList{"Segunda"});
}

void MainWindowTest::overlayCoversTheContent_data()
{
    QTest::addColumn<QString>("overlayPage");
    QTest::addRow("message") << "message";
    QTest::addRow("product form") << "product";
    QTest::addRow("progress") << "progress";
}

void MainWindowTest::overlayCoversTheContent()
{
    // The overlay lies on top and takes the mouse: the menu under it is out of reach.
    QFETCH(QString, overlayPage);
    Button* log = uitest::button(window.get(), "Log");
    const QPoint onLog = log->mapTo(window.get(), QPoint(5, 5));
    QCOMPARE(window->childAt(onLog), log);
    if (overlayPage == "message")
        emit hub->openDialog("Mensagem", false);
    else if (overlayPage == "product")
        hub->addProduct();
    else
        emit hub->dbController.importStarted();
    QWidget* hit = window->childAt(onLog);
    QVERIFY(hit);
    QVERIFY2(hit == overlay() || overlay()->isAncestorOf(hit), hit->metaObject()->className());
    overlay()->hide();
    QCOMPARE(window->childAt(onLog), log);
}

void MainWindowTest::messageReplacesProductForm()
{
    hub->addProduct();
    QVERIFY(qobject_cast<ProductDialog*>(overlayStack()->currentWidget()));
    emit hub->openDialog("Erro: teste", false);
    QVERIFY(qobject_cast<MessageDialog*>(overlayStack()->currentWidget()));
    QTest::mouseClick(uitest::button(overlayStack()->currentWidget(), "Ok"), Qt::LeftButton);
    QVERIFY(!overlay()->isVisible());
}

void MainWindowTest::productFormAndProgressOverlays()
{
    hub->addProduct();
    QVERIFY(overlay()->isVisible());
    QVERIFY(qobject_cast<ProductDialog*>(overlayStack()->currentWidget()));
    QTest::mouseClick(uitest::button(overlayStack()->currentWidget(), "Cancelar"), Qt::LeftButton);
    QVERIFY(!overlay()->isVisible());

    emit hub->dbController.importStarted();
    QVERIFY(overlay()->isVisible());
    QVERIFY(qobject_cast<ProgressDialog*>(overlayStack()->currentWidget()));
    emit hub->dbController.importFinished();
    QVERIFY(!overlay()->isVisible());
}

void MainWindowTest::editProductOpensFilledForm()
{
    QVERIFY(
        hub->dbController.insertProduct(0, "789", "Arroz", "5,00", "4,00", "2", "10063021", "1"));
    hub->editProduct(0);
    QVERIFY(overlay()->isVisible());
    QWidget* form = overlayStack()->currentWidget();
    QVERIFY(qobject_cast<ProductDialog*>(form));
    QCOMPARE(uitest::row(form, "Código")->text(), QString("789"));
    QCOMPARE(uitest::row(form, "Descrição")->text(), QString("Arroz"));
    QCOMPARE(uitest::row(form, "NCM")->text(), QString("10063021"));
    QCOMPARE(uitest::row(form, "Origem")->text(), QString("1"));

    // "Novo produto" afterwards opens it empty.
    QTest::mouseClick(uitest::button(form, "Cancelar"), Qt::LeftButton);
    QTest::mouseClick(uitest::button(window.get(), "Novo produto"), Qt::LeftButton);
    QVERIFY(overlay()->isVisible());
    QCOMPARE(uitest::row(form, "Código")->text(), QString());
}

void MainWindowTest::importErrorShowsMessageWithoutCancel()
{
    emit hub->dbController.importError("Arquivo nao encontrado");
    QVERIFY(overlay()->isVisible());
    QWidget* message = overlayStack()->currentWidget();
    QVERIFY(qobject_cast<MessageDialog*>(message));
    QCOMPARE(message->findChild<QLabel*>()->text(), QString("Arquivo nao encontrado"));
    QVERIFY(!uitest::button(message, "Cancelar")->isVisible());
}

void MainWindowTest::errorMessageStaysUntilClosed_data()
{
    // The catalogue's signals of one job, in order: s started, e error, f finished;
    // a leading m is a message already open when the job starts.
    QTest::addColumn<QString>("events");
    QTest::addRow("import error then finished") << "sef";
    QTest::addRow("import error ends the job") << "se";
    QTest::addRow("error before the job starts") << "esf";
    QTest::addRow("open message, then a whole job") << "msf";
}

void MainWindowTest::errorMessageStaysUntilClosed()
{
    QFETCH(QString, events);
    for (const QChar event : events) {
        if (event == 's')
            emit hub->dbController.importStarted();
        else if (event == 'e')
            emit hub->dbController.importError("Erro na importação, execucao: database is locked");
        else if (event == 'f')
            emit hub->dbController.importFinished();
        else
            emit hub->openDialog("Erro na importação, execucao: database is locked", false);
    }
    QCoreApplication::processEvents();
    QVERIFY(overlay()->isVisible());
    QWidget* message = overlayStack()->currentWidget();
    QVERIFY(qobject_cast<MessageDialog*>(message));
    QCOMPARE(message->findChild<QLabel*>()->text(),
             QString("Erro na importação, execucao: database is locked"));
    QTest::mouseClick(uitest::button(message, "Ok"), Qt::LeftButton);
    QVERIFY(!overlay()->isVisible());
}

void MainWindowTest::duplicateCodeNamesTheCause()
{
    QVERIFY(hub->dbController.insertProduct(0, "7891000100103", "Arroz", "5,00", "4,00", "1",
                                            "10063021", "0"));
    hub->addProduct();
    QWidget* form = overlayStack()->currentWidget();
    uitest::row(form, "Código")->setText("7891000100103");
    uitest::row(form, "Descrição")->setText("Arroz integral");
    uitest::row(form, "Preço varejo")->setText("6,00");
    QTest::mouseClick(uitest::button(form, "Ok"), Qt::LeftButton);

    QWidget* message = overlayStack()->currentWidget();
    QVERIFY(qobject_cast<MessageDialog*>(message));
    const QStringList lines = message->findChild<QLabel*>()->text().split('\n');
    QCOMPARE(lines.first(), QString("Código já cadastrado"));
    // The driver's text follows, whole: it names the constraint that refused the code.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().startsWith("Erro: "), qPrintable(lines.last()));
    QVERIFY2(lines.last().contains("UNIQUE constraint failed: produto.codigo"),
             qPrintable(lines.last()));
}

void MainWindowTest::delWaitsWhileAnOverlayCovers_data()
{
    QTest::addColumn<QString>("overlayPage");
    QTest::addRow("product form") << "product";
    QTest::addRow("message") << "message";
    QTest::addRow("progress") << "progress";
}

void MainWindowTest::delWaitsWhileAnOverlayCovers()
{
    QFETCH(QString, overlayPage);
    QVERIFY(hub->dbController.insertProduct(0, "7891000100103", "Arroz", "5,00", "4,00", "1",
                                            "10063021", "0"));
    emit hub->show(ViewController::Produtos);
    auto* table = window->findChild<ProdutosPage*>()->findChild<QTableView*>();
    table->selectRow(0);
    table->setFocus();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    if (overlayPage == "product")
        hub->editProduct(0);
    else if (overlayPage == "message")
        emit hub->openDialog("Mensagem", false);
    else
        emit hub->dbController.importStarted();
    QVERIFY(overlay()->isVisible());
    // The focus is still on the table below the overlay.
    QVERIFY(table->hasFocus());

    QSignalSpy started(&hub->dbController, &DbController::deleteStarted);
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(started.count(), 0);
    QCOMPARE(table->model()->rowCount(), 1);

    // Uncovered, Del deletes as before.
    overlay()->hide();
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(started.count(), 1);
}

void MainWindowTest::newTerminalBalloon()
{
    QSignalSpy balloons(hub.get(), &ViewController::showSystemTrayMessage);
    auto* terminal = new Terminal(hub.get());
    terminal->ip = "10.0.0.5";
    terminal->port = "40321";
    terminal->mac = "AA:BB:CC:DD:EE:FF";
    terminal->desconectado = false;
    emit hub->zuvController.terminalConectado(terminal);
    QCoreApplication::processEvents();
    QCOMPARE(balloons.count(), 1);
    QCOMPARE(balloons.at(0).at(0).toString(), QString("Terminal conectado"));
    QCOMPARE(balloons.at(0).at(1).toString(), QString("IP 10.0.0.5\nPORTA 40321"));
    QCOMPARE(balloons.at(0).at(2).value<QSystemTrayIcon::MessageIcon>(),
             QSystemTrayIcon::Information);

    emit hub->zuvController.terminalDesconectado(terminal);
    emit hub->zuvController.terminaisChanged();
    QCoreApplication::processEvents();
    QCOMPARE(balloons.count(), 1);
}

void MainWindowTest::hidingShowsBackgroundBalloon()
{
    QSignalSpy balloons(hub.get(), &ViewController::showSystemTrayMessage);
    window->hide();
    QCOMPARE(balloons.count(), 1);
    QCOMPARE(balloons.at(0).at(0).toString(), QString("Sistema executando em background."));
    QCOMPARE(balloons.at(0).at(1).toString(),
             QString::fromUtf8("O Servidor ZUV continuará sendo executado em background. Para "
                               "finalizar o sistema, clique com o botão direito do mouse no "
                               "ícone e escolha Fechar."));
}

void MainWindowTest::screenshotWithProductPage()
{
    const QStringList descriptions{"Arroz tipo 1 5kg", "Feijao carioca 1kg", "Acucar cristal 2kg",
                                   "Cafe torrado 500g", "Oleo de soja 900ml"};
    for (int i = 0; i < descriptions.size(); ++i)
        QVERIFY(hub->dbController.insertProduct(
            0, QString::number(7891000100100 + i), descriptions.at(i), QString("%1,90").arg(5 + i),
            QString("%1,50").arg(4 + i), "1", "10063021", QString::number(i % 2)));
    emit hub->show(ViewController::Produtos);
    uitest::screenshot(window.get(), "main_window_products");
}

ZUV_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
