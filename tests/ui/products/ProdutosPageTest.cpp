/*
 * Drives the product table page with keys and mouse and checks deleting, filtering, sorting,
 * opening a product and the column layout. The table shows the hub's proxy model, so row numbers
 * in the tests are proxy rows, which depend on the current sort and filter. Deleting is followed
 * through the started and finished signals of the database controller, and the spies are created
 * before the key or click. The page starts with the same seven products for each run, and the
 * expected row counts rest on them.
 */
#include "TestMain.h"
#include "UiTestHelpers.h"

#include "ProdutoModel.h"
#include "ProdutoSortFilterProxyModel.h"
#include "ViewController.h"
#include "products/ProductDialog.h"
#include "products/ProdutosPage.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

class ProdutosPageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tableSettings();
    void delDeletesTheOneSelectedRow();
    void delWorksWhereverTheFocusIs_data();
    void delWorksWhereverTheFocusIs();
    void buttonShowsFromTwoRows();
    void nothingSelectedDeletesNothing_data();
    void nothingSelectedDeletesNothing();
    void deletesProxyRowsOfSortedFilteredTable();
    void doubleClickOpensTheRowsProduct();
    void idColumnStaysHiddenAfterReload();
    void filterAppliesOnFiltrarOnly_data();
    void filterAppliesOnFiltrarOnly();
    void novoProdutoOpensEmptyForm();
    void filterStaysAfterSortAndSave();
    void columnsShowTheirContentsAfterAnEmptyTable();
    void operatorWidthSurvivesAChange();
    void descriptionShowsOnOneLine();

private:
    QStringList shownCodes();
    void filterBy(const QString& text, const QString& columnName);
    void clickHeader(int column);
    void addLongProduct();
    void select(const QList<int>& rows);
    bool waitForDelete(QSignalSpy& finished);

    std::unique_ptr<ViewController> hub;
    std::unique_ptr<ProdutosPage> page;
    // Owned by the page and looked up again in init(), so it is valid only between init() and
    // cleanup().
    QTableView* table = nullptr;
};

void ProdutosPageTest::init()
{
    zuvtest::freshCurrentDir();
    hub = std::make_unique<ViewController>();
    // Position i becomes code 100 + i and NCM 1000 + i. Four descriptions contain "arroz" in some
    // case: codes 100, 102, 104 and 105. Changing this list changes the counts expected in nearly
    // all tests below.
    const QStringList descriptions{
        "Arroz branco",     "Feijao", "Arroz integral", "Acucar", "Arroz parboilizado",
        "Farinha de arroz", "Sal"};
    for (int i = 0; i < descriptions.size(); ++i)
        QVERIFY2(hub->dbController.insertProduct(0, QString::number(100 + i), descriptions.at(i),
                                                 "5,00", "4,00", "1", QString::number(1000 + i),
                                                 "0"),
                 qPrintable(hub->dbController.lastError()));
    page = std::make_unique<ProdutosPage>(hub.get());
    page->resize(900, 500);
    page->show();
    // Keyboard focus exists only in the active window, so without this and the wait below the
    // tests with key presses and hasFocus() could not work.
    QApplication::setActiveWindow(page.get());
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    table = page->findChild<QTableView*>();
    QVERIFY(table);
}

void ProdutosPageTest::cleanup()
{
    // The page goes first because it was built on a pointer to the hub.
    page.reset();
    hub.reset();
}

// Reads column 0 through the table's own model, so the codes come in display order and without the
// rows that the filter hides.
QStringList ProdutosPageTest::shownCodes()
{
    QStringList codes;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        codes << table->model()->index(r, 0).data().toString();
    return codes;
}

// Replaces the selection with whole rows. The flags add to what is selected, so the rows need not
// be adjacent, and clearing first drops what an earlier call selected.
void ProdutosPageTest::select(const QList<int>& rows)
{
    table->clearSelection();
    for (int r : rows)
        table->selectionModel()->select(table->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The count is checked first because the delete may already be over: wait() looks for a further
// signal and would then run its full five seconds and report failure.
bool ProdutosPageTest::waitForDelete(QSignalSpy& finished)
{
    return finished.count() > 0 || finished.wait(5000);
}

void ProdutosPageTest::tableSettings()
{
    QCOMPARE(table->model(), hub->dbController.getProxyModel());
    // Column 7 holds the product id, which the code needs but the operator does not see.
    QVERIFY(table->isColumnHidden(7));
    QVERIFY(!table->verticalHeader()->isVisible());
    // The description fills the width the other columns leave.
    int total = 0;
    for (int column = 0; column < table->horizontalHeader()->count(); ++column)
        if (!table->isColumnHidden(column))
            total += table->columnWidth(column);
    QCOMPARE(total, table->viewport()->width());
    QVERIFY(table->isSortingEnabled());
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(table->model()->rowCount(), 7);
}

void ProdutosPageTest::delDeletesTheOneSelectedRow()
{
    // Ascending by code puts 102 in row 2. With a single row selected the button stays hidden, yet
    // the Del key still deletes.
    table->sortByColumn(0, Qt::AscendingOrder);
    select({2});
    QVERIFY(!uitest::button(page.get(), "Apagar seleção")->isVisible());
    QSignalSpy finished(&hub->dbController, &DbController::deleteFinished);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    QVERIFY(waitForDelete(finished));
    QCOMPARE(shownCodes().size(), 6);
    QVERIFY(!shownCodes().contains("102"));
}

void ProdutosPageTest::delWorksWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("deletes");
    QTest::addRow("table") << "table" << true;
    QTest::addRow("Novo produto") << "button" << true;
    QTest::addRow("column list") << "combo" << true;
    // A focused line edit uses Del for its own text, so the selected product must survive that key
    // press.
    QTest::addRow("filter text takes the key") << "field" << false;
}

void ProdutosPageTest::delWorksWhereverTheFocusIs()
{
    QFETCH(QString, focus);
    QFETCH(bool, deletes);
    select({0});
    QWidget* target = table;
    if (focus == "button")
        target = uitest::button(page.get(), "Novo produto");
    else if (focus == "combo")
        target = page->findChild<QComboBox*>();
    else if (focus == "field")
        target = page->findChild<QLineEdit*>();
    QVERIFY(target);
    target->setFocus();
    // Checked separately so that a widget that refuses focus fails here and does not pass for a
    // wrong reason in the case where nothing is deleted.
    QVERIFY(target->hasFocus());
    QSignalSpy started(&hub->dbController, &DbController::deleteStarted);
    QSignalSpy finished(&hub->dbController, &DbController::deleteFinished);
    QTest::keyClick(target, Qt::Key_Delete);
    if (deletes) {
        QVERIFY(waitForDelete(finished));
        QCOMPARE(shownCodes().size(), 6);
    } else {
        // Gives a delete that was started by mistake time to show up before the count is compared
        // with zero.
        QTest::qWait(50);
        QCOMPARE(started.count(), 0);
        QCOMPARE(shownCodes().size(), 7);
    }
}

// The button appears from two selected rows on and hides again at one. Deleting three of seven
// leaves four and also clears the selection, which hides the button once more.
void ProdutosPageTest::buttonShowsFromTwoRows()
{
    Button* apagar = uitest::button(page.get(), "Apagar seleção");
    QVERIFY(apagar && !apagar->isVisible());
    select({0, 1});
    QVERIFY(apagar->isVisible());
    select({0});
    QVERIFY(!apagar->isVisible());
    select({1, 3, 4});
    QVERIFY(apagar->isVisible());

    QSignalSpy finished(&hub->dbController, &DbController::deleteFinished);
    QTest::mouseClick(apagar, Qt::LeftButton);
    QVERIFY(waitForDelete(finished));
    QCOMPARE(shownCodes().size(), 4);
    QVERIFY(!apagar->isVisible());
}

void ProdutosPageTest::nothingSelectedDeletesNothing_data()
{
    QTest::addColumn<bool>("viaButton");
    QTest::addRow("Del key") << false;
    QTest::addRow("button slot") << true;
}

void ProdutosPageTest::nothingSelectedDeletesNothing()
{
    QFETCH(bool, viaButton);
    table->clearSelection();
    QSignalSpy started(&hub->dbController, &DbController::deleteStarted);
    if (viaButton) {
        // Called directly because the button is hidden while nothing is selected and could not be
        // clicked.
        page->deleteSelected();
    } else {
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Delete);
    }
    QTest::qWait(50);
    QCOMPARE(started.count(), 0);
    QCOMPARE(shownCodes().size(), 7);
}

void ProdutosPageTest::deletesProxyRowsOfSortedFilteredTable()
{
    table->sortByColumn(0, Qt::DescendingOrder);
    // Filters on the description in column 1, ignoring case, so "Farinha de arroz" is found as
    // well.
    hub->doFilter("arroz", 1);
    const QStringList before = shownCodes();
    QCOMPARE(before, (QStringList{"105", "104", "102", "100"}));
    // The rows are neither adjacent nor in ascending order, so the result must not depend on the
    // order of selection or on rows moving up during the delete.
    select({3, 1});
    QSignalSpy finished(&hub->dbController, &DbController::deleteFinished);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    QVERIFY(waitForDelete(finished));
    // Proxy rows 3 and 1 showed 100 and 104; model rows 3 and 1 would be 103 and 101.
    QCOMPARE(shownCodes(), (QStringList{"105", "102"}));
    // Lifting the filter shows the whole catalogue: 7 - 2 = 5 products, among them the two that a
    // mix-up of row numbers would have removed.
    hub->doFilter("", 1);
    QCOMPARE(shownCodes().size(), 5);
    QVERIFY(shownCodes().contains("103"));
    QVERIFY(shownCodes().contains("101"));
}

void ProdutosPageTest::doubleClickOpensTheRowsProduct()
{
    table->sortByColumn(0, Qt::DescendingOrder);
    hub->doFilter("arroz", 1);
    QSignalSpy fill(hub.get(), &ViewController::fillProductForm);
    // visualRect() gives viewport coordinates, so the clicks go to the viewport and not to the
    // table. Row 1 of 105, 104, 102, 100 is product 104.
    const QRect cell = table->visualRect(table->model()->index(1, 1));
    // A real double click starts with a press on the same cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(fill.count(), 1);
    QCOMPARE(fill.at(0).at(1).toString(), QString("104"));
    QCOMPARE(fill.at(0).at(2).toString(), QString("Arroz parboilizado"));
}

void ProdutosPageTest::idColumnStaysHiddenAfterReload()
{
    QVERIFY(hub->dbController.loadData());
    QVERIFY(table->isColumnHidden(7));
    // The column is shown on purpose and the change signal sent by hand, so the page itself has to
    // hide it again in response.
    table->showColumn(7);
    emit hub->dbController.produtosChanged();
    QVERIFY(table->isColumnHidden(7));
}

void ProdutosPageTest::filterAppliesOnFiltrarOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("columnName");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rows");
    QTest::addRow("code") << "103"
                          << "Código" << 0 << 1;
    // All seven NCM values, 1000 to 1006, contain "100", which shows that part of a value is
    // enough for a match.
    QTest::addRow("ncm") << "100"
                         << "NCM" << 5 << 7;
    QTest::addRow("description") << "ARROZ"
                                 << "Descrição" << 1 << 4;
    QTest::addRow("empty") << ""
                           << "Descrição" << 1 << 7;
}

void ProdutosPageTest::filterAppliesOnFiltrarOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, columnName);
    QFETCH(int, column);
    QFETCH(int, rows);
    auto* field = page->findChild<QLineEdit*>();
    auto* columns = page->findChild<QComboBox*>();
    QVERIFY(field && columns);
    // Begins with a filter that leaves one row, so filtering too early would show as a changed
    // count in the rows that expect 4 or 7.
    hub->doFilter("feijao", 1);
    columns->setCurrentText(columnName);
    QCOMPARE(columns->currentIndex(), column);
    field->setFocus();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(table->model()->rowCount(), 1); // typing and Enter do not filter
    QTest::mouseClick(uitest::button(page.get(), "Filtrar"), Qt::LeftButton);
    // Filtrar also sorts by the column it filters on.
    QCOMPARE(hub->dbController.getProxyModel()->sortColumn(), column);
    QCOMPARE(table->model()->rowCount(), rows);
}

void ProdutosPageTest::novoProdutoOpensEmptyForm()
{
    // Both handlers write to one list, which records their order; two separate spies would give
    // counts alone. Clearing must come before showing, or the form would open with old contents.
    QStringList order;
    connect(hub.get(), &ViewController::clearProduct, this, [&order]() { order << "clear"; });
    connect(hub.get(), &ViewController::showAddProduct, this, [&order]() { order << "show"; });
    QTest::mouseClick(uitest::button(page.get(), "Novo produto"), Qt::LeftButton);
    QCOMPARE(order, (QStringList{"clear", "show"}));
}

// Types the filter and picks its column as the operator does, then clicks "Filtrar".
void ProdutosPageTest::filterBy(const QString& text, const QString& columnName)
{
    auto* field = page->findChild<QLineEdit*>();
    auto* columns = page->findChild<QComboBox*>();
    QVERIFY(field && columns);
    field->setFocus();
    // Removes the text of an earlier filter, which the new text would otherwise be added to.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    columns->setFocus();
    // The combo box takes the first letters of an entry.
    QTest::keyClicks(columns, columnName.left(3));
    QCOMPARE(columns->currentText(), columnName);
    QTest::mouseClick(uitest::button(page.get(), "Filtrar"), Qt::LeftButton);
}

void ProdutosPageTest::clickHeader(int column)
{
    // Aims at the middle of the section, because a press near its edge would start a resize and
    // not a sort.
    QHeaderView* header = table->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

void ProdutosPageTest::addLongProduct()
{
    // The retail price has 9 digits, which the product form refuses but the catalogue accepts. The
    // long values are there to make the columns need more width.
    QVERIFY2(hub->dbController.insertProduct(0, "7898145421234",
                                             "Feijao carioca tipo 1 marca Boa Safra pacote 1 kg",
                                             "1.234.567,89", "1.234.000,00", "1.000,00",
                                             "10063021", "1"),
             qPrintable(hub->dbController.lastError()));
}

void ProdutosPageTest::filterStaysAfterSortAndSave()
{
    ProductDialog form(hub.get());
    // Links the hub to a real form, so the double click below fills it and Ok saves a stored
    // product.
    connect(hub.get(), &ViewController::fillProductForm, &form, &ProductDialog::fillProductForm);
    filterBy("arroz", "Descrição");
    QCOMPARE(table->model()->rowCount(), 4);
    clickHeader(ProdutoModel::VarejoColumn);
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), int(ProdutoModel::VarejoColumn));
    QCOMPARE(table->model()->rowCount(), 4);

    const QRect cell = table->visualRect(table->model()->index(0, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // Created after the double click, so it counts changes from saving and not from opening the
    // product.
    QSignalSpy changed(&hub->dbController, &DbController::produtosChanged);
    form.show();
    QTest::mouseClick(uitest::button(&form, "Ok"), Qt::LeftButton);
    QVERIFY(changed.count() >= 1);

    // Saving brings the sort back from the clicked retail column to the filter's column, and the
    // filter still holds: the same number of rows, all with "arroz".
    QCOMPARE(hub->dbController.getProxyModel()->sortColumn(), int(ProdutoModel::DescricaoColumn));
    QStringList shown;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        shown << table->model()->index(r, ProdutoModel::DescricaoColumn).data().toString();
    QCOMPARE(shown.size(), 4);
    for (const QString& descricao : shown)
        QVERIFY2(descricao.contains("arroz", Qt::CaseInsensitive), qPrintable(descricao));
}

// Columns fitted while the table was empty would be too narrow for the long product, so their
// widths have to be worked out again once rows are visible.
void ProdutosPageTest::columnsShowTheirContentsAfterAnEmptyTable()
{
    page->resize(1400, 500);
    filterBy("nada assim", "Descrição");
    QCOMPARE(table->model()->rowCount(), 0);
    addLongProduct(); // the catalogue changes while the table shows nothing
    QCOMPARE(table->model()->rowCount(), 0);
    filterBy("", "Descrição");
    QVERIFY(table->model()->rowCount() > 0);
    for (int column = 0; column < ProdutoModel::IdColumn; ++column) {
        // The description takes the space that is left over and may be narrower than its text, so
        // it is not measured.
        if (column == ProdutoModel::DescricaoColumn)
            continue;
        const QString name = table->model()->headerData(column, Qt::Horizontal).toString();
        // The cast is needed because sizeHintForColumn() is public in QAbstractItemView but
        // protected in QTableView; the virtual call still reaches the table's version.
        QVERIFY2(table->columnWidth(column) >= static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column),
                 qPrintable(QString("%1: %2 < %3")
                                .arg(name)
                                .arg(table->columnWidth(column))
                                .arg(static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column))));
    }
}

void ProdutosPageTest::operatorWidthSurvivesAChange()
{
    page->resize(1400, 500);
    // The new size may arrive later through the event loop, so the test retries until the viewport
    // has it before measuring.
    QTRY_COMPARE(table->viewport()->width() > 1200, true);
    QHeaderView* header = table->horizontalHeader();
    const int column = ProdutoModel::CodigoColumn;
    const int before = table->columnWidth(column);
    // The last pixel inside the section, where the header starts a resize. A section at 0 with
    // width 80 gives 79.
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const int y = header->height() / 2;
    // A drag of the column's right edge, as with the mouse.
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
    // The event states that the left button is held; without a button the header would not treat
    // the move as a drag.
    QMouseEvent move(QEvent::MouseMove, QPoint(edge + 60, y), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 60, y));
    const int set = table->columnWidth(column);
    // The drag covers 60 pixels and 50 are required, which leaves room for small rounding. The
    // total below still has to match the viewport, so the description gives up the difference.
    QVERIFY2(set >= before + 50, qPrintable(QString("%1 -> %2").arg(before).arg(set)));
    int total = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!table->isColumnHidden(c))
            total += table->columnWidth(c);
    QCOMPARE(total, table->viewport()->width());

    // A code of 13 digits and a full reload would both be reasons to fit the column anew, but the
    // width set by hand has to stay.
    addLongProduct();
    QVERIFY(hub->dbController.loadData());
    QCOMPARE(table->columnWidth(column), set);
}

void ProdutosPageTest::descriptionShowsOnOneLine()
{
    addLongProduct();
    filterBy("Boa Safra", "Descrição");
    QCOMPARE(table->model()->rowCount(), 1);
    const QModelIndex cell = table->model()->index(0, ProdutoModel::DescricaoColumn);
    // Makes the code column as wide as the page, which leaves the description too little room for
    // its text. The text must then be cut with an ellipsis, with the whole of it in the tooltip.
    table->setColumnWidth(ProdutoModel::CodigoColumn, page->width());
    QVERIFY(!table->wordWrap());
    QCOMPARE(table->textElideMode(), Qt::ElideRight);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(),
             QString("Feijao carioca tipo 1 marca Boa Safra pacote 1 kg"));
    // One line of text, whole in the row's height.
    QVERIFY2(table->rowHeight(0) >= table->fontMetrics().height(),
             qPrintable(QString::number(table->rowHeight(0))));
    // Less than two lines of height proves that the long text did not wrap and make the row
    // taller.
    QVERIFY(table->rowHeight(0) < 2 * table->fontMetrics().lineSpacing());
}

ZUV_TEST_MAIN(ProdutosPageTest)
#include "ProdutosPageTest.moc"
