/*
 * Drives the overlay dialog and its two kinds of page, a message and a progress bar, through the
 * hub's signals and through clicks on their buttons. A fresh hub and a hidden overlay are built
 * before a test and taken down after it. Some tests build a page alone; others go through the
 * overlay and read the current widget of its stacked layout to learn which page is up. A test with
 * a _data partner runs once per row that the partner adds.
 */
#include "TestMain.h"
#include "UiTestHelpers.h"

#include "Dialog.h"
#include "ViewController.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/ProgressDialog.h"
#include "widgets/Button.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>

#include <memory>

using uitest::button;

class DialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void messageCancelVisibility_data();
    void messageCancelVisibility();
    void messageShowsPlainText_data();
    void messageShowsPlainText();
    void messageOkClosesOverlayCancelDoesNot();
    void laterMessageKeepsTheOpenOne();
    void jobEndKeepsAnOpenMessage();
    void progressOkEnabledBeforeFirstReport();
    void progressOkFollowsValue_data();
    void progressOkFollowsValue();
    void progressOutOfRangeChangesNothing_data();
    void progressOutOfRangeChangesNothing();
    void progressSecondOpeningKeepsLastValue();
    void progressOkClosesOverlay();
    void progressTextIsCentredAndHeavy();
    void messageTakesTheWidthItNeeds_data();
    void messageTakesTheWidthItNeeds();

private:
    // Declared before dialog, so that members destroyed in reverse order would still take the
    // dialog down before the hub it was built on.
    std::unique_ptr<ViewController> hub;
    std::unique_ptr<Dialog> dialog;
};

void DialogsTest::init()
{
    zuvtest::freshCurrentDir();
    hub = std::make_unique<ViewController>();
    dialog = std::make_unique<Dialog>(hub.get());
    dialog->resize(800, 600);
    // Starting hidden lets a test see showMessage or showProgressDialog bring the overlay up by
    // itself.
    dialog->hide();
}

void DialogsTest::cleanup()
{
    // The dialog was built with a raw pointer to the hub, so it has to go first; the other order
    // would leave that pointer dangling while the dialog is destroyed.
    dialog.reset();
    hub.reset();
}

void DialogsTest::messageCancelVisibility_data()
{
    QTest::addColumn<bool>("hasCancel");
    QTest::addRow("without cancel") << false;
    QTest::addRow("with cancel") << true;
}

void DialogsTest::messageCancelVisibility()
{
    QFETCH(bool, hasCancel);
    MessageDialog message;
    message.setMessage("Texto", hasCancel);
    // A child of an unshown window reports isVisible() as false, so both button checks mean
    // something only after this.
    message.show();
    QVERIFY(QTest::qWaitForWindowExposed(&message));
    QVERIFY(button(&message, "Ok")->isVisible());
    QCOMPARE(button(&message, "Cancelar")->isVisible(), hasCancel);
}

void DialogsTest::messageShowsPlainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // As rich text the <b> would be taken for a tag and the name would read a.csv.
    QTest::addRow("file name with markup") << "Erro ao abrir a<b>.csv, verifique"
                                           << "Erro ao abrir a<b>.csv, verifique";
    QTest::addRow("driver text") << "Erro: near \"<\": syntax error"
                                 << "Erro: near \"<\": syntax error";
    // The one piece of markup that is translated: the whole <br></br> pair becomes a single line
    // break, not two.
    QTest::addRow("catalogue line break")
        << "3 linha(s) com erro,<br></br>verifique a quantidade de colunas."
        << "3 linha(s) com erro,\nverifique a quantidade de colunas.";
}

void DialogsTest::messageShowsPlainText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MessageDialog message;
    message.setMessage(text, false);
    auto* label = message.findChild<QLabel*>();
    // Asserting the format as well as the text matters, because text() returns the same string
    // even when the label would render it as rich text.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), shown);
    QVERIFY(label->wordWrap());
}

void DialogsTest::messageOkClosesOverlayCancelDoesNot()
{
    dialog->show();
    dialog->showMessage("Mensagem", true);
    QVERIFY(dialog->isVisible());
    auto* stack = qobject_cast<QStackedLayout*>(dialog->layout());
    QVERIFY(qobject_cast<MessageDialog*>(stack->currentWidget()));

    // QTest delivers the click before returning, so visibility can be checked on the next line
    // without waiting.
    QTest::mouseClick(button(stack->currentWidget(), "Cancelar"), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QTest::mouseClick(button(stack->currentWidget(), "Ok"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

void DialogsTest::laterMessageKeepsTheOpenOne()
{
    // Three calls give two lines: the second text is added below the first, and the third is
    // dropped because it is already there.
    dialog->showMessage("Código já cadastrado");
    dialog->showMessage("Erro: UNIQUE constraint failed: produto.codigo");
    dialog->showMessage("Código já cadastrado");
    auto* label = dialog->findChild<MessageDialog*>()->findChild<QLabel*>();
    QCOMPARE(label->text(),
             QString("Código já cadastrado\nErro: UNIQUE constraint failed: produto.codigo"));

    // Once closed, the next message starts afresh.
    QTest::mouseClick(button(dialog->findChild<MessageDialog*>(), "Ok"), Qt::LeftButton);
    dialog->showMessage("Configuração salva");
    // The label was looked up before the click, so this also relies on the overlay using the same
    // MessageDialog again after it closes.
    QCOMPARE(label->text(), QString("Configuração salva"));
}

void DialogsTest::jobEndKeepsAnOpenMessage()
{
    // Wired as in the window; the hub relays the job's end.
    QObject::connect(hub.get(), &ViewController::hideProgressDialog, dialog.get(),
                     &Dialog::hideProgressDialog);
    dialog->showMessage("Mensagem");
    QVERIFY(dialog->isVisible());
    // The end of a job reaches hideProgressDialog while a message is up. That must not take the
    // message away before the operator has read it.
    emit hub->dbController.importFinished();
    QVERIFY(dialog->isVisible());

    // A progress request does not replace an open message either. Ok then closes the overlay
    // instead of moving on to the progress page, which takes a new request.
    dialog->showProgressDialog("Executando importação...");
    auto* stack = qobject_cast<QStackedLayout*>(dialog->layout());
    QVERIFY(qobject_cast<MessageDialog*>(stack->currentWidget()));
    QTest::mouseClick(button(stack->currentWidget(), "Ok"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());

    dialog->showProgressDialog("Executando importação...");
    // qobject_cast gives null for another type, so this checks which page is current. The same
    // signal that left the message alone now hides the overlay.
    QVERIFY(qobject_cast<ProgressDialog*>(stack->currentWidget()));
    emit hub->dbController.importFinished();
    QVERIFY(!dialog->isVisible());
}

void DialogsTest::progressOkEnabledBeforeFirstReport()
{
    ProgressDialog progress(hub.get());
    // Ok is usable until a job reports; a first report of 0 already counts as a job under way and
    // disables it.
    QVERIFY(button(&progress, "Ok")->isEnabled());
    emit hub->dbController.updateProgress(0);
    QVERIFY(!button(&progress, "Ok")->isEnabled());
}

void DialogsTest::progressOkFollowsValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("okEnabled");
    QTest::addRow("0") << 0 << false;
    QTest::addRow("50") << 50 << false;
    // 99 and 100 are the two sides of the limit: Ok stays disabled up to the last percent.
    QTest::addRow("99") << 99 << false;
    QTest::addRow("100") << 100 << true;
}

void DialogsTest::progressOkFollowsValue()
{
    QFETCH(int, value);
    QFETCH(bool, okEnabled);
    ProgressDialog progress(hub.get());
    // For value 0 the reports are 1 then 0, for 50 they are 0 then 50. The last report thus
    // differs from the one before, and the result cannot be a leftover of the starting state.
    emit hub->dbController.updateProgress(value == 0 ? 1 : 0); // a first change, then the value
    emit hub->dbController.updateProgress(value);
    QCOMPARE(progress.findChild<QProgressBar*>()->value(), value);
    QCOMPARE(button(&progress, "Ok")->isEnabled(), okEnabled);
}

void DialogsTest::progressOutOfRangeChangesNothing_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("report");
    // The rows take one step past either end of 0 to 100, from a state with Ok disabled (50) and
    // one with Ok enabled (100). A report of 101 after 50, for instance, must not count as
    // finished.
    QTest::addRow("101 after 50") << 50 << 101;
    QTest::addRow("-1 after 50") << 50 << -1;
    QTest::addRow("101 after 100") << 100 << 101;
    QTest::addRow("-1 after 100") << 100 << -1;
}

void DialogsTest::progressOutOfRangeChangesNothing()
{
    QFETCH(int, before);
    QFETCH(int, report);
    ProgressDialog progress(hub.get());
    emit hub->dbController.updateProgress(before);
    const bool okBefore = button(&progress, "Ok")->isEnabled();
    emit hub->dbController.updateProgress(report);
    QCOMPARE(progress.findChild<QProgressBar*>()->value(), before);
    QCOMPARE(button(&progress, "Ok")->isEnabled(), okBefore);
}

void DialogsTest::progressSecondOpeningKeepsLastValue()
{
    dialog->showProgressDialog("Executando importação...");
    emit hub->dbController.updateProgress(40);
    emit hub->dbController.updateProgress(100);
    // Hidden directly, without Ok, so that the second opening finds the page just as the last
    // report left it.
    dialog->hide();

    dialog->showProgressDialog("Deletando produtos...");
    auto* stack = qobject_cast<QStackedLayout*>(dialog->layout());
    QWidget* page = stack->currentWidget();
    QVERIFY(qobject_cast<ProgressDialog*>(page));
    // Opening changes the text but not the bar: 100 and an enabled Ok stay until the next job
    // sends its first report.
    QCOMPARE(page->findChild<QProgressBar*>()->value(), 100);
    QVERIFY(button(page, "Ok")->isEnabled());
    QVERIFY(uitest::labelTexts(page).contains("Deletando produtos..."));
}

void DialogsTest::progressOkClosesOverlay()
{
    dialog->show();
    dialog->showProgressDialog("Executando importação...");
    // Ends on 100 because a disabled button ignores clicks, and a lower value would leave Ok
    // disabled.
    emit hub->dbController.updateProgress(100);
    auto* stack = qobject_cast<QStackedLayout*>(dialog->layout());
    QTest::mouseClick(button(stack->currentWidget(), "Ok"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

void DialogsTest::progressTextIsCentredAndHeavy()
{
    ProgressDialog progress(hub.get());
    progress.resize(500, 300);
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    // At 42% the fill ends left of the columns scanned below, which start at 45%, so the text
    // there stands on the unfilled part.
    emit hub->dbController.updateProgress(42);
    auto* bar = progress.findChild<QProgressBar*>();
    QCOMPARE(bar->text(), QString("42%"));
    QVERIFY2(bar->font().weight() >= QFont::Bold, qPrintable(QString::number(bar->font().weight())));
    QCOMPARE(bar->alignment(), Qt::AlignCenter);
    // The text's dark pixels, right of the filled part: centred in the bar's height.
    const QImage image = bar->grab().toImage();
    // Starting values outside the image: any dark pixel replaces them, and a bottom still at -1
    // means that none was found.
    int top = image.height(), bottom = -1;
    // For an image 200 pixels wide this scans columns 90 to 139.
    for (int x = image.width() * 45 / 100; x < image.width() * 70 / 100; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).lightness() < 80) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    QVERIFY2(bottom >= 0, "no dark text pixels");
    const int middle = image.height() / 2;
    // Compares the midpoint of the dark rows with the bar's middle. Rows 10 to 19 in a height of
    // 30 give 14 against 15, within the 2 pixels allowed.
    QVERIFY2(qAbs((top + bottom) / 2 - middle) <= 2,
             qPrintable(QString("text rows %1..%2, bar height %3")
                            .arg(top)
                            .arg(bottom)
                            .arg(image.height())));
}

void DialogsTest::messageTakesTheWidthItNeeds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("short confirmation") << "Configuração salva";
    QTest::addRow("import error")
        << "Erro na importação do arquivo.3 linha(s) com erro,<br></br>verifique a "
           "quantidade de colunas.";
    QTest::addRow("longer than the box")
        << "Erro na importação, execucao: database is locked ao gravar o arquivo "
           "/home/loja/importacao/produtos-da-semana-com-precos-novos.csv";
}

void DialogsTest::messageTakesTheWidthItNeeds()
{
    QFETCH(QString, text);
    // As in the window: the overlay is hidden until the message comes.
    QWidget window;
    // The window owns the overlay and deletes it at the end of this function, while the hub is
    // still alive.
    auto* overlay = new Dialog(hub.get(), &window);
    overlay->resize(800, 600);
    overlay->hide();
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    connect(hub.get(), &ViewController::openDialog, overlay, &Dialog::showMessage);
    emit hub->openDialog(text, false);
    auto* stack = qobject_cast<QStackedLayout*>(overlay->layout());
    auto* label = stack->currentWidget()->findChild<QLabel*>();
    QTRY_VERIFY(label->isVisible());
    // Lets pending layout work run, so that the sizes measured below are those the text settled
    // on.
    QCoreApplication::processEvents();
    QWidget* box = label->parentWidget();
    QVERIFY2(box->width() <= 400, qPrintable(QString::number(box->width())));
    // As few lines as the widest box allows: wrapped only where 400 px cannot hold a line.
    const QMargins margins = box->layout()->contentsMargins();
    // The room for text is the box less its side margins: with 20 on either side it would be 360.
    // The height of 10000 below is merely too large to limit anything.
    const int widest = 400 - margins.left() - margins.right();
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, widest, 10000),
                                                          Qt::TextWordWrap, label->text());
    // A label narrower than the text needs would wrap more often and grow taller, so both bounds
    // are checked.
    QVERIFY2(label->width() >= needed.width() && label->height() <= needed.height(),
             qPrintable(QString("label %1x%2, text needs %3x%4")
                            .arg(label->width())
                            .arg(label->height())
                            .arg(needed.width())
                            .arg(needed.height())));
    // With the upper bound above, this fixes the height exactly: no extra lines, and none cut off.
    QVERIFY(label->height() >= needed.height());
}

ZUV_TEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
