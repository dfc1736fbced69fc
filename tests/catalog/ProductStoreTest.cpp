/*
 * Runs the product store's writes, reads and failures against a real SQLite database and checks
 * the stored integers, the log lines, the signals and the error text side by side. Several tests
 * call Database and then read the row back with the separate query in row(), so a mistake in
 * Database's reading cannot hide one in its writing. The settings are shared through
 * Config::instance(), and init and cleanup put the defaults back around a test because several
 * tests rename tables and columns.
 */
#include "CatalogFixture.h"
#include "Config.h"
#include "Database.h"
#include "Produto.h"
#include "TestMain.h"
#include "Terminal.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

using catalogtest::LogCapture;

// Product insert, update, delete, bulk delete and list, and the configured names.
class ProductStoreTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each data row,
    // so a row does not see products another row stored. A slot ending in _data fills the table
    // for the slot it is named after.
    void init();
    void cleanup();
    void insertGivesConsecutiveIds();
    void listReadLetsWritesIn();
    void insertStoresFormTexts_data();
    void insertStoresFormTexts();
    void insertBlanksQuotesInDescription();
    void insertDuplicateCodeTellsTheOperator();
    void updateRewritesTheRow();
    void updateToAnotherProductsCodeFails();
    void updateOfMissingIdSucceeds();
    void deleteProduct();
    void deleteProductsEmptyListSucceeds();
    void deleteProductsManyIds();
    void listFormatsCents();
    void listOfEmptyTable();
    void configuredNamesAddressOtherTable();
    void configuredNamesCannotChangeStatements_data();
    void configuredNamesCannotChangeStatements();
    void valuesNeverBecomeSql();
    void failuresCarryTheirNumber_data();
    void failuresCarryTheirNumber();

private:
    // One stored product as the columns hold it: prices and weight are integers in hundredths, so
    // 15,50 is 1550. row() fills the fields by position, so their order has to match its SELECT.
    struct Row
    {
        QString codigo, descricao;
        qint64 varejo, atacado, pesoqtd;
        int ncm, origem;
    };
    static Row row(int id);
    std::unique_ptr<Database> db;
};

void ProductStoreTest::init()
{
    catalogtest::restoreDefaultSettings();
    db = std::make_unique<Database>();
    catalogtest::freshCatalogue(*db);
}

// A terminal row written while a large product list is read (after an import, on a pool
// thread) waits for no more than a small part of that read: the row comes before each price
// answer.
void ProductStoreTest::listReadLetsWritesIn()
{
    QSqlQuery fill(Database::getConnection());
    // The recursive query counts from 1 to 200000 inside SQLite and makes one product per number,
    // with the number as its unique code.
    QVERIFY(fill.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                      "200000) INSERT INTO produto (codigo, descricao, preco_varejo, "
                      "preco_atacado, pesoqtd, ncm, origem) SELECT i, 'Produto ' || i, 100, 0, "
                      "0, 0, 0 FROM n"));
    Terminal terminal;
    terminal.mac = "AA:BB:CC:00:00:03";
    terminal.ip = "10.0.0.7";
    QVERIFY(db->insertTerminal(&terminal));
    catalogtest::LogCapture log;
    qint64 readMs = 0;
    int listed = 0;
    // The worker gets a plain pointer while db keeps ownership. It writes readMs and listed by
    // reference, so they are read here only after waitForFinished.
    Database* source = db.get();
    QFuture<void> reading = QtConcurrent::run([source, &readMs, &listed] {
        QElapsedTimer clock;
        clock.start();
        const QList<Produto*> list = source->getProducts();
        readMs = clock.elapsed();
        listed = list.size();
        qDeleteAll(list);
    });
    // The write is timed from the moment the worker logs its query as done, so that it falls
    // inside the read and not before it. The deadline ends the wait after 30 seconds.
    QDeadlineTimer started(30000);
    while (log.count("INFO", "Consulta de produtos OK") == 0 && !started.hasExpired())
        QThread::msleep(1);
    QElapsedTimer write;
    write.start();
    terminal.ultimo_codigo_consultado = "42";
    QVERIFY2(db->updateTerminal(&terminal), qPrintable(db->lastError()));
    const qint64 writeMs = write.elapsed();
    reading.waitForFinished();
    QCOMPARE(listed, 200000);
    // Compares the two times as a ratio, so that a slow machine alone does not fail the test: for
    // a read of 400 ms the write must take less than 100 ms.
    QVERIFY2(writeMs * 4 < readMs,
             qPrintable(QStringLiteral("the write waited %1 ms of a read of %2 ms")
                            .arg(writeMs)
                            .arg(readMs)));
}

void ProductStoreTest::cleanup()
{
    // The Database goes before the names change under it. Qt Test calls cleanup after a failed
    // check too, so a test may return early and leave changed settings behind.
    db.reset();
    catalogtest::restoreDefaultSettings();
}

// Reads the table under its default names, so it does not fit a test that has renamed them. A
// failed query or an unknown id gives a Row of null texts and zeros instead of an error.
ProductStoreTest::Row ProductStoreTest::row(int id)
{
    QSqlQuery query(Database::getConnection());
    query.prepare("SELECT codigo, descricao, preco_varejo, preco_atacado, pesoqtd, ncm, origem "
                  "FROM produto WHERE id = ?");
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return Row{};
    return Row{query.value(0).toString(),   query.value(1).toString(),
               query.value(2).toLongLong(), query.value(3).toLongLong(),
               query.value(4).toLongLong(), query.value(5).toInt(),
               query.value(6).toInt()};
}

void ProductStoreTest::insertGivesConsecutiveIds()
{
    QSignalSpy changed(db.get(), &Database::produtosChanged);
    LogCapture log;
    QCOMPARE(db->insertProduct(0, "789", "Arroz", "10", "9", "0", 1006, 0), 1);
    QCOMPARE(db->insertProduct(0, "790", "Feijao", "8", "7", "0", 713, 0), 2);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(db->lastError(), QString());
    QCOMPARE(log.count("INFO", "Insercao de produto OK"), 2);
    const QStringList info = log.messages("INFO");
    // Finds the heading of the first insert; the seven lines after it belong to that product. A
    // missing heading gives -1, and mid would then start at 0 and compare unrelated lines, hence
    // the check in between.
    const int start = info.indexOf(">>>>> Inserindo produto:");
    QVERIFY(start >= 0);
    QCOMPARE(info.mid(start + 1, 7),
             QStringList({"Codigo: 789", "Descricao: Arroz", "Preco varejo: 1000",
                          "Preco atacado: 900", "Peso: 000", "NCM: 1006", "Origem: 0"}));
}

// Form texts with the hundredths they must become, for price and weight alike. Missing decimals
// are filled up, so 1,5 gives 150, while 0,25 gives 25 and an empty text gives 0.
void ProductStoreTest::insertStoresFormTexts_data()
{
    QTest::addColumn<QString>("varejo");
    QTest::addColumn<QString>("pesoqtd");
    QTest::addColumn<qint64>("varejoCents");
    QTest::addColumn<qint64>("pesoHundredths");
    QTest::addRow("whole") << "15"
                           << "1,5" << qint64(1500) << qint64(150);
    QTest::addRow("one decimal") << "15,5"
                                 << "0" << qint64(1550) << qint64(0);
    QTest::addRow("two decimals") << "15,50"
                                  << "" << qint64(1550) << qint64(0);
    QTest::addRow("leading zero") << "0,5"
                                  << "0,25" << qint64(50) << qint64(25);
    // With no comma the dot is the decimal mark here, and the third decimal is dropped, not
    // rounded: 15.999 gives 1599, where rounding would give 1600.
    QTest::addRow("cut") << "15.999"
                         << "2" << qint64(1599) << qint64(200);
    // The money texts the form shows read back to their own cents.
    QTest::addRow("thousands dot") << "1.234,56"
                                   << "1" << qint64(123456) << qint64(100);
    QTest::addRow("shown 1.899,00") << "1.899,00"
                                    << "1.000,00" << qint64(189900) << qint64(100000);
    QTest::addRow("shown 12.345.678,00") << "12.345.678,00"
                                         << "0,00" << qint64(1234567800) << qint64(0);
}

void ProductStoreTest::insertStoresFormTexts()
{
    QFETCH(QString, varejo);
    QFETCH(QString, pesoqtd);
    QFETCH(qint64, varejoCents);
    QFETCH(qint64, pesoHundredths);
    const int id = db->insertProduct(0, "100", "Item", varejo, "1,00", pesoqtd, 22, 1);
    QVERIFY(id > 0);
    const Row stored = row(id);
    QCOMPARE(stored.varejo, varejoCents);
    QCOMPARE(stored.atacado, qint64(100));
    QCOMPARE(stored.pesoqtd, pesoHundredths);
    QCOMPARE(stored.ncm, 22);
    QCOMPARE(stored.origem, 1);
}

void ProductStoreTest::insertBlanksQuotesInDescription()
{
    const int id = db->insertProduct(0, "55", "Biscoito 'Maria' \"Extra\"", "2", "2", "0", 0, 0);
    // A quote of either kind becomes one space and nothing is trimmed: quote, space, quote between
    // the last two words leave three spaces, and the closing quote leaves one at the end.
    QCOMPARE(row(id).descricao, QString("Biscoito  Maria   Extra "));
}

// A duplicate code is treated as the operator's mistake: insertProduct returns -1, sends its
// message through importError and keeps the driver's text in lastError, but logs no ERROR and does
// not send produtosChanged.
void ProductStoreTest::insertDuplicateCodeTellsTheOperator()
{
    QVERIFY(db->insertProduct(0, "789", "Arroz", "10", "9", "0", 0, 0) > 0);
    QSignalSpy importError(db.get(), &Database::importError);
    QSignalSpy changed(db.get(), &Database::produtosChanged);
    LogCapture log;
    QCOMPARE(db->insertProduct(0, "789", "Outro", "1", "1", "0", 0, 0), -1);
    QCOMPARE(importError.count(), 1);
    QCOMPARE(importError.at(0).at(0).toString(), QString("Código já cadastrado"));
    QCOMPARE(db->lastError(),
             QString("UNIQUE constraint failed: produto.codigo Unable to fetch row"));
    QVERIFY(log.messages("ERROR").isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(catalogtest::rowCount("produto"), 1);
}

void ProductStoreTest::updateRewritesTheRow()
{
    const int id = db->insertProduct(0, "789", "Arroz", "10", "9", "0", 0, 0);
    QSignalSpy changed(db.get(), &Database::produtosChanged);
    LogCapture log;
    QVERIFY(db->updateProduct(id, "0789", "Arroz 5kg", "25,9", "20", "5", 1006, 1));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(log.count("INFO", ">>>>> Atualizando produto:"), 1);
    QCOMPARE(log.count("INFO", "Atualizacao de produto OK"), 1);
    const Row stored = row(id);
    QCOMPARE(stored.codigo, QString("0789"));
    QCOMPARE(stored.descricao, QString("Arroz 5kg"));
    QCOMPARE(stored.varejo, qint64(2590));
    QCOMPARE(stored.atacado, qint64(2000));
    QCOMPARE(stored.pesoqtd, qint64(500));
    QCOMPARE(stored.ncm, 1006);
    QCOMPARE(stored.origem, 1);
}

// Unlike an insert, an update that meets the unique code does not use importError. It returns
// false, logs a heading with the number 4 and logs the text that lastError returns.
void ProductStoreTest::updateToAnotherProductsCodeFails()
{
    db->insertProduct(0, "1", "Um", "1", "1", "0", 0, 0);
    const int two = db->insertProduct(0, "2", "Dois", "2", "2", "0", 0, 0);
    QSignalSpy importError(db.get(), &Database::importError);
    LogCapture log;
    QVERIFY(!db->updateProduct(two, "1", "Dois", "2", "2", "0", 0, 0));
    QCOMPARE(importError.count(), 0);
    QCOMPARE(log.count("ERROR", "Execucao 4 da query falhou:"), 1);
    QVERIFY(log.messages("ERROR").contains(db->lastError()));
    QCOMPARE(row(two).codigo, QString("2"));
}

// An UPDATE that matches no row is no SQL error, so true says that the statement ran, not that a
// product changed.
void ProductStoreTest::updateOfMissingIdSucceeds()
{
    QVERIFY(db->updateProduct(99, "1", "Um", "1", "1", "0", 0, 0));
    QCOMPARE(catalogtest::rowCount("produto"), 0);
}

void ProductStoreTest::deleteProduct()
{
    const int id = db->insertProduct(0, "1", "Um", "1", "1", "0", 0, 0);
    QSignalSpy changed(db.get(), &Database::produtosChanged);
    QVERIFY(db->deleteProduct(id));
    QVERIFY(db->deleteProduct(id)); // nothing left to delete is no failure
    QCOMPARE(changed.count(), 2);
    QCOMPARE(catalogtest::rowCount("produto"), 0);
}

void ProductStoreTest::deleteProductsEmptyListSucceeds()
{
    db->insertProduct(0, "1", "Um", "1", "1", "0", 0, 0);
    QSignalSpy changed(db.get(), &Database::produtosChanged);
    LogCapture log;
    QVERIFY(db->deleteProducts({}));
    // An empty list still logs its count and sends the signal, but it must not act as a condition
    // that matches the whole table.
    QCOMPARE(changed.count(), 1);
    QVERIFY(log.messages("INFO").contains("Quantidade de itens a apagar: 0"));
    QCOMPARE(catalogtest::rowCount("produto"), 1);
}

// A whole catalogue selected at once is more ids than SQLite takes in one statement.
void ProductStoreTest::deleteProductsManyIds()
{
    QSqlDatabase conn = Database::getConnection();
    conn.transaction();
    QList<int> ids;
    for (int i = 0; i < 40000; ++i)
        ids << catalogtest::addRow(QString::number(100000 + i), "Item", 100);
    conn.commit();
    const int keep = catalogtest::addRow("1", "Fica", 100);
    // SQLite's default cap on bound values in one statement is 32766, or 999 in older builds, so
    // 40000 ids cannot go in with one placeholder each. The product added last shows that nothing
    // outside the list is deleted.
    QVERIFY(db->deleteProducts(ids));
    QCOMPARE(catalogtest::rowCount("produto"), 1);
    std::unique_ptr<Produto> left(db->getProductById(keep));
    QVERIFY(left);
}

void ProductStoreTest::listFormatsCents()
{
    catalogtest::addRow("789", "Arroz", 123456, 1000, 150, 1006, 0);
    catalogtest::addRow("790", "Feijao", 5, 0, 0, 0, 1);
    QObject owner;
    // The records take the parent of their Database, not the Database itself, so owner deletes
    // both when the test ends. With db, which has no parent, the caller deletes the list.
    auto* owned = new Database(&owner);
    QSignalSpy changed(owned, &Database::produtosChanged);
    const QList<Produto*> list = owned->getProducts();
    QCOMPARE(list.size(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(owned->lastError(), QString());
    const Produto* first = list.at(0);
    QCOMPARE(first->parent(), &owner);
    QCOMPARE(first->codigo, QString("789"));
    // Thousands get a dot and cents two digits: 123456 reads 1.234,56, and the 5 of the second row
    // reads 0,05.
    QCOMPARE(first->varejo, QString("1.234,56"));
    QCOMPARE(first->atacado, QString("10,00"));
    QCOMPARE(first->pesoqtd, QString("1,50"));
    QCOMPARE(first->ncm, QString("1006"));
    QCOMPARE(first->origem, QString("0"));
    QVERIFY(first->id > 0);
    QCOMPARE(first->isBalanca, false);
    QVERIFY(first->precoBalanca.isEmpty());
    QCOMPARE(list.at(1)->varejo, QString("0,05"));
}

// An empty table is logged as information, yet lastError holds a text for it. Unlike a list with
// rows, it does not send produtosChanged.
void ProductStoreTest::listOfEmptyTable()
{
    QSignalSpy changed(db.get(), &Database::produtosChanged);
    LogCapture log;
    QVERIFY(db->getProducts().isEmpty());
    QCOMPARE(db->lastError(), QString("0 results"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(log.count("INFO", "Busca do produto nao encontrou nenhum resultado"), 1);
}

void ProductStoreTest::configuredNamesAddressOtherTable()
{
    QSqlQuery make(Database::getConnection());
    // The table is called loja "A"; inside a quoted SQL identifier a double quote is written
    // twice. Config gets the plain name below, so the doubling is up to the code that builds the
    // statements.
    QVERIFY(make.exec("CREATE TABLE \"loja \"\"A\"\"\" (\"pk\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                      "\"cod\" TEXT UNIQUE NOT NULL, \"nome\" TEXT, \"pv\" INTEGER, "
                      "\"pa\" INTEGER, \"peso\" INTEGER, \"n\" INT, \"o\" INT)"));
    Config* config = Config::instance();
    config->setDatabase("nome_tabela_produto", "loja \"A\"");
    config->setDatabase("nome_id", "pk");
    config->setDatabase("nome_codigo", "cod");
    config->setDatabase("nome_descricao", "nome");
    config->setDatabase("nome_preco_varejo", "pv");
    config->setDatabase("nome_preco_atacado", "pa");
    config->setDatabase("nome_pesoqtd", "peso");
    config->setDatabase("nome_ncm", "n");
    config->setDatabase("nome_origem", "o");

    const int id = db->insertProduct(0, "00789", "Arroz", "10", "9", "0", 1, 0);
    QCOMPARE(id, 1);
    QVERIFY(db->updateProduct(id, "00789", "Arroz tipo 1", "11", "9", "0", 1, 0));
    QVERIFY(db->hasProduct("00789"));
    // The stored code is 00789, so getProduct has to look past leading zeros to find it by 789.
    std::unique_ptr<Produto> found(db->getProduct("789"));
    QVERIFY(found);
    QCOMPARE(found->descricao, QString("Arroz tipo 1"));
    QCOMPARE(found->varejo, QString("11,00"));
    const QList<Produto*> listed = db->getProducts();
    QCOMPARE(listed.size(), 1);
    qDeleteAll(listed);
    QCOMPARE(catalogtest::rowCount("produto"), 0);
    QVERIFY(db->deleteProducts({id}));
    QCOMPARE(catalogtest::rowCount("loja \"A\""), 0);
}

// Names that would change a statement if put between quotes as they are. The first would give
// WHERE "id" OR 1=1 OR "id" = ?, true for every row; the other two end in --, which turns the rest
// of the line into a comment.
void ProductStoreTest::configuredNamesCannotChangeStatements_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addRow("id widens the delete") << "nome_id"
                                          << "id\" OR 1=1 OR \"id";
    QTest::addRow("table adds a condition") << "nome_tabela_produto"
                                            << "produto\" WHERE \"id\" <> ? --";
    QTest::addRow("column ends the statement") << "nome_codigo"
                                               << "codigo\" = \"codigo\" --";
}

// A name with a double quote in it stays one identifier: whatever SQLite makes of it, the
// statements touch no row they were not asked to and run nothing else.
void ProductStoreTest::configuredNamesCannotChangeStatements()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    const int one = catalogtest::addRow("1", "Um", 100);
    catalogtest::addRow("2", "Dois", 200);
    Config::instance()->setDatabase(key, name);
    // The ids one + 5 and one + 6 belong to no product. Results are not checked, because a
    // statement may fail on the odd name or run without effect; what counts is the rows left
    // afterwards.
    db->deleteProduct(one + 5);
    db->deleteProducts({one + 5, one + 6});
    db->updateProduct(one + 5, "9", "Nove", "9", "9", "0", 0, 0);
    db->insertProduct(0, "3", "Tres", "3", "3", "0", 0, 0);
    // The default names must be back before the checks, since hasProduct builds its statement from
    // the configured names too.
    catalogtest::restoreDefaultSettings();
    QVERIFY(Database::getConnection().tables().contains("terminal"));
    QVERIFY(catalogtest::rowCount("produto") >= 2);
    QVERIFY(db->hasProduct("1"));
    QVERIFY(db->hasProduct("2"));
    QVERIFY(!db->hasProduct("9"));
}

// Codes with quotes and SQL words must be matched as plain text. Product 1 exists, so the first
// lookup would be true if its text became part of the condition.
void ProductStoreTest::valuesNeverBecomeSql()
{
    catalogtest::addRow("1", "Um", 100);
    QVERIFY(!db->hasProduct("1' OR '1'='1"));
    QVERIFY(!db->productExists("x\" OR 1=1 --"));
    QVERIFY(db->insertProduct(0, "2'); DELETE FROM produto; --", "Dois", "1", "1", "0", 0, 0) > 0);
    QCOMPARE(catalogtest::rowCount("produto"), 2);
    QVERIFY(db->hasProduct("2'); DELETE FROM produto; --"));
}

void ProductStoreTest::failuresCarryTheirNumber_data()
{
    QTest::addColumn<int>("number");
    // %1 stands for the driver's text of the preparation, * for any text of the run
    QTest::addColumn<QStringList>("lines");
    const QString prepare = "%1 Preparo da query falhou:";
    for (int n : {3, 5, 6, 7, 8, 9})
        QTest::addRow("%d", n) << n << QStringList{prepare.arg(n), "%1"};
    // The existence tests still run the statement that failed to prepare.
    for (int n : {1, 10})
        QTest::addRow("%d", n) << n
                               << QStringList{prepare.arg(n), "%1",
                                              QString("Execucao %1 da query falhou:").arg(n), "*"};
    QTest::addRow("2") << 2
                       << QStringList{"2 Preparo da query falhou:", "%1",
                                      "Execucao 2 da query falhou: No query Unable to fetch row "};
    QTest::addRow("4") << 4 << QStringList{"4 Preparo da query falhou:", "SQLITE: %1"};
}

// Every statement names a table that is not there; each failure is told by its own number.
void ProductStoreTest::failuresCarryTheirNumber()
{
    QFETCH(int, number);
    QFETCH(QStringList, lines);
    // The names change after db was made and must still take effect, so they are read later than
    // its construction.
    Config::instance()->setDatabase("nome_tabela_produto", "sumiu");
    Config::instance()->setDatabase("nome_tabela_ibptax", "sumiu");
    LogCapture log;
    switch (number) {
    case 1:
        db->hasProduct("1");
        break;
    case 2:
        db->getProducts();
        break;
    case 3:
        db->insertProduct(0, "1", "Um", "1", "1", "0", 0, 0);
        break;
    case 4:
        db->updateProduct(1, "1", "Um", "1", "1", "0", 0, 0);
        break;
    case 5:
        db->deleteProduct(1);
        break;
    case 6:
        db->deleteProducts({1, 2});
        break;
    case 7:
        db->getProduct("1");
        break;
    case 8:
        db->getProductById(1);
        break;
    case 9:
        db->getIbptax("1");
        break;
    case 10:
        db->productExists("1");
        break;
    }
    const QString driverText = "no such table: sumiu Unable to execute statement";
    // The changed names are checked first, on their own lines.
    QStringList logged = log.messages("ERROR");
    // Two settings were changed, so two check lines are expected. They are taken out by content,
    // so their place among the other lines does not matter.
    const QStringList checks = logged.filter(QRegularExpression("\\ANome configurado invalido: "));
    for (const QString& check : checks)
        logged.removeOne(check);
    QCOMPARE(checks.size(), 2);
    // Turns the expected lines into their final text. A * takes whatever was logged at that place,
    // or (missing) when the log is shorter, so an absent line still fails the comparison.
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] == "*")
            lines[i] = logged.value(i, "(missing)");
        lines[i].replace("%1", driverText);
    }
    QCOMPARE(logged, lines);
    // lastError depends on the call: hasProduct leaves it empty, the list reports no results,
    // productExists keeps its last logged line, and the others keep the driver's text.
    if (number == 1)
        QCOMPARE(db->lastError(), QString());
    else if (number == 2)
        QCOMPARE(db->lastError(), QString("0 results"));
    else if (number == 10)
        QCOMPARE(db->lastError(), logged.last());
    else
        QCOMPARE(db->lastError(), driverText);
}

ZUV_TEST_MAIN(ProductStoreTest)
#include "ProductStoreTest.moc"
