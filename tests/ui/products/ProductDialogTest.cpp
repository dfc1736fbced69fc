/*
 * Drives the product form through its real buttons and checks what ends up in the catalogue, in
 * the form and in the messages the hub sends. A test usually fills the form with fill(), clicks a
 * button, then compares the stored products, the signal counts and the text left in the rows. Id 0
 * marks a product that is not stored yet, so Ok inserts it, while a stored id makes Ok update that
 * product. Working directory, hub and dialog are made anew for each run. A signal spy has to exist
 * before the click it is meant to count.
 */
#include "TestMain.h"
#include "UiTestHelpers.h"

#include "Database.h"
#include "Log.h"
#include "Produto.h"
#include "ProdutoSortFilterProxyModel.h"
#include "ViewController.h"
#include "products/ProductDialog.h"
#include "products/ProductDialogBox.h"
#include "rows/RadioButtonRow.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. A slot ending in _data supplies the rows for the slot of the same name without
// that ending. Helpers belong in the plain private section below, otherwise they would be run as
// tests too.
class ProductDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonsFollowRequiredFields_data();
    void buttonsFollowRequiredFields();
    void typingACodeEnablesDelete();
    void retailDigitRule_data();
    void retailDigitRule();
    void insertThenUpdateSameProduct();
    void editKeepsStoredPrices_data();
    void editKeepsStoredPrices();
    void deleteRemovesProductAndKeepsForm();
    void deleteFailureShowsMessage();
    void deleteOfNewProductAsksForIdZero();
    void duplicateCodeShowsCatalogueError();
    void origemFallsBackToNacional_data();
    void origemFallsBackToNacional();
    void cancelKeepsContents();
    void hubClearEmptiesForm();
    void screenshotOfForm();

private:
    void fill(int id, const QString& codigo, const QString& descricao, const QString& varejo,
              const QString& origem = "0");
    // Rows are found by their visible caption, accents included, so changing a caption in the form
    // breaks the lookup here.
    QString field(const QString& caption) { return uitest::row(dialog.get(), caption)->text(); }
    QList<Produto*> products();
    // A click on a disabled button does nothing, so code, description and retail price must be
    // filled before this is called.
    void clickOk() { QTest::mouseClick(uitest::button(dialog.get(), "Ok"), Qt::LeftButton); }

    // Declared before the dialog and therefore destroyed after it, because the dialog is built on
    // a raw pointer to the hub.
    std::unique_ptr<ViewController> hub;
    std::unique_ptr<ProductDialog> dialog;
};

void ProductDialogTest::init()
{
    // The directory has to change before the hub exists: the database file goes by a relative
    // name, and in a shared directory one test would find the products of another.
    zuvtest::freshCurrentDir();
    hub = std::make_unique<ViewController>();
    dialog = std::make_unique<ProductDialog>(hub.get());
    dialog->resize(800, 600);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
}

void ProductDialogTest::cleanup()
{
    dialog.reset();
    hub.reset();
}

void ProductDialogTest::fill(int id, const QString& codigo, const QString& descricao,
                             const QString& varejo, const QString& origem)
{
    // Wholesale price, weight and NCM are constants because no test that calls fill() checks how
    // they are stored. Prices are text with a comma before the cents.
    dialog->fillProductForm(id, codigo, descricao, varejo, "9,00", "1,50", "10063021", origem);
}

// Lists the catalogue as the product table sees it: walks the proxy rows, takes the id from column
// 7 and fetches that product. A filter set on the proxy would therefore shorten the list.
QList<Produto*> ProductDialogTest::products()
{
    QList<Produto*> list;
    ProdutoSortFilterProxyModel* proxy = hub->dbController.getProxyModel();
    for (int r = 0; r < proxy->rowCount(); ++r) {
        Produto* produto = hub->dbController.getProduct(proxy->index(r, 7).data().toInt());
        if (produto) {
            // The caller owns what getProduct() returns. Making the test object the parent keeps
            // the pointers valid for the whole run and frees them with it.
            produto->setParent(this);
            list << produto;
        }
    }
    return list;
}

// Ok needs code, description and retail price together, while Deletar depends on the code alone.
// That is why "code only" enables just Deletar and "no code" enables neither.
void ProductDialogTest::buttonsFollowRequiredFields_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("varejo");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<bool>("deleteEnabled");

    QTest::addRow("empty") << ""
                           << ""
                           << "" << false << false;
    QTest::addRow("code only") << "789"
                               << ""
                               << "" << false << true;
    QTest::addRow("no price") << "789"
                              << "Arroz"
                              << "" << false << true;
    QTest::addRow("no code") << ""
                             << "Arroz"
                             << "5,00" << false << false;
    QTest::addRow("all three") << "789"
                               << "Arroz"
                               << "5,00" << true << true;
    // A single space counts as filled in, so the rule looks for empty text and does not trim it
    // first.
    QTest::addRow("blanks count") << " "
                                  << " "
                                  << " " << true << true;
}

void ProductDialogTest::buttonsFollowRequiredFields()
{
    QFETCH(QString, codigo);
    QFETCH(QString, descricao);
    QFETCH(QString, varejo);
    QFETCH(bool, okEnabled);
    QFETCH(bool, deleteEnabled);
    fill(0, "1", "2", "3"); // from a filled form, so each button must turn off again
    fill(0, codigo, descricao, varejo);
    QCOMPARE(uitest::button(dialog.get(), "Ok")->isEnabled(), okEnabled);
    QCOMPARE(uitest::button(dialog.get(), "Deletar")->isEnabled(), deleteEnabled);
}

void ProductDialogTest::typingACodeEnablesDelete()
{
    QVERIFY(!uitest::button(dialog.get(), "Ok")->isEnabled());
    QVERIFY(!uitest::button(dialog.get(), "Deletar")->isEnabled());
    // A real key press shows that the buttons also react to typing and not just to
    // fillProductForm(). It goes to the QLineEdit inside the row, since that is the widget that
    // takes keys.
    QTest::keyClicks(uitest::row(dialog.get(), "Código")->findChild<QLineEdit*>(), "7");
    QVERIFY(uitest::button(dialog.get(), "Deletar")->isEnabled());
    QVERIFY(!uitest::button(dialog.get(), "Ok")->isEnabled());
}

// Up to 8 counted digits are saved and 9 are refused. Separators do not count: "123.456,78" gives
// 3 + 3 + 2 = 8, and "1.234.567,89" gives 1 + 3 + 3 + 2 = 9.
void ProductDialogTest::retailDigitRule_data()
{
    QTest::addColumn<QString>("varejo");
    QTest::addColumn<int>("digits");
    QTest::addColumn<bool>("saved");

    QTest::addRow("8 digits with separators") << "123.456,78" << 8 << true;
    QTest::addRow("9 digits with separators") << "1.234.567,89" << 9 << false;
    QTest::addRow("8 plain digits") << "12345678" << 8 << true;
    QTest::addRow("9 plain digits") << "123456789" << 9 << false;
    QTest::addRow("signs not counted") << "-+1234567,8" << 8 << true;
    // Ten digits are written here but 8 count, because zero cents add nothing. In the next row 11
    // are written and 8 count, as the two leading zeros and the zero after the comma drop out.
    QTest::addRow("shown form of 8 typed digits") << "12.345.678,00" << 8 << true;
    QTest::addRow("zeros that add nothing") << "0012345678,0" << 8 << true;
    QTest::addRow("9 digits, zero cents") << "123.456.789,00" << 9 << false;
    // Digits of other scripts count like 0 to 9, so they are no way around the limit. The mixed
    // row below comes to 7 + 1 + 1 = 9.
    QTest::addRow("9 Arabic-Indic digits")
        << QString::fromUtf8("\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669") << 9
        << false;
    QTest::addRow("8 ASCII and 1 Devanagari digit")
        << QString::fromUtf8("1234567,8\u0967") << 9 << false;
}

// An accepted price stores the product, emits finished once and empties the form. A refused one
// stores nothing, sends one message and leaves the typed text in place to be corrected.
void ProductDialogTest::retailDigitRule()
{
    QFETCH(QString, varejo);
    QFETCH(int, digits);
    QFETCH(bool, saved);
    QSignalSpy messages(hub.get(), &ViewController::openDialog);
    QSignalSpy finished(dialog.get(), &ProductDialog::finished);
    fill(0, "789", "Arroz", varejo);
    // Created after fill(), so that entry 0 is the first line logged by the click and not one
    // logged while the form was being filled.
    QSignalSpy logged(Log::instance(), &Log::newLog);
    clickOk();

    // The count alone goes to the log at info level, before the check.
    QVERIFY(!logged.isEmpty());
    const QString countLine = logged.at(0).at(0).toString();
    // The separator in front of the number makes the match exact: an expected 8 does not match a
    // line ending in 18.
    QVERIFY2(countLine.contains("INFO") && countLine.endsWith(QString(" :: %1'").arg(digits)),
             qPrintable(countLine));

    QCOMPARE(products().size(), saved ? 1 : 0);
    QCOMPARE(finished.count(), saved ? 1 : 0);
    if (saved) {
        QCOMPARE(messages.count(), 0);
        QCOMPARE(field("Código"), QString());
        return;
    }
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(),
             QString("Erro: Preco Varejo deve ter no maximo 8 digitos."));
    QCOMPARE(messages.at(0).at(1).toBool(), false);
    QCOMPARE(field("Preço varejo"), varejo);
    QCOMPARE(field("Código"), QString("789"));
}

void ProductDialogTest::insertThenUpdateSameProduct()
{
    fill(0, "789", "Arroz", "12,50", "1");
    clickOk();
    QList<Produto*> list = products();
    QCOMPARE(list.size(), 1);
    // The catalogue assigns the id on insert, so it has to be read back before the product can be
    // updated.
    const int id = list.at(0)->id;
    QVERIFY(id > 0);
    QCOMPARE(list.at(0)->descricao, QString("Arroz"));
    QCOMPARE(list.at(0)->varejo, QString("12,50"));
    QCOMPARE(list.at(0)->origem, QString("1"));

    // Same code, but now with the stored id. One product with an unchanged id afterwards proves an
    // update, not a second insert or a delete followed by an insert.
    fill(id, "789", "Arroz tipo 1", "13,00", "0");
    QSignalSpy finished(dialog.get(), &ProductDialog::finished);
    clickOk();
    QCOMPARE(finished.count(), 1);
    list = products();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0)->id, id);
    QCOMPARE(list.at(0)->descricao, QString("Arroz tipo 1"));
    QCOMPARE(list.at(0)->varejo, QString("13,00"));
    QCOMPARE(list.at(0)->origem, QString("0"));

    // Afterwards the form is empty and a new Ok would insert, not update.
    QCOMPARE(field("Código"), QString());
    QCOMPARE(field("Descrição"), QString());
    // The code differs from the first product because a second "789" would be refused as a
    // duplicate.
    fill(0, "790", "Feijao", "8,00");
    clickOk();
    QCOMPARE(products().size(), 2);
}

// The amounts are whole hundredths, so 1.899,00 is 189900. The last price, 12345678901, stands for
// 123.456.789,01: it is above the 8 digit limit of the form and too large for a 32-bit int, hence
// qint64.
void ProductDialogTest::editKeepsStoredPrices_data()
{
    QTest::addColumn<qint64>("varejo");
    QTest::addColumn<qint64>("atacado");
    QTest::addColumn<qint64>("pesoqtd");
    QTest::addRow("1.899,00") << qint64(189900) << qint64(150000) << qint64(100000);
    QTest::addRow("12.345.678,00") << qint64(1234567800) << qint64(0) << qint64(0);
    QTest::addRow("imported, 11 digits") << qint64(12345678901) << qint64(5) << qint64(150);
}

// A stored product opened in the form and saved with a new description keeps its prices.
void ProductDialogTest::editKeepsStoredPrices()
{
    QFETCH(qint64, varejo);
    QFETCH(qint64, atacado);
    QFETCH(qint64, pesoqtd);
    // The row is written with plain SQL because the form would refuse the 11 digit price as new
    // input.
    QSqlQuery insert(Database::getConnection());
    QVERIFY(insert.prepare("INSERT INTO produto (codigo, descricao, preco_varejo, preco_atacado, "
                           "pesoqtd, ncm, origem) VALUES ('789', 'Arroz', ?, ?, ?, 0, 0)"));
    insert.addBindValue(varejo);
    insert.addBindValue(atacado);
    insert.addBindValue(pesoqtd);
    QVERIFY(insert.exec());
    const int id = insert.lastInsertId().toInt();
    Produto* produto = hub->dbController.getProduct(id);
    QVERIFY(produto);
    // The stored integers come back as text and go into the form in that shape, so the test covers
    // the whole way from integer to text and back to integer.
    dialog->fillProductForm(id, produto->codigo, produto->descricao, produto->varejo,
                            produto->atacado, produto->pesoqtd, produto->ncm, produto->origem);
    delete produto;
    // Nothing but the description changes. A retail price that was left alone must be saved even
    // when it has more than 8 digits, which the last data row checks.
    uitest::row(dialog.get(), "Descrição")->setText("Arroz tipo 1");
    QSignalSpy messages(hub.get(), &ViewController::openDialog);
    QSignalSpy finished(dialog.get(), &ProductDialog::finished);
    clickOk();
    QCOMPARE(messages.count(), 0);
    QCOMPARE(finished.count(), 1);

    // The columns are read directly, so the comparison is on exact integers and no text formatting
    // can hide a lost cent.
    QSqlQuery stored(Database::getConnection());
    QVERIFY(stored.exec(QString("SELECT descricao, preco_varejo, preco_atacado, pesoqtd FROM "
                                "produto WHERE id = %1")
                            .arg(id)));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), QString("Arroz tipo 1"));
    QCOMPARE(stored.value(1).toLongLong(), varejo);
    QCOMPARE(stored.value(2).toLongLong(), atacado);
    QCOMPARE(stored.value(3).toLongLong(), pesoqtd);
}

// A successful delete leaves the text in the form, unlike a successful Ok, which empties it.
void ProductDialogTest::deleteRemovesProductAndKeepsForm()
{
    QVERIFY(hub->dbController.insertProduct(0, "789", "Arroz", "5,00", "", "", "", "0"));
    const int id = products().at(0)->id;
    fill(id, "789", "Arroz", "5,00");
    QSignalSpy finished(dialog.get(), &ProductDialog::finished);
    QSignalSpy messages(hub.get(), &ViewController::openDialog);
    QTest::mouseClick(uitest::button(dialog.get(), "Deletar"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(products().size(), 0);
    QCOMPARE(field("Código"), QString("789"));
}

void ProductDialogTest::deleteFailureShowsMessage()
{
    QVERIFY(hub->dbController.insertProduct(0, "789", "Arroz", "5,00", "", "", "", "0"));
    // The id must be read now, because the table is gone a few lines further down.
    const int id = products().at(0)->id;
    {
        // Take the table away behind the catalogue's back, so the delete fails.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "saboteur");
        db.setDatabaseName("zuv5000.db");
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec("DROP TABLE produto"));
        db.close();
    }
    // This has to stay outside the block: Qt complains about a connection still in use while a
    // QSqlDatabase or QSqlQuery object refers to it.
    QSqlDatabase::removeDatabase("saboteur");
    fill(id, "789", "Arroz", "5,00");
    QSignalSpy finished(dialog.get(), &ProductDialog::finished);
    QSignalSpy messages(hub.get(), &ViewController::openDialog);
    QTest::mouseClick(uitest::button(dialog.get(), "Deletar"), Qt::LeftButton);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QString::fromUtf8("Falha na deleção do produto"));
    QCOMPARE(field("Código"), QString("789"));
}

void ProductDialogTest::deleteOfNewProductAsksForIdZero()
{
    QVERIFY(hub->dbController.insertProduct(0, "789", "Arroz", "5,00", "", "", "", "0"));
    // The form shows the code of a stored product but carries id 0. The product survives, which
    // shows that deleting goes by id and not by code.
    fill(0, "789", "Arroz", "5,00");
    QSignalSpy finished(dialog.get(), &ProductDialog::finished);
    QTest::mouseClick(uitest::button(dialog.get(), "Deletar"), Qt::LeftButton);
    // Id 0 names no stored product: the catalogue deletes nothing and reports success.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(products().size(), 1);
}

void ProductDialogTest::duplicateCodeShowsCatalogueError()
{
    QVERIFY(hub->dbController.insertProduct(0, "789", "Arroz", "5,00", "", "", "", "0"));
    fill(0, "789", "Outro arroz", "6,00");
    QSignalSpy finished(dialog.get(), &ProductDialog::finished);
    QSignalSpy messages(hub.get(), &ViewController::openDialog);
    clickOk();
    QCOMPARE(finished.count(), 0);
    QVERIFY(!messages.isEmpty());
    // The last message is the one compared, so the test still holds if more than one arrives.
    const QString last = messages.last().at(0).toString();
    QVERIFY2(last.startsWith("Erro: "), qPrintable(last));
    QCOMPARE(last, "Erro: " + hub->dbController.lastError());
    // With an empty lastError() the comparison above would pass on the bare prefix, so some error
    // text is required as well.
    QVERIFY(last.size() > QString("Erro: ").size());
    QCOMPARE(products().size(), 1);
    QCOMPARE(field("Descrição"), QString("Outro arroz"));
}

// Of these inputs "1" alone selects Importado. An unknown number, empty text and text that is no
// number all end as Nacional and are stored as "0".
void ProductDialogTest::origemFallsBackToNacional_data()
{
    QTest::addColumn<QString>("origem");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("stored");
    QTest::addRow("1") << "1"
                       << "Importado"
                       << "1";
    QTest::addRow("2") << "2"
                       << "Nacional"
                       << "0";
    QTest::addRow("empty") << ""
                           << "Nacional"
                           << "0";
    QTest::addRow("not a number") << "x"
                                  << "Nacional"
                                  << "0";
}

void ProductDialogTest::origemFallsBackToNacional()
{
    QFETCH(QString, origem);
    QFETCH(QString, checked);
    QFETCH(QString, stored);
    // Importado is selected first, so the second fill has to switch the choice back. On an
    // untouched form a fallback that does nothing could go unnoticed.
    fill(0, "789", "Arroz", "5,00", "1");
    fill(0, "789", "Arroz", "5,00", origem);
    QString shown;
    for (QRadioButton* radio : uitest::row(dialog.get(), "Origem")->findChildren<QRadioButton*>())
        if (radio->isChecked())
            shown = radio->text();
    QCOMPARE(shown, checked);
    clickOk();
    const QList<Produto*> list = products();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0)->origem, stored);
}

// Cancelar emits its signal and does no more: the text stays in the form and nothing is stored.
void ProductDialogTest::cancelKeepsContents()
{
    fill(0, "789", "Arroz", "5,00");
    QSignalSpy cancelled(dialog.get(), &ProductDialog::cancelClicked);
    QTest::mouseClick(uitest::button(dialog.get(), "Cancelar"), Qt::LeftButton);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(field("Código"), QString("789"));
    QCOMPARE(products().size(), 0);
}

void ProductDialogTest::hubClearEmptiesForm()
{
    fill(5, "789", "Arroz", "5,00", "1");
    // The form is emptied by way of the hub, without a direct call on the dialog. The Origem row
    // then reads "0" and not an empty text, because clearing it selects a value.
    hub->addProduct();
    for (const QString& caption :
         QStringList{"Código", "Descrição", "Preço varejo", "Preço atacado", "Peso", "NCM"})
        QCOMPARE(field(caption), QString());
    QCOMPARE(field("Origem"), QString("0"));
    QVERIFY(!uitest::button(dialog.get(), "Ok")->isEnabled());
    // Cleared means id 0 again: Ok now inserts a product instead of updating id 5.
    fill(0, "1", "Leite", "4,00");
    auto* box = dialog->findChild<ProductDialogBox*>();
    QCOMPARE(box->id, 0);
}

// Has no comparison of its own; it fills the form with realistic lengths and takes a picture for a
// person to look at.
void ProductDialogTest::screenshotOfForm()
{
    fill(0, "7891000100103", "Arroz tipo 1 5kg", "24,90", "1");
    uitest::screenshot(dialog.get(), "product_form");
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it for the test to link.
ZUV_TEST_MAIN(ProductDialogTest)
#include "ProductDialogTest.moc"
