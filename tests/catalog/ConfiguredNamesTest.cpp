// The table and column names of config.ini's [database] group: a name the file does not have
// is an error, logged with its key, and no statement runs with the name as a text in its place.
#include "CatalogFixture.h"
#include "Config.h"
#include "Database.h"
#include "Produto.h"
#include "TestMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace catalogtest;

class ConfiguredNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void misnamedColumnIsAnError_data();
    void misnamedColumnIsAnError();
    void namesAreCheckedAgainWhenChanged();

private:
    Database* db = nullptr;
};

void ConfiguredNamesTest::init()
{
    restoreDefaultSettings();
    db = new Database;
    freshCatalogue(*db);
    addRow("789", "Feijao", 850, 899, 0, 1006, 0);
    addIbptax(1006, 13.45, 15.4);
}

void ConfiguredNamesTest::cleanup()
{
    restoreDefaultSettings();
    delete db;
}

void ConfiguredNamesTest::misnamedColumnIsAnError_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dropColumn"); // the name is right, the table lacks the column
    // lookup: the scan gets no answer (not "not found"); delete: nothing said deleted;
    // ibptax: no rate.
    QTest::addColumn<QString>("fails");
    QTest::addRow("product table") << "nome_tabela_produto"
                                   << "produtos" << false << "lookup";
    QTest::addRow("id") << "nome_id"
                        << "identificador" << false << "delete";
    QTest::addRow("code") << "nome_codigo"
                          << "ean" << false << "lookup";
    QTest::addRow("description") << "nome_descricao"
                                 << "nome" << false << "lookup";
    QTest::addRow("retail") << "nome_preco_varejo"
                            << "preco_venda" << false << "lookup";
    QTest::addRow("wholesale") << "nome_preco_atacado"
                               << "atacado" << false << "lookup";
    QTest::addRow("table without wholesale") << "nome_preco_atacado"
                                             << "preco_atacado" << true << "lookup";
    QTest::addRow("weight") << "nome_pesoqtd"
                            << "peso" << false << "lookup";
    QTest::addRow("ncm") << "nome_ncm"
                         << "ncm_produto" << false << "lookup";
    QTest::addRow("origin") << "nome_origem"
                            << "procedencia" << false << "lookup";
    QTest::addRow("ibptax table") << "nome_tabela_ibptax"
                                  << "impostos" << false << "ibptax";
    QTest::addRow("ibptax code") << "nome_ibptax_codigo"
                                 << "ncm" << false << "ibptax";
    QTest::addRow("national rate") << "nome_ibptax_aliqnac"
                                   << "nacional" << false << "ibptax";
    QTest::addRow("import rate") << "nome_ibptax_aliqimp"
                                 << "importado" << false << "ibptax";
}

void ConfiguredNamesTest::misnamedColumnIsAnError()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(bool, dropColumn);
    QFETCH(QString, fails);
    if (dropColumn) {
        QSqlQuery drop(Database::getConnection());
        QVERIFY2(drop.exec(QStringLiteral("ALTER TABLE produto DROP COLUMN %1").arg(name)),
                 qPrintable(drop.lastError().text()));
    }
    QVERIFY(Config::instance()->setDatabase(key, name));
    LogCapture log;
    QVERIFY(db->initDb()); // the start: the names are checked

    const QStringList named = log.messages("ERROR").filter(key + " = " + name + " ");
    QCOMPARE(named.size(), 1);

    if (fails == "lookup") {
        bool failed = false;
        std::unique_ptr<Produto> produto(db->findProduct("789", &failed));
        QVERIFY2(!produto, produto ? qPrintable(produto->descricao + " " + produto->varejo) : "");
        QVERIFY(failed);
    } else if (fails == "delete") {
        QVERIFY(!db->deleteProduct(1));
        QCOMPARE(log.count("INFO", "Delecao de produto OK"), 0);
        QCOMPARE(rowCount("produto"), 1);
    } else {
        const QStringList rates = db->getIbptax("1006");
        QVERIFY2(rates.isEmpty(), qPrintable(rates.join(' ')));
        QVERIFY(db->lastError() != "0 results");
    }
    // The export never writes the name as a value.
    db->exportProducts(urlOf("saida.csv"), 0);
    QVERIFY(!readFile("saida.csv").contains(name.toUtf8() + ";"));
    QVERIFY(!readFile("saida.csv").contains(";" + name.toUtf8()));
}

// A name changed while the program runs is checked by the first statement that reads it.
void ConfiguredNamesTest::namesAreCheckedAgainWhenChanged()
{
    LogCapture log;
    std::unique_ptr<Produto> before(db->getProduct("789"));
    QVERIFY(before);
    QVERIFY(log.messages("ERROR").isEmpty());
    QVERIFY(Config::instance()->setDatabase("nome_descricao", "nome"));
    bool failed = false;
    std::unique_ptr<Produto> after(db->findProduct("789", &failed));
    QVERIFY(!after);
    QVERIFY(failed);
    QCOMPARE(log.messages("ERROR").filter("nome_descricao = nome ").size(), 1);
    // Checked once, not on every statement.
    db->findProduct("789", &failed);
    QCOMPARE(log.messages("ERROR").filter("nome_descricao = nome ").size(), 1);
}

ZUV_TEST_MAIN(ConfiguredNamesTest)
#include "ConfiguredNamesTest.moc"
