/*
 * Checks how ViewController turns calls from the screens, and signals from its database
 * controller, into signals and stored changes. Each test gets a new hub in a fresh current folder,
 * so the row counts and addresses it expects depend on what it stores itself. Spies or lambdas are
 * connected before the call under test, and their counts, order and arguments are compared after
 * it. Products and terminals go in through `hub->dbController` and are read back through the same
 * controller.
 */
#include "TestMain.h"

#include "Produto.h"
#include "ProdutoSortFilterProxyModel.h"
#include "Terminal.h"
#include "ViewController.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class ViewControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openPage_data();
    void openPage();
    void addProductClearsBeforeShowing();
    void editProductPassesTheRowsProduct_data();
    void editProductPassesTheRowsProduct();
    void editProductWithoutProductOpensNothing();
    void doFilter_data();
    void doFilter();
    void catalogueJobsDriveTheProgressOverlay_data();
    void catalogueJobsDriveTheProgressOverlay();
    void importErrorOpensMessageWithoutCancel();
    void terminalRemovidoDeletesStoredTerminal();

private:
    void addProduct(const QString& codigo, const QString& descricao, const QString& ncm,
                    const QString& origem, const QString& pesoqtd);

    // Lives for one test: built by init() and destroyed by cleanup().
    std::unique_ptr<ViewController> hub;
};

void ViewControllerTest::initTestCase()
{
    // QSignalSpy keeps signal arguments as QVariant, so the enum must be known to the meta type
    // system before show() is recorded.
    qRegisterMetaType<ViewController::Tela>();
}

void ViewControllerTest::init()
{
    // The folder changes before the hub is built, so that anything the hub opens by a relative
    // path is in the new folder.
    zuvtest::freshCurrentDir();
    hub = std::make_unique<ViewController>();
}

void ViewControllerTest::cleanup()
{
    // Without this, init() would build the next hub while the old one was still alive, because
    // make_unique runs before the old pointer is released.
    hub.reset();
}

// Stores a product with fixed prices. Mind the order: weight comes last here but before NCM and
// origin in insertProduct. A failed QVERIFY2 leaves just this helper; the test is marked as failed
// but its next lines still run.
void ViewControllerTest::addProduct(const QString& codigo, const QString& descricao,
                                    const QString& ncm, const QString& origem,
                                    const QString& pesoqtd)
{
    QVERIFY2(hub->dbController.insertProduct(0, codigo, descricao, "10,00", "9,00", pesoqtd, ncm,
                                             origem),
             qPrintable(hub->dbController.lastError()));
}

void ViewControllerTest::openPage_data()
{
    QTest::addColumn<int>("tela");
    QTest::addColumn<bool>("emitted");
    // Pages travel as int, so the column needs no meta type of its own. `Test` is the case for
    // which no signal may come.
    QTest::addRow("Erro") << int(ViewController::Erro) << true;
    QTest::addRow("Produtos") << int(ViewController::Produtos) << true;
    QTest::addRow("Terminais") << int(ViewController::Terminais) << true;
    QTest::addRow("Test") << int(ViewController::Test) << false;
}

void ViewControllerTest::openPage()
{
    QFETCH(int, tela);
    QFETCH(bool, emitted);
    QSignalSpy spy(hub.get(), &ViewController::show);
    hub->openPage(ViewController::Tela(tela));
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(spy.at(0).at(0).value<ViewController::Tela>(), ViewController::Tela(tela));
}

void ViewControllerTest::addProductClearsBeforeShowing()
{
    QStringList order;
    // Both handlers append to one list, because two separate spies would give counts but not tell
    // which signal came first. Showing before clearing would let old values appear in the form.
    connect(hub.get(), &ViewController::clearProduct, this, [&order]() { order << "clear"; });
    connect(hub.get(), &ViewController::showAddProduct, this, [&order]() { order << "show"; });
    QSignalSpy fill(hub.get(), &ViewController::fillProductForm);
    hub->addProduct();
    QCOMPARE(order, (QStringList{"clear", "show"}));
    // A new product has nothing to fill in, so the signal used for editing must stay silent.
    QCOMPARE(fill.count(), 0);
}

void ViewControllerTest::editProductPassesTheRowsProduct_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("codigo");

    // The row counts in the proxy's view, not in order of insertion. Row 0 is 100 in ascending
    // order of code but 300 in descending order; with "feijao" on column 1 just 200 is left, so it
    // is row 0 whatever the sort.
    QTest::addRow("unsorted first") << "" << 0 << int(Qt::AscendingOrder) << 0 << "100";
    QTest::addRow("sorted descending") << "" << 0 << int(Qt::DescendingOrder) << 0 << "300";
    QTest::addRow("filtered") << "feijao" << 1 << int(Qt::AscendingOrder) << 0 << "200";
}

void ViewControllerTest::editProductPassesTheRowsProduct()
{
    QFETCH(QString, filter);
    QFETCH(int, sortColumn);
    QFETCH(int, order);
    QFETCH(int, row);
    QFETCH(QString, codigo);

    addProduct("100", "Arroz tipo 1", "10063021", "0", "1");
    addProduct("200", "Feijao preto", "7133319", "1", "2");
    addProduct("300", "Acucar", "17019900", "0", "3");
    ProdutoSortFilterProxyModel* proxy = hub->dbController.getProxyModel();
    proxy->sort(sortColumn, Qt::SortOrder(order));
    hub->doFilter(filter, 1);

    QStringList order_;
    // The form must be filled before it is shown, so both signals write to the same list; the spy
    // below keeps the arguments.
    connect(hub.get(), &ViewController::fillProductForm, this, [&order_]() { order_ << "fill"; });
    connect(hub.get(), &ViewController::showAddProduct, this, [&order_]() { order_ << "show"; });
    QSignalSpy fill(hub.get(), &ViewController::fillProductForm);
    hub->editProduct(row);
    QCOMPARE(order_, (QStringList{"fill", "show"}));

    const QList<QVariant> args = fill.at(0);
    QCOMPARE(args.at(1).toString(), codigo);
    // Argument 0 is the id, which is used to fetch the product again. The caller owns the returned
    // object, hence the unique_ptr.
    std::unique_ptr<Produto> stored(hub->dbController.getProduct(args.at(0).toInt()));
    QVERIFY(stored);
    QCOMPARE(stored->codigo, codigo);
    const QStringList expected{stored->codigo,  stored->descricao, stored->varejo, stored->atacado,
                               stored->pesoqtd, stored->ncm,       stored->origem};
    QStringList passed;
    // Starts at 1 to leave out the id; arguments 1 to 7 must follow the order of the fields in
    // `expected`.
    for (int i = 1; i < 8; ++i)
        passed << args.at(i).toString();
    QCOMPARE(passed, expected);
    // Weight, NCM and origin are told apart by their values, so a swap shows.
    QCOMPARE(args.at(5).toString(), stored->pesoqtd);
    QCOMPARE(args.at(6).toString(), stored->ncm);
    QCOMPARE(args.at(7).toString(), stored->origem);
}

// One stored product gives just row 0, so row 5 is outside the view. Neither signal may come, or a
// form without a product would open.
void ViewControllerTest::editProductWithoutProductOpensNothing()
{
    addProduct("100", "Arroz", "1", "0", "1");
    QSignalSpy fill(hub.get(), &ViewController::fillProductForm);
    QSignalSpy show(hub.get(), &ViewController::showAddProduct);
    hub->editProduct(5); // no such row
    QCOMPARE(fill.count(), 0);
    QCOMPARE(show.count(), 0);
}

void ViewControllerTest::doFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("codes");

    // The text may stand anywhere in the column: "ARROZ" finds "Arroz tipo 1" and "Farinha de
    // arroz". "7133" occurs in one NCM, 7133319, which belongs to 200.
    QTest::addRow("description ignoring case") << "ARROZ" << 1 << QStringList{"100", "400"};
    QTest::addRow("ncm column") << "7133" << 5 << QStringList{"200"};
    QTest::addRow("code column") << "300" << 0 << QStringList{"300"};
    QTest::addRow("empty removes filter") << "" << 1 << QStringList{"100", "200", "300", "400"};
}

void ViewControllerTest::doFilter()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QStringList, codes);
    addProduct("100", "Arroz tipo 1", "10063021", "0", "1");
    addProduct("200", "Feijao preto", "7133319", "1", "2");
    addProduct("300", "Acucar", "17019900", "0", "3");
    addProduct("400", "Farinha de arroz", "11022000", "0", "4");

    hub->doFilter("feijao", 1); // a previous filter must not linger
    hub->doFilter(text, column);
    ProdutoSortFilterProxyModel* proxy = hub->dbController.getProxyModel();
    // Filtering also makes the filtered column the sort column.
    QCOMPARE(proxy->sortColumn(), column);
    QStringList shown;
    for (int r = 0; r < proxy->rowCount(); ++r)
        shown << proxy->index(r, 0).data().toString();
    // The codes are sorted as text so that the comparison does not depend on the proxy's row
    // order; the expected lists are written in that order.
    shown.sort();
    QCOMPARE(shown, codes);
}

void ViewControllerTest::catalogueJobsDriveTheProgressOverlay_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("title");
    QTest::addRow("import") << "import"
                            << "Executando importação...";
    QTest::addRow("delete") << "delete"
                            << "Deletando produtos...";
}

void ViewControllerTest::catalogueJobsDriveTheProgressOverlay()
{
    QFETCH(QString, job);
    QFETCH(QString, title);
    QSignalSpy shown(hub.get(), &ViewController::showProgressDialog);
    QSignalSpy hidden(hub.get(), &ViewController::hideProgressDialog);
    // The signals are emitted by hand on the controller, so no import or deletion has to run and
    // the moment between start and finish can be checked.
    if (job == "import")
        emit hub->dbController.importStarted();
    else
        emit hub->dbController.deleteStarted();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), title);
    // The overlay must stay open until the finish signal; hiding it at the start would otherwise
    // go unnoticed in the final count.
    QCOMPARE(hidden.count(), 0);
    if (job == "import")
        emit hub->dbController.importFinished();
    else
        emit hub->dbController.deleteFinished();
    QCOMPARE(hidden.count(), 1);
}

void ViewControllerTest::importErrorOpensMessageWithoutCancel()
{
    QSignalSpy spy(hub.get(), &ViewController::openDialog);
    emit hub->dbController.importError("Arquivo invalido");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("Arquivo invalido"));
    // The second argument tells whether the dialog offers a Cancel choice; an import error is just
    // a notice.
    QCOMPARE(spy.at(0).at(1).toBool(), false);
}

void ViewControllerTest::terminalRemovidoDeletesStoredTerminal()
{
    Terminal kept(this);
    kept.ip = "10.0.0.7";
    kept.port = "4000";
    kept.mac = "AA:AA:AA:AA:AA:07";
    Terminal removed(this);
    removed.ip = "10.0.0.8";
    removed.port = "4000";
    removed.mac = "AA:AA:AA:AA:AA:08";
    QVERIFY(hub->dbController.insertTerminal(&kept));
    QVERIFY(hub->dbController.insertTerminal(&removed));

    hub->terminalRemovido("10.0.0.8");
    QStringList stored;
    for (Terminal* terminal : hub->dbController.getTerminais())
        stored << terminal->ip;
    QCOMPARE(stored, QStringList{"10.0.0.7"});
    // An address nobody has changes nothing.
    hub->terminalRemovido("10.0.0.99");
    QCOMPARE(hub->dbController.getTerminais().size(), 1);
}

ZUV_TEST_MAIN(ViewControllerTest)
#include "ViewControllerTest.moc"
