/*
 * Checks how Database finds a product from a scanned text. A plain code is matched by its number,
 * so leading zeros don't matter; a scale code is split by a configured mask into a product code
 * and a weight or price, from which the scale price follows. Each test starts from default
 * settings and a fresh catalogue, adds rows with prices in cents (1250 shows as "12,50"), and
 * checks the returned Produto, lastError() and the log. The last test goes below Qt to SQLite
 * itself, to measure the work the lookup takes.
 */
#include "CatalogFixture.h"
#include "Config.h"
#include "Database.h"
#include "Produto.h"
#include "TestMain.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

#include <limits>
#include <memory>
#include <sqlite3.h>

using catalogtest::LogCapture;

// Barcode and scale-barcode lookup.
class LookupTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plainCodes_data();
    void plainCodes();
    void plainCodeFillsTheRecord();
    void notFoundSaysSo();
    void lowestIdWinsAmongMatches();
    void scaleBarcodes_data();
    void scaleBarcodes();
    void scaleRecordKeepsWeightEmpty();
    void scalePriceNeedsNoOverflow();
    void scalePriceThatDoesNotFitIsNoAnswer_data();
    void scalePriceThatDoesNotFitIsNoAnswer();
    void scalePriceSlotReadsShownPrices();
    void shortScaleCodeReadsNothingPastItsEnd();
    void extractMaskField_data();
    void extractMaskField();
    void descriptions_data();
    void descriptions();
    void byIdFormatsWeightAndKeepsDescription();
    void byIdOfDeletedProduct();
    void existenceTests();
    void lookupUsesAnIndex();

private:
    std::unique_ptr<Database> db;
    // Handed to the Database on construction. Records from getProduct() have this object as
    // parent, those from getProductById() the Database itself, and the tests tell the two apart.
    QObject owner;
};

// Settings come first, so the Database and its catalogue are set up under the default names and
// scale format.
void LookupTest::init()
{
    catalogtest::restoreDefaultSettings();
    db = std::make_unique<Database>(&owner);
    catalogtest::freshCatalogue(*db);
}

void LookupTest::cleanup()
{
    db.reset();
    catalogtest::restoreDefaultSettings();
}

// Each row stores some codes and scans one text. The match is on the number a stored code begins
// with, and the scan itself must consist of 1 to 18 digits.
void LookupTest::plainCodes_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("found"); // empty: nothing found
    QTest::addRow("same text") << QStringList{"7891234567895"} << "7891234567895"
                               << "7891234567895";
    QTest::addRow("zeros scanned") << QStringList{"789"} << "0000789"
                                   << "789";
    QTest::addRow("zeros stored") << QStringList{"0000789"} << "789"
                                  << "0000789";
    // A code without leading digits has the number 0, so a scan of zeros finds it.
    QTest::addRow("zero key finds code without digits") << QStringList{"ABC"} << "000"
                                                        << "ABC";
    // The same text is stored, yet nothing is found: a scan with letters is refused before texts
    // could be compared.
    QTest::addRow("letters in the scan") << QStringList{"ABC"} << "ABC"
                                         << "";
    // Only the leading digits of the stored code give its number, so "12X" counts as 12.
    QTest::addRow("digits then letters stored") << QStringList{"12X"} << "12"
                                                << "12X";
    QTest::addRow("unknown number") << QStringList{"789"} << "788"
                                    << "";
    // An empty scan is not the number 0; if it were, it would find the stored "0".
    QTest::addRow("empty") << QStringList{"0"} << ""
                           << "";
    // Refused for its length although the identical code is stored. Any number of 18 digits fits
    // in a signed 64-bit integer, while 19 digits can exceed it.
    QTest::addRow("19 digits") << QStringList{"1234567890123456789"} << "1234567890123456789"
                               << "";
    QTest::addRow("18 digits") << QStringList{"123456789012345678"} << "123456789012345678"
                               << "123456789012345678";
    QTest::addRow("blank inside") << QStringList{"12 3"} << "12 3"
                                  << "";
    QTest::addRow("two characters of flag") << QStringList{"20123"} << "20123"
                                            << "20123";
}

void LookupTest::plainCodes()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, scanned);
    QFETCH(QString, found);
    for (const QString& code : stored)
        catalogtest::addRow(code, "Produto " + code, 1000);
    // The flag would take "20123" as a scale code: a two-character flag never does.
    Config::instance()->setBalanca("bandeira", "20");
    std::unique_ptr<Produto> prod(db->getProduct(scanned));
    // Nothing found shows in two places that must agree: a null pointer and "0 results" in
    // lastError().
    if (found.isEmpty()) {
        QVERIFY(!prod);
        QCOMPARE(db->lastError(), QString("0 results"));
    } else {
        QVERIFY(prod);
        QCOMPARE(prod->codigo, found);
        QCOMPARE(prod->isBalanca, false);
    }
}

// A plain scan sets pesoqtd and precoCodBarra to "0" whatever is stored: the row's 150 appears
// only in the log. A scale scan leaves both empty, and getProductById() shows the 150 as "1,50".
void LookupTest::plainCodeFillsTheRecord()
{
    const int id = catalogtest::addRow("789", "Arroz", 1250, 1000, 150, 1006, 1);
    LogCapture log;
    // The record has a QObject parent as well as this unique_ptr. Deleting it here is allowed
    // because a QObject removes itself from its parent when destroyed.
    std::unique_ptr<Produto> prod(db->getProduct("789"));
    QVERIFY(prod);
    QCOMPARE(prod->parent(), &owner);
    QCOMPARE(prod->id, id);
    QCOMPARE(prod->varejo, QString("12,50"));
    QCOMPARE(prod->atacado, QString("10,00"));
    QCOMPARE(prod->pesoqtd, QString("0"));
    QCOMPARE(prod->precoCodBarra, QString("0"));
    QVERIFY(prod->precoBalanca.isEmpty());
    QCOMPARE(prod->ncm, QString("1006"));
    QCOMPARE(prod->origem, QString("1"));
    QCOMPARE(db->lastError(), QString());
    const QStringList info = log.messages("INFO");
    QVERIFY(info.contains("Codigo comum"));
    QVERIFY(info.contains("Busca de produto OK:"));
    QVERIFY(info.contains("Preco varejo: 1250"));
    QVERIFY(info.contains("Peso: 150"));
}

void LookupTest::notFoundSaysSo()
{
    LogCapture log;
    QVERIFY(!db->getProduct("123"));
    QCOMPARE(log.count("INFO", "Busca nao encontrou nenhum resultado"), 1);
    QCOMPARE(db->lastError(), QString("0 results"));
}

// All three codes have the number 42. The one stored exactly as scanned gets no preference; the
// lowest id decides.
void LookupTest::lowestIdWinsAmongMatches()
{
    const int first = catalogtest::addRow("00042", "Primeiro", 100);
    catalogtest::addRow("042", "Segundo", 200);
    catalogtest::addRow("42", "Terceiro", 300);
    std::unique_ptr<Produto> prod(db->getProduct("42"));
    QVERIFY(prod);
    QCOMPARE(prod->id, first);
}

void LookupTest::scaleBarcodes_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qint64>("varejo");
    QTest::addColumn<qint64>("atacado");
    QTest::addColumn<qint64>("pesoqtd");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("precoBalanca");
    // Mask and barcode are read side by side. For 2012345015007, B covers 2, the six C give the
    // code 012345, the five K the weight 01500 and D the last 7.
    const QString mask = "BCCCCCCKKKKKD";
    // 1500 g at 12,50 per kg: 1500 * 1250 / 1000 = 1875 cents. A threshold of 0 means no wholesale
    // price, since otherwise every weight would be above it.
    QTest::addRow("retail by weight")
        << mask << "12345" << qint64(1250) << qint64(1000) << qint64(0) << "2012345015007"
        << "18,75";
    QTest::addRow("code with zero stored")
        << mask << "012345" << qint64(1250) << qint64(1000) << qint64(0) << "2012345015007"
        << "18,75";
    // The weight 1500 is above the threshold 150, so the wholesale 10,00 applies: 1500 * 1000 /
    // 1000 = 1500 cents.
    QTest::addRow("wholesale above threshold")
        << mask << "12345" << qint64(1250) << qint64(1000) << qint64(150) << "2012345015007"
        << "15,00";
    // The weight has to exceed the threshold; at exactly 1500 the retail price still holds.
    QTest::addRow("weight equal to threshold uses retail")
        << mask << "12345" << qint64(1250) << qint64(1000) << qint64(1500) << "2012345015007"
        << "18,75";
    // 9 * 999 / 1000 is 8.991 cents, cut to 8; rounding would give 0,09.
    QTest::addRow("truncates") << mask << "12345" << qint64(999) << qint64(0) << qint64(0)
                               << "2012345000097"
                               << "0,08";
    // The unit price is shown as "1.000,00", so the sum must not trip over the thousands dot: half
    // a kilogram costs 500,00.
    QTest::addRow("unit price of a thousand and more")
        << mask << "12345" << qint64(100000) << qint64(0) << qint64(0) << "2012345005007"
        << "500,00";
    // With P in the mask the digits 12345 are the price itself in cents, and the stored prices
    // play no part.
    QTest::addRow("price mask") << "BCCCCCCPPPPPD"
                                << "12345" << qint64(1250) << qint64(1000) << qint64(0)
                                << "2012345123457"
                                << "123,45";
    // The barcode holds weight 10 and price 450. The price from the barcode wins; the weight would
    // have given 0,12.
    QTest::addRow("both letters end with the price")
        << "BCCCCCCKKPPPD"
        << "12345" << qint64(1250) << qint64(0) << qint64(0) << "2012345104507"
        << "4,50";
    // Letters of one kind need not be adjacent: the C positions join to 123456, and the K
    // positions are all 0, so the price is 0,00.
    QTest::addRow("scattered code letters")
        << "BCKCKCKCKCKCD"
        << "123456" << qint64(1000) << qint64(0) << qint64(0) << "2102030405067"
        << "0,00";
    // With neither weight nor price in the mask the product is still found and marked as a scale
    // product; only its scale price stays empty.
    QTest::addRow("neither letter")
        << "BCCCCCCDDDDDD"
        << "12345" << qint64(1250) << qint64(1000) << qint64(0) << "2012345015007"
        << "";
}

void LookupTest::scaleBarcodes()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(qint64, varejo);
    QFETCH(qint64, atacado);
    QFETCH(qint64, pesoqtd);
    QFETCH(QString, scanned);
    QFETCH(QString, precoBalanca);
    Config::instance()->setBalanca("formato_balanca", mask);
    catalogtest::addRow(stored, "Queijo", varejo, atacado, pesoqtd);
    std::unique_ptr<Produto> prod(db->getProduct(scanned));
    QVERIFY(prod);
    QCOMPARE(prod->codigo, stored);
    QCOMPARE(prod->isBalanca, true);
    QCOMPARE(prod->precoBalanca, precoBalanca);
}

// The weight appears in the log as cut from the barcode, zeros included, but is not put in the
// record: pesoqtd stays empty, where a plain scan would set "0".
void LookupTest::scaleRecordKeepsWeightEmpty()
{
    catalogtest::addRow("12345", "Queijo", 1250, 1000, 0);
    LogCapture log;
    std::unique_ptr<Produto> prod(db->getProduct("2012345015007"));
    QVERIFY(prod);
    QVERIFY(prod->pesoqtd.isEmpty());
    QVERIFY(prod->precoCodBarra.isEmpty());
    const QStringList info = log.messages("INFO");
    QVERIFY(info.contains("FORMATO BALANÇA"));
    QVERIFY(info.contains("pesoBalanca: 01500"));
    QVERIFY(info.contains("Peso do BD: 1250"));
}

// 99999 g of a product at 99.999.999,99 does not fit in 32 bits.
void LookupTest::scalePriceNeedsNoOverflow()
{
    catalogtest::addRow("12345", "Ouro", 9999999999LL);
    std::unique_ptr<Produto> prod(db->getProduct("2012345999997"));
    QVERIFY(prod);
    // The LL suffixes make the expected value a 64-bit sum; the product is about 10^15, well
    // within that range.
    QCOMPARE(prod->precoBalanca, Database::formatMoney(99999LL * 9999999999LL / 1000));
}

void LookupTest::scalePriceThatDoesNotFitIsNoAnswer_data()
{
    QTest::addColumn<qint64>("varejo");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("precoBalanca"); // empty: no answer
    // 50000 * 2 * 10^14 is 10^19, above the 64-bit limit of about 9.22 * 10^18.
    QTest::addRow("2 trillion at 50 kg") << qint64(200000000000000LL) << "2012345500007"
                                         << "";
    // After the division by 1000 the price would fit again, but the product before it does not,
    // and that decides.
    QTest::addRow("largest price at 1 kg") << std::numeric_limits<qint64>::max() << "2012345010007"
                                           << "";
    // The largest price whose product with 1000 stays within 64 bits; it comes out unchanged,
    // since 1000 g is one unit of price.
    QTest::addRow("largest that fits at 1 kg")
        << std::numeric_limits<qint64>::max() / 1000 << "2012345010007"
        << Database::formatMoney(std::numeric_limits<qint64>::max() / 1000);
}

// A weight-times-price product too large for 64 bits is no price: the scan is a failed
// lookup, logged, never a wrapped-round (negative) price.
void LookupTest::scalePriceThatDoesNotFitIsNoAnswer()
{
    QFETCH(qint64, varejo);
    QFETCH(QString, scanned);
    QFETCH(QString, precoBalanca);
    catalogtest::addRow("12345", "Queijo caro", varejo);
    LogCapture log;
    // Starts as true so that the successful row shows findProduct() clearing it, not just leaving
    // it alone.
    bool failed = true;
    std::unique_ptr<Produto> prod(db->findProduct(scanned, &failed));
    if (precoBalanca.isEmpty()) {
        QVERIFY2(!prod, prod ? qPrintable(prod->precoBalanca) : "");
        QVERIFY(failed);
        // The filter looks for the text anywhere in a message, so details around it don't matter;
        // exactly one such error may be logged.
        QCOMPARE(log.messages("ERROR").filter("Preco de balanca fora do limite").size(), 1);
    } else {
        QVERIFY(prod);
        QVERIFY(!failed);
        QCOMPARE(prod->precoBalanca, precoBalanca);
    }
}

// Called by itself, the slot has only the shown texts, thousands dot included.
void LookupTest::scalePriceSlotReadsShownPrices()
{
    Produto prod;
    prod.varejo = "1.000,00";
    prod.atacado = "900,00";
    // 500 g at 1.000,00 gives 500,00. The last argument is the wholesale threshold, and 0 keeps
    // the retail price.
    db->setPrecoBalanca(&prod, "2012345005007", 0);
    QCOMPARE(prod.precoBalanca, QString("500,00"));
    // 500 is above the threshold 100, so 900,00 per kg applies and gives 450,00.
    db->setPrecoBalanca(&prod, "2012345005007", 100);
    QCOMPARE(prod.precoBalanca, QString("450,00"));
}

// Both scans begin with the scale flag but have no usable code after it. The stored "0" is the
// trap: reading the absent digits as the number 0 would find it.
void LookupTest::shortScaleCodeReadsNothingPastItsEnd()
{
    catalogtest::addRow("0", "Zero", 100);
    QVERIFY(!db->getProduct("2"));
    QVERIFY(!db->getProduct("2AB"));
}

// The rule is one of positions: the result joins the characters of the code that stand where the
// mask has the letter, in order, and stops at the end of the shorter text.
void LookupTest::extractMaskField_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("expected");
    QTest::addRow("code") << "BCCCCCCKKKKKD"
                          << "2012345015007"
                          << "C"
                          << "012345";
    QTest::addRow("weight") << "BCCCCCCKKKKKD"
                            << "2012345015007"
                            << "K"
                            << "01500";
    QTest::addRow("scattered") << "CKCK"
                               << "1234"
                               << "C"
                               << "13";
    // Only the first four mask positions have a character, so three of the six C yield one.
    QTest::addRow("code shorter than mask") << "BCCCCCCKKKKKD"
                                            << "2012"
                                            << "C"
                                            << "012";
    // Characters beyond the mask belong to no field and are dropped.
    QTest::addRow("code longer than mask") << "BCC"
                                           << "2012345"
                                           << "C"
                                           << "01";
    QTest::addRow("lower case differs") << "BccK"
                                        << "2011"
                                        << "C"
                                        << "";
    // An empty letter selects nothing; it must not match at every position.
    QTest::addRow("empty letter") << "BCC"
                                  << "201"
                                  << ""
                                  << "";
}

void LookupTest::extractMaskField()
{
    QFETCH(QString, mask);
    QFETCH(QString, code);
    QFETCH(QString, letter);
    QFETCH(QString, expected);
    QCOMPARE(Database::extractMaskField(mask, code, letter), expected);
}

// getProduct() reads at most 256 characters of a description, which explains the two cut cases:
// "Queijo " and 249 x make 256, and 255 a's leave room for just the first half of a two-character
// pair.
void LookupTest::descriptions_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The stored text is UTF-8 that was once read as Latin-1 and encoded again, so each accented
    // letter became two characters. The repair turns each pair back into one.
    QTest::addRow("mojibake repaired") << QString::fromUtf8("Ma\xc3\x83\xc2\xa7\xc3\x83\xc2\xa3")
                                       << QString::fromUtf8("Ma\xc3\xa7\xc3\xa3");
    // Taken as Latin-1 bytes, this text is not valid UTF-8, so there is nothing to repair and it
    // must stay as it is.
    QTest::addRow("correct accents kept") << QString::fromUtf8("P\xc3\xa3o Franc\xc3\xaas")
                                          << QString::fromUtf8("P\xc3\xa3o Franc\xc3\xaas");
    QTest::addRow("ascii unchanged") << "Arroz 5kg"
                                     << "Arroz 5kg";
    // The euro sign has no Latin-1 byte, so the text can't be the result of such a misreading.
    QTest::addRow("beyond latin-1 kept") << QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac")
                                         << QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac");
    // A scan drops everything from the NUL on, while getProductById() keeps it.
    QTest::addRow("cut at NUL") << QString("Leite") + QChar(0) + "lixo"
                                << "Leite";
    // A scan reads what its lines can show, and far more; not megabytes.
    QTest::addRow("megabytes read as their start") << "Queijo " + QString(1 << 22, QLatin1Char('x'))
                                                   << "Queijo " + QString(249, QLatin1Char('x'));
    // Cut inside a character of a repaired description: that character goes, the rest is
    // repaired.
    QTest::addRow("mojibake cut inside a character")
        << QString(255, QLatin1Char('a')) + QString::fromUtf8("\xc3\x83\xc2\xa7")
        << QString(255, QLatin1Char('a'));
}

void LookupTest::descriptions()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    catalogtest::addRow("789", stored, 100);
    std::unique_ptr<Produto> prod(db->getProduct("789"));
    QVERIFY(prod);
    QCOMPARE(prod->descricao, shown);
}

// Unlike a scan, reading by id returns the description whole, the NUL and the text after it
// included, and shows the stored weight 150 as "1,50". The record's parent is the Database, not
// the Database's owner.
void LookupTest::byIdFormatsWeightAndKeepsDescription()
{
    const QString description = QString("Leite") + QChar(0) + "lixo";
    const int id = catalogtest::addRow("789", description, 1250, 1000, 150, 4, 0);
    std::unique_ptr<Produto> prod(db->getProductById(id));
    QVERIFY(prod);
    QCOMPARE(prod->parent(), db.get());
    QCOMPARE(prod->descricao, description);
    QCOMPARE(prod->pesoqtd, QString("1,50"));
    QCOMPARE(prod->varejo, QString("12,50"));
    QCOMPARE(prod->precoCodBarra, QString("0"));
    QCOMPARE(prod->isBalanca, false);
    QCOMPARE(prod->ncm, QString("4"));
}

// A deleted product is reported just like one that never existed.
void LookupTest::byIdOfDeletedProduct()
{
    const int id = catalogtest::addRow("789", "Arroz", 100);
    QVERIFY(db->deleteProduct(id));
    QVERIFY(!db->getProductById(id));
    QCOMPARE(db->lastError(), QString("0 results"));
}

// Both tests compare the code as text: "789" is not "00789", though getProduct() would treat them
// as equal. A plain no leaves lastError() empty.
void LookupTest::existenceTests()
{
    catalogtest::addRow("00789", "Arroz", 100);
    QVERIFY(db->hasProduct("00789"));
    QVERIFY(!db->hasProduct("789"));
    QVERIFY(db->productExists("00789"));
    QVERIFY(!db->productExists("789"));
    QCOMPARE(db->lastError(), QString());

    // No such table exists, so preparing the query fails. Both methods then answer false, as for
    // an unknown code, but only productExists() sets lastError(); hasProduct() leaves it empty and
    // the failure shows in the log alone.
    Config::instance()->setDatabase("nome_tabela_produto", "nenhuma");
    LogCapture log;
    QVERIFY(!db->productExists("00789"));
    QVERIFY(!db->lastError().isEmpty());
    QVERIFY(log.messages("ERROR").contains("10 Preparo da query falhou:"));
    QVERIFY(!db->hasProduct("00789"));
    QCOMPARE(db->lastError(), QString());
    QVERIFY(log.messages("ERROR").contains("1 Preparo da query falhou:"));
}

namespace {

// A statement as SQLite ran it: its text and how much work it took.
struct RunStatement
{
    // Copied, because the text returned by sqlite3_sql belongs to the statement and goes when that
    // is finalized.
    QString sql;
    // Steps forward through a table as part of a full scan; 0 means that each table was entered
    // through an index or a key.
    int fullScanSteps;
    int machineSteps;
};

// Trace callback in the form sqlite3_trace_v2 requires: the second argument is the pointer given
// at registration, here the list, and for a profile event the third is the statement. That event
// comes when a statement finishes, so the counters are complete by then. The final 0 in each
// status call reads a counter without resetting it.
int recordRun(unsigned type, void* runs, void* statement, void*)
{
    if (type == SQLITE_TRACE_PROFILE) {
        auto* run = static_cast<sqlite3_stmt*>(statement);
        static_cast<QList<RunStatement>*>(runs)->append(
            {QString::fromUtf8(sqlite3_sql(run)),
             sqlite3_stmt_status(run, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0),
             sqlite3_stmt_status(run, SQLITE_STMTSTATUS_VM_STEP, 0)});
    }
    return 0;
}

// The steps of SQLite's plan for the statement, as it was prepared (its placeholders included).
QStringList planOf(sqlite3* sqlite, const QString& sql)
{
    // EXPLAIN QUERY PLAN reports how the statement would be carried out and does not run it, so
    // the placeholders can stay unbound.
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql.toUtf8();
    sqlite3_stmt* plan = nullptr;
    QStringList steps;
    // An error message takes the place of the plan, so it appears in the output of the checks that
    // then fail.
    if (sqlite3_prepare_v2(sqlite, text.constData(), -1, &plan, nullptr) != SQLITE_OK)
        return {QString::fromUtf8(sqlite3_errmsg(sqlite))};
    // Column 3 of each plan row is the readable description of the step.
    while (sqlite3_step(plan) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    // Every prepared statement has to be finalized, or the connection can't be closed properly.
    sqlite3_finalize(plan);
    return steps;
}

} // namespace

// The lookup must search, not scan: the statement it runs has an index for both halves of its
// match and visits a handful of rows among many.
void LookupTest::lookupUsesAnIndex()
{
    constexpr int rows = 2000;
    QSqlDatabase connection = Database::getConnection();
    // One transaction around all the inserts spares a separate commit for each of the 2001 rows.
    QVERIFY(connection.transaction());
    for (int i = 0; i < rows; ++i)
        catalogtest::addRow(QString::number(100000 + i), "Produto", 100);
    // Stored as "0007" and scanned as "7", so comparing texts can't find it and the match by
    // number has to.
    catalogtest::addRow("0007", "Sete", 700);
    QVERIFY(connection.commit());

    // The QVariant holds a sqlite3 pointer, so constData() is the address of that pointer and is
    // dereferenced once. The handle belongs to the connection and must not be closed here.
    const QVariant handle = connection.driver()->handle();
    sqlite3* sqlite = *static_cast<sqlite3* const*>(handle.constData());
    QList<RunStatement> runs;
    // Tracing covers the lookup alone. It is switched off again before planOf() runs, whose
    // statement would be recorded too, and before the list it writes to goes out of scope.
    sqlite3_trace_v2(sqlite, SQLITE_TRACE_PROFILE, recordRun, &runs);
    std::unique_ptr<Produto> prod(db->getProduct("7"));
    sqlite3_trace_v2(sqlite, 0, nullptr, nullptr);
    QVERIFY(prod);
    QCOMPARE(prod->codigo, QString("0007"));

    // The lookup has to manage with a single statement; a second query for the other half of the
    // match would fail here.
    QCOMPARE(runs.size(), 1);
    const RunStatement& run = runs.first();
    const QString plan = planOf(sqlite, run.sql).join('\n');
    // Kept in a variable so that the text behind constData() lives through the checks below; a
    // failed check then prints statement and plan.
    const QByteArray shown = (run.sql + '\n' + plan).toUtf8();
    QVERIFY2(plan.contains("produto_codigo_inteiro"), shown.constData());
    QVERIFY2(!plan.contains("SCAN produto"), shown.constData());
    QVERIFY2(run.fullScanSteps == 0, qPrintable(QString::number(run.fullScanSteps)));
    // A scan takes at least one machine step per row, so fewer steps than there are rows rules out
    // a visit to each of them, whatever the plan says.
    QVERIFY2(run.machineSteps < rows, qPrintable(QString::number(run.machineSteps)));
}

ZUV_TEST_MAIN(LookupTest)
#include "LookupTest.moc"
