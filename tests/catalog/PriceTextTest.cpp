/*
 * Pins down how price text becomes whole cents and how cents become display text again. Data rows
 * feed the conversion helpers one at a time, then formPath chains them as the product form does:
 * typed text, two-decimal text, cents. Text that priceToCents refuses is expected to come out as a
 * numeric zero, not as an error. The quote check at the end stands apart from that chain.
 */
#include "Database.h"
#include "TestMain.h"

#include <QtTest>

// The price-text rules every path into the product table shares.
class PriceTextTest : public QObject
{
    Q_OBJECT

private slots:
    void corrigirCasasDecimais_data();
    void corrigirCasasDecimais();
    void priceToCents_data();
    void priceToCents();
    void formPath_data();
    void formPath();
    void formatMoney_data();
    void formatMoney();
    void removeQuotesBlanksBothQuoteKinds();

private:
    Database db;
};

void PriceTextTest::corrigirCasasDecimais_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("casas");
    QTest::addColumn<QString>("expected");
    QTest::addRow("integer") << "15" << 2 << "1500";
    QTest::addRow("one decimal") << "15,5" << 2 << "1550";
    // The third decimal is dropped: 15.345 becomes 1534, and 15.349 would need to give the same.
    QTest::addRow("cut, not rounded") << "15.345" << 2 << "1534";
    QTest::addRow("leading zero kept") << "0,50" << 2 << "050";
    QTest::addRow("empty") << "" << 2 << "00";
    QTest::addRow("three parts unchanged") << "1,2,3" << 2 << "1,2,3";
    // Only the comma goes, leaving 1.23456, which priceToCents turns into 0 in its "five decimals"
    // row. The form needs formPriceText for such text, where the same input must give 123456
    // cents.
    QTest::addRow("thousands dot stays") << "1.234,56" << 2 << "1.23456";
    QTest::addRow("three decimals asked") << "2,5" << 3 << "2500";
    QTest::addRow("no decimals asked") << "7,99" << 0 << "7";
}

void PriceTextTest::corrigirCasasDecimais()
{
    QFETCH(QString, valor);
    QFETCH(int, casas);
    QFETCH(QString, expected);
    QCOMPARE(db.corrigirCasasDecimais(valor, casas), expected);
}

void PriceTextTest::priceToCents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::addRow("digits") << "1550" << qint64(1550);
    QTest::addRow("comma") << "15,50" << qint64(1550);
    QTest::addRow("zero before comma") << "0,50" << qint64(50);
    QTest::addRow("zeros before comma") << "000,50" << qint64(50);
    // Without a separator the digits already are cents, so 15 means 0,15 here, while formPath
    // expects a typed 15 to mean 1500.
    QTest::addRow("bare number is cents") << "15" << qint64(15);
    QTest::addRow("one decimal") << "15,5" << qint64(0);
    QTest::addRow("five decimals") << "1.23456" << qint64(0);
    QTest::addRow("empty") << "" << qint64(0);
    QTest::addRow("negative") << "-500" << qint64(0);
    QTest::addRow("dot") << "12.50" << qint64(1250);
    QTest::addRow("thousands dot") << "1.234,56" << qint64(0);
    QTest::addRow("letters") << "12a0" << qint64(0);
    QTest::addRow("largest that fits") << "9223372036854775807" << qint64(9223372036854775807);
    QTest::addRow("one past 64 bits") << "9223372036854775808" << qint64(0);
    QTest::addRow("twenty nines") << "99999999999999999999" << qint64(0);
    // The part before the comma fits 64 bits by itself; the overflow appears only when the two
    // decimals join it and make twenty digits.
    QTest::addRow("too large with decimals") << "999999999999999999,99" << qint64(0);
}

void PriceTextTest::priceToCents()
{
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    const QString result = Database::priceToCents(text);
    bool isNumber = false;
    // toLongLong() also returns 0 for text it cannot read, so the flag is needed to tell a written
    // zero from an empty or broken result.
    QCOMPARE(result.toLongLong(&isNumber), cents);
    QVERIFY(isNumber);
}

void PriceTextTest::formPath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("cents");
    QTest::addRow("15") << "15" << qint64(1500);
    QTest::addRow("15,5") << "15,5" << qint64(1550);
    QTest::addRow("15,50") << "15,50" << qint64(1550);
    QTest::addRow("0,5") << "0,5" << qint64(50);
    QTest::addRow("15.999") << "15.999" << qint64(1599);
    QTest::addRow("1.234,56") << "1.234,56" << qint64(123456);
    QTest::addRow("shown 1.899,00") << "1.899,00" << qint64(189900);
    QTest::addRow("shown 12.345.678,00") << "12.345.678,00" << qint64(1234567800);
    // Two dots can only be group marks, so this is 1234567 whole units; the single dot in 15.999
    // above is a decimal mark and the extra digit is cut.
    QTest::addRow("groups without comma") << "1.234.567" << qint64(123456700);
    QTest::addRow("bad grouping stays refused") << "12.34,56" << qint64(0);
}

// What the product form stores: two decimals first, then cents; every price the form
// shows comes back as its own cents.
void PriceTextTest::formPath()
{
    QFETCH(QString, typed);
    QFETCH(qint64, cents);
    QCOMPARE(Database::priceToCents(db.formPriceText(typed)).toLongLong(), cents);
    // These amounts do not depend on the row. For example 5 is shown as "0,05" and must return as
    // 5.
    for (qint64 shown : {qint64(189900), qint64(1234567800), qint64(5), qint64(99999999999)})
        QCOMPARE(
            Database::priceToCents(db.formPriceText(Database::formatMoney(shown))).toLongLong(),
            shown);
}

void PriceTextTest::formatMoney_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::addRow("thousands") << qint64(123456) << "1.234,56";
    QTest::addRow("five cents") << qint64(5) << "0,05";
    QTest::addRow("negative") << qint64(-250) << "-2,50";
    QTest::addRow("zero") << qint64(0) << "0,00";
    QTest::addRow("millions") << qint64(123456789) << "1.234.567,89";
    QTest::addRow("weight 150") << qint64(150) << "1,50";
}

void PriceTextTest::formatMoney()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(Database::formatMoney(cents), text);
}

void PriceTextTest::removeQuotesBlanksBothQuoteKinds()
{
    // Each quote becomes one blank, so the length is kept and the closing quote leaves a blank at
    // the end.
    QCOMPARE(Database::removeQuotes("D'Ávila \"Extra\""), QString("D Ávila  Extra "));
    QCOMPARE(Database::removeQuotes("plain"), QString("plain"));
}

ZUV_TEST_MAIN(PriceTextTest)
#include "PriceTextTest.moc"
