/*
 * Tests the main window as an operator meets it: pages and menu, the overlay with its message,
 * product form and progress, keyboard focus, deletion and tray balloons. Each test row gets a new
 * hub and window from init(), starts in a fresh current directory and loses both in cleanup().
 * Signals emitted on the hub and its controllers stand in for the background work, while clicks
 * and keys go through the widgets. Tests about focus call startLikeMain() first, since the
 * keyboard helpers need an active window.
 */
#include "TestMain.h"
#include "UiTestHelpers.h"

#include "Dialog.h"
#include "MainMenu.h"
#include "MainWindow.h"
#include "Page.h"
#include "PlaceholderPage.h"
#include "ProdutoModel.h"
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
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <memory>

// Lets a QVariant carry the icon type, which newTerminalBalloon() needs to read it back from a
// recorded signal.
Q_DECLARE_METATYPE(QSystemTrayIcon::MessageIcon)

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase();
    // Runs before each test and each of its data rows, so no row sees the products or pages of
    // another.
    void init();
    void cleanup();

    void startsOnProductPageWithProdutosChecked();
    void stackFollowsShow_data();
    void stackFollowsShow();
    void menuButtonsOpenTheirPages_data();
    void menuButtonsOpenTheirPages();
    void terminalListChangeShowsTerminalPageAndItsButton();
    void cannotShrinkBelowMinimum();
    void openDialogShowsMessageOnceAndOkHidesIt();
    void overlayCoversTheContent_data();
    void overlayCoversTheContent();
    void messageOverTheFormGivesItBack();
    void productFormAndProgressOverlays();
    void editProductOpensFilledForm();
    void importErrorShowsMessageWithoutCancel();
    void errorMessageStaysUntilClosed_data();
    void errorMessageStaysUntilClosed();
    void duplicateCodeNamesTheCause();
    void delWaitsWhileAnOverlayCovers_data();
    void delWaitsWhileAnOverlayCovers();
    void deleteLeavesNoUnseenProductSelected_data();
    void deleteLeavesNoUnseenProductSelected();
    void keyboardBelongsToTheOverlay_data();
    void keyboardBelongsToTheOverlay();
    void formOutlivesJobsAndMessages_data();
    void formOutlivesJobsAndMessages();
    void tabLeavesTheDescription();
    void menuShowsThePageShown_data();
    void menuShowsThePageShown();
    void newTerminalBalloon();
    void hidingShowsBackgroundBalloon();
    void screenshotWithProductPage();

private:
    // The window as the program's start shows it: the terminal list came in, so the
    // terminal page is up; the window is active.
    void startLikeMain();
    // Types into whatever has the keyboard focus, as an operator does.
    void type(const QString& keys);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void clickButton(const QString& caption);
    QTableView* productTable();
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QStringList shownCodes();
    QStringList selectedCodes();
    void sortAndFilterByDescription(const QString& text);
    QWidget* currentPage();
    QStackedLayout* overlayStack();
    // Looked up anew on each call, so it follows the window that init() has just replaced.
    QWidget* overlay() { return window->findChild<Dialog*>(); }

    // Declared before the window, which holds a pointer to it, so that it is destroyed last.
    std::unique_ptr<ViewController> hub;
    std::unique_ptr<MainWindow> window;
};

void MainWindowTest::initTestCase()
{
    // The types travel as signal arguments; a QSignalSpy or a queued connection can copy them only
    // when the meta-type system knows them.
    qRegisterMetaType<ViewController::Tela>();
    qRegisterMetaType<QSystemTrayIcon::MessageIcon>();
}

void MainWindowTest::init()
{
    // Comes before the hub is built, so anything the hub opens relative to the current directory
    // starts from there. The tests count on an empty catalogue, for instance when they expect
    // exactly one row after one insert.
    zuvtest::freshCurrentDir();
    hub = std::make_unique<ViewController>();
    window = std::make_unique<MainWindow>(hub.get());
    // A fixed size keeps positions and screenshots comparable between runs.
    window->resize(1000, 640);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void MainWindowTest::cleanup()
{
    // The window refers to the hub, so it must go first.
    window.reset();
    hub.reset();
}

void MainWindowTest::startLikeMain()
{
    // The list signal brings up the terminal page; the events are then run so that queued
    // reactions are over before the test continues.
    emit hub->zuvController.terminaisChanged();
    QCoreApplication::processEvents();
    // QApplication::focusWidget() is null while no window of the program is active, and then
    // type() and press() would fail.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void MainWindowTest::type(const QString& keys)
{
    // The target is whatever has the focus, not a widget the test picks. Keys that land in the
    // wrong place therefore show up as a wrong result, which is the point of the focus tests.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus, "nothing has the keyboard focus");
    QTest::keyClicks(focus, keys);
}

void MainWindowTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focus = QApplication::focusWidget();
    // On failure this returns from the helper only; the calling test is marked as failed but keeps
    // running.
    QVERIFY2(focus, "nothing has the keyboard focus");
    QTest::keyClick(focus, key, modifiers);
}

void MainWindowTest::clickButton(const QString& caption)
{
    // Captions such as "Ok" and "Cancelar" occur in more than one dialog, so hidden buttons are
    // passed over. With two visible matches the last one found is clicked.
    Button* button = nullptr;
    for (Button* candidate : window->findChildren<Button*>())
        if (candidate->text() == caption && candidate->isVisible())
            button = candidate;
    QVERIFY2(button, qPrintable("no button " + caption));
    QTest::mouseClick(button, Qt::LeftButton);
}

QTableView* MainWindowTest::productTable()
{
    return window->findChild<ProdutosPage*>()->findChild<QTableView*>();
}

void MainWindowTest::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    QTableView* table = productTable();
    // The cell's rectangle is in viewport coordinates, hence the click on the viewport. A row
    // scrolled out of sight could not be hit this way.
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
}

QStringList MainWindowTest::shownCodes()
{
    QStringList codes;
    // Reads the model the view uses, so the codes come in the order on screen, with filtered rows
    // left out.
    const QAbstractItemModel* model = productTable()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        codes << model->index(row, 0).data().toString();
    return codes;
}

QStringList MainWindowTest::selectedCodes()
{
    QStringList codes;
    // selectedRows() returns the index in column 0 of each fully selected row, which is where the
    // code stands. The order is that of the selection and need not be the order on screen.
    for (const QModelIndex& index : productTable()->selectionModel()->selectedRows())
        codes << index.data().toString();
    return codes;
}

// A click on the "Descrição" header, then the filter on that column.
void MainWindowTest::sortAndFilterByDescription(const QString& text)
{
    QHeaderView* header = productTable()->horizontalHeader();
    const int section = ProdutoModel::DescricaoColumn;
    // Aims at the middle of the section, away from the edges where a press would start resizing: a
    // section at 120 with a width of 300 is clicked at x = 270.
    const QPoint onHeader(header->sectionViewportPosition(section) +
                              header->sectionSize(section) / 2,
                          header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onHeader);
    auto* filterBox = window->findChild<ProdutosPage*>()->findChild<QLineEdit*>();
    // Clicked first, because type() sends the text to the widget with the focus.
    QTest::mouseClick(filterBox, Qt::LeftButton);
    type(text);
    auto* column = window->findChild<ProdutosPage*>()->findChild<QComboBox*>();
    press(Qt::Key_Tab);
    // The next key must reach the column box; if the tab order changed, Down would act on another
    // widget.
    QCOMPARE(QApplication::focusWidget(), column);
    // A single step down from the start must reach the description column, which the next check
    // confirms.
    press(Qt::Key_Down);
    QCOMPARE(column->currentIndex(), int(ProdutoModel::DescricaoColumn));
    // Typing and choosing a column do not count as the final step here: the button applies the
    // filter.
    clickButton("Filtrar");
}

QWidget* MainWindowTest::currentPage()
{
    // Reads the stack's current widget, so a test sees the page really on top and not just the
    // last one asked for.
    auto* page = window->findChild<Page*>();
    return qobject_cast<QStackedLayout*>(page->layout())->currentWidget();
}

QStackedLayout* MainWindowTest::overlayStack()
{
    // Gives the dialog's stack, whose current widget is the message, the product form or the
    // progress. It stays current while the overlay is hidden, so tests check visibility
    // separately.
    return qobject_cast<QStackedLayout*>(overlay()->layout());
}

void MainWindowTest::startsOnProductPageWithProdutosChecked()
{
    // init() emits no terminal signal, so this is the window before a terminal list arrives; after
    // startLikeMain() it would be the terminal page.
    QVERIFY(qobject_cast<ProdutosPage*>(currentPage()));
    QVERIFY(uitest::button(window.get(), "Produtos")->isChecked());
    QVERIFY(!overlay()->isVisible());
    QList<QLabel*> labels = window->findChild<MainMenu*>()->findChildren<QLabel*>();
    // The version is the one label of the menu, so a second label would fail here as well.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.at(0)->text(), QString("v 01.01.00"));
}

void MainWindowTest::stackFollowsShow_data()
{
    // Plain ints are used so that values outside the enum can be passed too. Those expect
    // "LogPage", the page the test opens beforehand.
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
    // Starting from the log makes an ignored value visible: after 8 or -1 the page must still be
    // the log. Starting from the product page, a jump back to the first page could not be told
    // from no change.
    emit hub->show(ViewController::Logs);
    emit hub->show(ViewController::Tela(tela));
    QCOMPARE(QString(currentPage()->metaObject()->className()), pageClass);
}

// The window already opens on the products, so the last row clicks a button that is checked from
// the beginning.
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
    // Counts the requests separately from their result, since the second click leaves the page as
    // it is.
    QSignalSpy shown(hub.get(), &ViewController::show);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(QString(currentPage()->metaObject()->className()), pageClass);
    QVERIFY(button->isChecked());
    // The second click still emits show, hence the count of 2, but a checkable button must not
    // switch itself off by it.
    QTest::mouseClick(button, Qt::LeftButton); // the checked one again: same page
    QCOMPARE(shown.count(), 2);
    QVERIFY(button->isChecked());
    QCOMPARE(QString(currentPage()->metaObject()->className()), pageClass);
}

void MainWindowTest::terminalListChangeShowsTerminalPageAndItsButton()
{
    // Moves away from the products first, so that both the page and the checked button have to
    // change.
    QTest::mouseClick(uitest::button(window.get(), "Log"), Qt::LeftButton);
    emit hub->zuvController.terminaisChanged();
    QCoreApplication::processEvents();
    QVERIFY(qobject_cast<TerminaisPage*>(currentPage()));
    QVERIFY(uitest::button(window.get(), "Terminais")->isChecked());
    // The old button must be released too; checking the new one alone would leave two marked.
    QVERIFY(!uitest::button(window.get(), "Log")->isChecked());
}

void MainWindowTest::cannotShrinkBelowMinimum()
{
    QCOMPARE(window->minimumSize(), QSize(800, 600));
    // Qt limits a resize to the minimum size, so asking for 300x200 must leave at least 800x600.
    window->resize(300, 200);
    QVERIFY(window->width() >= 800);
    QVERIFY(window->height() >= 600);
}

void MainWindowTest::openDialogShowsMessageOnceAndOkHidesIt()
{
    auto* message = window->findChild<MessageDialog*>();
    // Connected before the click, so that a second emission from one press would be counted.
    QSignalSpy okClicks(message, &MessageDialog::okClicked);
    emit hub->openDialog("Primeira", false);
    QVERIFY(overlay()->isVisible());
    QCOMPARE(overlayStack()->currentWidget(), message);
    QVERIFY(!uitest::button(message, "Cancelar")->isVisible());

    QTest::mouseClick(uitest::button(message, "Ok"), Qt::LeftButton);
    QCOMPARE(okClicks.count(), 1);
    QVERIFY(!overlay()->isVisible());
    // Running the events catches a queued handler that would open the message again after Ok.
    QCoreApplication::processEvents();
    QVERIFY(!overlay()->isVisible());

    // The message is set once per emission: a second one replaces the text.
    emit hub->openDialog("Segunda", false);
    // Compares all labels of the dialog, so a leftover "Primeira" would fail.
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
    // The point lies 5 px inside the button and is translated to window coordinates, as childAt()
    // expects.
    Button* log = uitest::button(window.get(), "Log");
    const QPoint onLog = log->mapTo(window.get(), QPoint(5, 5));
    // Checked before the overlay opens, so that the later difference can come from the overlay
    // alone.
    QCOMPARE(window->childAt(onLog), log);
    if (overlayPage == "message")
        emit hub->openDialog("Mensagem", false);
    else if (overlayPage == "product")
        hub->addProduct();
    else
        emit hub->dbController.importStarted();
    // childAt() returns the deepest visible child at the point, the widget a click would reach. It
    // may be the overlay itself or something inside it.
    QWidget* hit = window->childAt(onLog);
    QVERIFY(hit);
    QVERIFY2(hit == overlay() || overlay()->isAncestorOf(hit), hit->metaObject()->className());
    // Uncovering must give the same point back to the menu button.
    overlay()->hide();
    QCOMPARE(window->childAt(onLog), log);
}

void MainWindowTest::messageOverTheFormGivesItBack()
{
    // The form opens first and the message replaces it on the same stack. Ok has to bring the form
    // back instead of closing the overlay, and only the form's own Cancelar closes it.
    hub->addProduct();
    QVERIFY(qobject_cast<ProductDialog*>(overlayStack()->currentWidget()));
    emit hub->openDialog("Erro: teste", false);
    QVERIFY(qobject_cast<MessageDialog*>(overlayStack()->currentWidget()));
    QTest::mouseClick(uitest::button(overlayStack()->currentWidget(), "Ok"), Qt::LeftButton);
    QVERIFY(overlay()->isVisible());
    QVERIFY(qobject_cast<ProductDialog*>(overlayStack()->currentWidget()));
    QTest::mouseClick(uitest::button(overlayStack()->currentWidget(), "Cancelar"), Qt::LeftButton);
    QVERIFY(!overlay()->isVisible());
}

void MainWindowTest::productFormAndProgressOverlays()
{
    hub->addProduct();
    QVERIFY(overlay()->isVisible());
    QVERIFY(qobject_cast<ProductDialog*>(overlayStack()->currentWidget()));
    QTest::mouseClick(uitest::button(overlayStack()->currentWidget(), "Cancelar"), Qt::LeftButton);
    QVERIFY(!overlay()->isVisible());

    // A job with no form or message open: the progress appears at the start and the overlay goes
    // away at the end without a click.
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
    // The argument is the row, so the single product inserted above is row 0.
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
    // The same dialog object serves both uses, so the form pointer remains valid and the check
    // would find "789" if the fields were not cleared.
    QTest::mouseClick(uitest::button(window.get(), "Novo produto"), Qt::LeftButton);
    QVERIFY(overlay()->isVisible());
    QCOMPARE(uitest::row(form, "Código")->text(), QString());
}

void MainWindowTest::importErrorShowsMessageWithoutCancel()
{
    // The error comes with no job started, so the message must open the overlay by itself.
    emit hub->dbController.importError("Arquivo nao encontrado");
    QVERIFY(overlay()->isVisible());
    QWidget* message = overlayStack()->currentWidget();
    QVERIFY(qobject_cast<MessageDialog*>(message));
    QCOMPARE(message->findChild<QLabel*>()->text(), QString("Arquivo nao encontrado"));
    // There is nothing to decide about an error, so Ok is the single way out.
    QVERIFY(!uitest::button(message, "Cancelar")->isVisible());
}

void MainWindowTest::errorMessageStaysUntilClosed_data()
{
    // The catalogue's signals of one job, in order: s started, e error, f finished;
    // a leading m is a message already open when the job starts.
    QTest::addColumn<QString>("events");
    // The finish closes the progress, and it must not take the error with it.
    QTest::addRow("import error then finished") << "sef";
    QTest::addRow("import error ends the job") << "se";
    // Here the start comes after the error, so the progress must not push the message off the
    // stack either.
    QTest::addRow("error before the job starts") << "esf";
    QTest::addRow("open message, then a whole job") << "msf";
}

void MainWindowTest::errorMessageStaysUntilClosed()
{
    QFETCH(QString, events);
    // Each letter becomes one signal: "msf" opens a message, starts a job and finishes it. A
    // letter other than s, e and f falls to the last branch and opens the message.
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
    // Reactions that were queued must have run, or a late hide would escape the checks.
    QCoreApplication::processEvents();
    QVERIFY(overlay()->isVisible());
    QWidget* message = overlayStack()->currentWidget();
    QVERIFY(qobject_cast<MessageDialog*>(message));
    QCOMPARE(message->findChild<QLabel*>()->text(),
             QString("Erro na importação, execucao: database is locked"));
    // One Ok must be enough in every order, including "se", where no finish arrives.
    QTest::mouseClick(uitest::button(message, "Ok"), Qt::LeftButton);
    QVERIFY(!overlay()->isVisible());
}

void MainWindowTest::duplicateCodeNamesTheCause()
{
    // Stores the code that the form will try to use again.
    QVERIFY(hub->dbController.insertProduct(0, "7891000100103", "Arroz", "5,00", "4,00", "1",
                                            "10063021", "0"));
    hub->addProduct();
    QWidget* form = overlayStack()->currentWidget();
    // Text is set directly here, as the test is about the answer to a duplicate and not about
    // typing.
    uitest::row(form, "Código")->setText("7891000100103");
    uitest::row(form, "Descrição")->setText("Arroz integral");
    uitest::row(form, "Preço varejo")->setText("6,00");
    QTest::mouseClick(uitest::button(form, "Ok"), Qt::LeftButton);

    // Ok was refused, so the stack's current widget is now the message instead of the form.
    QWidget* message = overlayStack()->currentWidget();
    QVERIFY(qobject_cast<MessageDialog*>(message));
    const QStringList lines = message->findChild<QLabel*>()->text().split('\n');
    // The first line is for the operator and the second carries the database's own text, so
    // exactly two lines are expected.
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
    // Selection and focus are set first, so that Del would delete row 0 at once if nothing covered
    // the table.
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
    // The overlay took the focus; the key still goes to the table below it.
    QVERIFY(!table->hasFocus());

    // Counts deletions that begin, so even one that had not yet changed the table would be
    // noticed.
    QSignalSpy started(&hub->dbController, &DbController::deleteStarted);
    // Sent to the table directly, bypassing the focus: the page itself has to refuse the key while
    // it is covered.
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(started.count(), 0);
    QCOMPARE(table->model()->rowCount(), 1);

    // Uncovered, Del deletes as before.
    overlay()->hide();
    // The same key on the same selection now works, which proves that the overlay was what held it
    // back.
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(started.count(), 1);
}

void MainWindowTest::deleteLeavesNoUnseenProductSelected_data()
{
    // How the operator deletes, and the descriptions of the rows chosen.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("chosen");
    QTest::addRow("Del on one row") << "del" << QStringList{"Arroz B"};
    QTest::addRow("Deletar in the form") << "form" << QStringList{"Arroz B"};
    QTest::addRow("Apagar seleção on two rows") << "button" << QStringList{"Arroz B", "Arroz C"};
    // The rows are chosen in the opposite order from the case above, so the result cannot depend
    // on which was clicked first.
    QTest::addRow("Del on two rows") << "del" << QStringList{"Arroz C", "Arroz B"};
}

// The next database id after a deleted product lies elsewhere on the sorted screen: the
// selection must not land there, or the next Del deletes what nobody chose.
void MainWindowTest::deleteLeavesNoUnseenProductSelected()
{
    QFETCH(QString, how);
    QFETCH(QStringList, chosen);
    // Each description also serves as the code, so the lists of codes below read as descriptions.
    // They are inserted out of alphabetical order, so that ids and screen positions differ.
    const QStringList descriptions{"Arroz B", "Arroz E", "Sal", "Arroz A", "Arroz C", "Arroz D"};
    for (int i = 0; i < descriptions.size(); ++i)
        QVERIFY(hub->dbController.insertProduct(0, descriptions.at(i), descriptions.at(i), "5,00",
                                                "4,00", "1", "10063021", "0"));
    startLikeMain();
    clickButton("Produtos");
    sortAndFilterByDescription("arroz");
    const QStringList before = shownCodes();
    // "Sal" does not match the filter, so five of the six products remain.
    QCOMPARE(before.size(), 5);
    // This is the insertion order without "Sal". Getting it back would mean that the click on the
    // header sorted nothing, and the test would prove nothing.
    QVERIFY(before != QStringList({"Arroz B", "Arroz E", "Arroz A", "Arroz C", "Arroz D"}));

    // Collects the rows next to the chosen ones. In the order A, B, C, D, E, deleting B gives A
    // and C; deleting B and C gives A and D, as chosen rows do not count.
    QStringList neighbours;
    for (int i = 0; i < chosen.size(); ++i) {
        const int row = before.indexOf(chosen.at(i));
        // The first click replaces the selection, the following ones add to it with Ctrl.
        clickRow(row, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        for (int near : {row - 1, row + 1})
            if (near >= 0 && near < before.size() && !chosen.contains(before.at(near)))
                neighbours << before.at(near);
    }
    QCOMPARE(selectedCodes().size(), chosen.size());

    // Created before the key or click, since the deletion may finish before a wait could begin.
    QSignalSpy finished(&hub->dbController, &DbController::deleteFinished);
    if (how == "del") {
        press(Qt::Key_Delete);
        // The count is tested first: wait() looks for a further emission and would time out if the
        // signal had already come.
        QVERIFY(finished.count() > 0 || finished.wait(5000));
    } else if (how == "button") {
        clickButton(QString::fromUtf8("Apagar seleção"));
        QVERIFY(finished.count() > 0 || finished.wait(5000));
    } else {
        QTableView* table = productTable();
        const QRect cell =
            table->visualRect(table->model()->index(before.indexOf(chosen.at(0)), 1));
        // The double click opens the product in its form, where the deletion has a button of its
        // own.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        clickButton("Deletar");
    }
    QCoreApplication::processEvents();
    // Built from the list before the deletion, so the order of the remaining rows is checked along
    // with their number.
    QStringList remaining = before;
    for (const QString& code : chosen)
        remaining.removeOne(code);
    QCOMPARE(shownCodes(), remaining);
    // No selection at all is accepted too; a selected row must be one the operator had next to the
    // deleted ones.
    for (const QString& code : selectedCodes())
        QVERIFY2(neighbours.contains(code),
                 qPrintable(code + " is selected, far from the deleted"));

    // A second Del takes at most what is selected now.
    const QStringList selected = selectedCodes();
    QSignalSpy started(&hub->dbController, &DbController::deleteStarted);
    finished.clear();
    press(Qt::Key_Delete);
    // With nothing selected no deletion begins, and waiting for its end would fail for no reason.
    if (started.count() > 0)
        QVERIFY(finished.count() > 0 || finished.wait(5000));
    QCoreApplication::processEvents();
    // Every product is either still shown or was visibly selected before the key; any other loss
    // fails with its code.
    for (const QString& code : remaining)
        QVERIFY2(shownCodes().contains(code) || selected.contains(code), qPrintable(code));
}

void MainWindowTest::keyboardBelongsToTheOverlay_data()
{
    QTest::addColumn<QString>("overlayPage");
    QTest::addRow("new product form") << "form";
    QTest::addRow("message over the configuration") << "message";
    QTest::addRow("progress of a job") << "progress";
}

void MainWindowTest::keyboardBelongsToTheOverlay()
{
    QFETCH(QString, overlayPage);
    QVERIFY(hub->dbController.insertProduct(0, "1", "Arroz", "5,00", "4,00", "1", "1006", "0"));
    QVERIFY(hub->dbController.insertProduct(0, "2", "Sal", "2,00", "1,00", "1", "2501", "0"));
    startLikeMain();
    // Set by the branches below: underneath is the field that must not change, and stays null when
    // the table is what lies below; before is the widget that must get the focus back.
    QWidget* page = nullptr;
    QLineEdit* underneath = nullptr;
    QWidget* before = nullptr;
    if (overlayPage == "message") {
        clickButton(QString::fromUtf8("Configuração"));
        page = window->findChild<ConfigPage*>();
        // The last of the eight lines is used, and "OFERTA" is typed into it as unsaved work.
        underneath = uitest::row(page, "Linha 8")->findChild<QLineEdit*>();
        QTest::mouseClick(underneath, Qt::LeftButton);
        type("OFERTA");
        before = underneath;
        emit hub->openDialog(QString::fromUtf8("Configuração salva"), false);
    } else {
        clickButton("Produtos");
        // Selecting one row gives the later keys something to disturb.
        clickRow(0);
        QCOMPARE(selectedCodes().size(), 1);
        before = productTable();
        QCOMPARE(QApplication::focusWidget(), before);
        if (overlayPage == "form") {
            clickButton("Novo produto");
            // Clicking the button moves the focus from the table to it, so the focus must return
            // to the button.
            before = uitest::button(window.get(), "Novo produto");
        } else {
            emit hub->dbController.importStarted();
        }
    }
    // Kept to compare with the selection after the stray keys.
    const QStringList selected = selectedCodes();
    QWidget* shown = overlayStack()->currentWidget();
    QVERIFY(overlay()->isVisible());
    // The focus may lie on the dialog itself, as with a progress that has no field to edit, or on
    // a child of it.
    QVERIFY2(shown->isAncestorOf(QApplication::focusWidget()) ||
                 QApplication::focusWidget() == shown,
             QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                         : "no focus");
    if (overlayPage == "form") {
        // The first field, ready for typing.
        type("789");
        QCOMPARE(uitest::row(shown, QString::fromUtf8("Código"))->text(), QString("789"));
    }

    // Keys meant for the page below reach nothing there.
    press(Qt::Key_End, Qt::ControlModifier);
    // In a field below, this would add to "OFERTA"; in the table, letters or arrows would move the
    // selection.
    type("xyz");
    press(Qt::Key_Down);
    if (underneath)
        QCOMPARE(underneath->text(), QString("OFERTA"));
    else {
        QCOMPARE(selectedCodes(), selected);
        // This button is used for deleting several rows, so its appearance would mean that the
        // selection had grown.
        QVERIFY(!uitest::button(window.get(), QString::fromUtf8("Apagar seleção"))->isVisible());
    }
    // Twelve steps forwards and twelve back look for a way out past the first or last field, where
    // the focus could slip to the page below.
    for (Qt::KeyboardModifiers direction : {Qt::NoModifier, Qt::ShiftModifier}) {
        for (int i = 0; i < 12; ++i) {
            press(Qt::Key_Tab, direction);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus == shown || shown->isAncestorOf(focus),
                     focus ? focus->metaObject()->className() : "no focus");
        }
    }

    // Closed, the focus is back where it was.
    if (overlayPage == "form")
        QTest::mouseClick(uitest::button(shown, "Cancelar"), Qt::LeftButton);
    else if (overlayPage == "message")
        QTest::mouseClick(uitest::button(shown, "Ok"), Qt::LeftButton);
    else
        emit hub->dbController.importFinished();
    QVERIFY(!overlay()->isVisible());
    // Closing by button and closing by the end of a job must both restore the focus.
    QCOMPARE(QApplication::focusWidget(), before);
}

void MainWindowTest::formOutlivesJobsAndMessages_data()
{
    // What comes while the form holds typed work.
    QTest::addColumn<QString>("interruption");
    // The price is part of the data because one of the interruptions is caused by its length.
    QTest::addColumn<QString>("varejo");
    QTest::addRow("automatic import") << "import"
                                      << "6,00";
    QTest::addRow("too many digits") << "digits"
                                     << "1.234.567,89";
    QTest::addRow("code already stored") << "duplicate"
                                         << "6,00";
}

void MainWindowTest::formOutlivesJobsAndMessages()
{
    QFETCH(QString, interruption);
    QFETCH(QString, varejo);
    QVERIFY(hub->dbController.insertProduct(0, "7891000100103", "Arroz", "5,00", "4,00", "1",
                                            "10063021", "0"));
    startLikeMain();
    clickButton("Produtos");
    clickButton("Novo produto");
    QWidget* form = overlayStack()->currentWidget();
    QVERIFY(qobject_cast<ProductDialog*>(form));
    // Typed without a click, as the form opens with the code field ready. Only the duplicate case
    // uses the stored code, so the others cannot fail for that reason.
    type(interruption == "duplicate" ? "7891000100103" : "7891000100110");
    QTest::mouseClick(uitest::row(form, QString::fromUtf8("Descrição"))->findChild<QTextEdit*>(),
                      Qt::LeftButton);
    type("Arroz integral");
    QTest::mouseClick(uitest::row(form, QString::fromUtf8("Preço varejo"))->findChild<QLineEdit*>(),
                      Qt::LeftButton);
    type(varejo);
    // Remembered to prove that a job does not move the cursor out of the field.
    QWidget* typingIn = QApplication::focusWidget();

    if (interruption == "import") {
        // The automatic import announces itself twice, reports, ends.
        emit hub->dbController.importStarted();
        // The second start must not put the progress dialog over the form.
        emit hub->dbController.importStarted();
        emit hub->dbController.updateProgress(50);
        // With the form open, the progress is told by a label inside it, which the next check
        // looks for.
        QCOMPARE(overlayStack()->currentWidget(), form);
        QVERIFY(
            uitest::labelTexts(form).contains(QString::fromUtf8("Executando importação... 50%")));
        QCOMPARE(QApplication::focusWidget(), typingIn);
        // Goes on typing in the middle of the job: "6,00" becomes "6,000", and the expected price
        // gets the same zero below.
        type("0");
        emit hub->dbController.updateProgress(100);
        emit hub->dbController.importFinished();
        varejo += "0";
    } else {
        // The other cases press Ok themselves and are refused; the message then covers the form
        // until it is confirmed.
        clickButton("Ok");
        QWidget* message = overlayStack()->currentWidget();
        QVERIFY(qobject_cast<MessageDialog*>(message));
        QTest::mouseClick(uitest::button(message, "Ok"), Qt::LeftButton);
    }
    // Whatever the interruption was, the form is back on top with the focus inside and its three
    // fields as typed.
    QVERIFY(overlay()->isVisible());
    QCOMPARE(overlayStack()->currentWidget(), form);
    QVERIFY(form->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(uitest::row(form, QString::fromUtf8("Código"))->text(),
             QString(interruption == "duplicate" ? "7891000100103" : "7891000100110"));
    QCOMPARE(uitest::row(form, QString::fromUtf8("Descrição"))->text(), QString("Arroz integral"));
    QCOMPARE(uitest::row(form, QString::fromUtf8("Preço varejo"))->text(), varejo);
    // The progress line must be gone when the job ends, and must not appear in the cases without
    // one.
    QVERIFY(!uitest::labelTexts(form).join('|').contains(QString::fromUtf8("importação")));
}

void MainWindowTest::tabLeavesTheDescription()
{
    startLikeMain();
    clickButton("Produtos");
    clickButton("Novo produto");
    QWidget* form = overlayStack()->currentWidget();
    type("789");
    // A text edit normally takes Tab as a character. Here it must move on, or "Arroz" would be
    // followed by a tab and the price would land in the description.
    press(Qt::Key_Tab);
    type("Arroz");
    press(Qt::Key_Tab);
    type("5,00");
    QCOMPARE(uitest::row(form, QString::fromUtf8("Descrição"))->text(), QString("Arroz"));
    QCOMPARE(uitest::row(form, QString::fromUtf8("Preço varejo"))->text(), QString("5,00"));
}

void MainWindowTest::menuShowsThePageShown_data()
{
    // Steps: a caption is a click on that menu button; t a terminal event; e show(Erro).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("checked");
    QTest::addRow("start-up") << QStringList{} << "Terminais";
    // Every row begins after startLikeMain(), so the terminal page is up before the first step.
    QTest::addRow("a menu click") << QStringList{"Log"} << "Log";
    QTest::addRow("terminal event over the log") << QStringList{"Log", "t"} << "Terminais";
    QTest::addRow("terminal event over the products")
        << QStringList{"Produtos", "t"} << "Terminais";
    QTest::addRow("back to the products") << QStringList{"t", "Produtos"} << "Produtos";
    // The page for Erro has no menu button, so the empty text stands for no button checked.
    QTest::addRow("a page without a button") << QStringList{"Log", "e"} << "";
}

void MainWindowTest::menuShowsThePageShown()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, checked);
    startLikeMain();
    for (const QString& step : steps) {
        if (step == "t")
            emit hub->zuvController.terminaisChanged();
        else if (step == "e")
            hub->openPage(ViewController::Erro);
        else
            clickButton(step);
        // Lets queued reactions finish after each step, so that the next one acts on a settled
        // window.
        QCoreApplication::processEvents();
    }
    // Gathers every checked button instead of asking one, so two marked at the same time fail as
    // well.
    QStringList checkedCaptions;
    for (Button* button : window->findChild<MainMenu*>()->findChildren<Button*>())
        if (button->isChecked())
            checkedCaptions << button->text();
    QCOMPARE(checkedCaptions, checked.isEmpty() ? QStringList() : QStringList{checked});
    if (!checked.isEmpty()) {
        // The two arrays belong together by position: "Log" at index 1 expects "LogPage". A new
        // expected caption needs an entry in both, or its page is not compared.
        const QString pages[] = {"ProdutosPage", "LogPage", "TerminaisPage"};
        const QString captions[] = {"Produtos", "Log", "Terminais"};
        for (int i = 0; i < 3; ++i)
            if (captions[i] == checked)
                QCOMPARE(QString(currentPage()->metaObject()->className()), pages[i]);
    }
}

void MainWindowTest::newTerminalBalloon()
{
    // Listens on the hub, so the test sees the text and icon without needing a system tray.
    QSignalSpy balloons(hub.get(), &ViewController::showSystemTrayMessage);
    // The hub becomes the parent and deletes the record, so it stays valid for the second signal
    // below.
    auto* terminal = new Terminal(hub.get());
    terminal->ip = "10.0.0.5";
    terminal->port = "40321";
    terminal->mac = "AA:BB:CC:DD:EE:FF";
    terminal->desconectado = false;
    emit hub->zuvController.terminalConectado(terminal);
    QCoreApplication::processEvents();
    QCOMPARE(balloons.count(), 1);
    // The signal's arguments are read by position: title, text, icon.
    QCOMPARE(balloons.at(0).at(0).toString(), QString("Terminal conectado"));
    QCOMPARE(balloons.at(0).at(1).toString(), QString("IP 10.0.0.5\nPORTA 40321"));
    QCOMPARE(balloons.at(0).at(2).value<QSystemTrayIcon::MessageIcon>(),
             QSystemTrayIcon::Information);

    // The count must stay at 1: neither the disconnection nor the changed list is announced by a
    // balloon.
    emit hub->zuvController.terminalDesconectado(terminal);
    emit hub->zuvController.terminaisChanged();
    QCoreApplication::processEvents();
    QCOMPARE(balloons.count(), 1);
}

void MainWindowTest::hidingShowsBackgroundBalloon()
{
    QSignalSpy balloons(hub.get(), &ViewController::showSystemTrayMessage);
    // Hiding, not destroying: the window stays alive, and the balloon tells the operator that the
    // program goes on without it.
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
    // The index makes each row differ: the codes run from 7891000100100 to 7891000100104, the
    // prices from "5,90" and "4,50" to "9,90" and "8,50", and the origin alternates between 0 and
    // 1.
    for (int i = 0; i < descriptions.size(); ++i)
        QVERIFY(hub->dbController.insertProduct(
            0, QString::number(7891000100100 + i), descriptions.at(i), QString("%1,90").arg(5 + i),
            QString("%1,50").arg(4 + i), "1", "10063021", QString::number(i % 2)));
    emit hub->show(ViewController::Produtos);
    // The picture is meant to be looked at; apart from the inserts, nothing here is asserted about
    // the page.
    uitest::screenshot(window.get(), "main_window_products");
}

ZUV_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
