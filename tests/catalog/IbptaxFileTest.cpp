/*
 * Checks how IbptaxFile judges and reads a semicolon-separated rate file. Each test puts bytes or
 * a directory, or nothing, at a path in the current directory, constructs an IbptaxFile on it and
 * looks at its verdict: ok, line count, error lines and error text. Where the file is accepted,
 * readRecord() then hands out one line at a time until atEnd(). The header comes out as the first
 * record, so a reader has to take it before the rates.
 */
#include "IbptaxFile.h"
#include "CatalogFixture.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextCodec>

using catalogtest::urlOf;
using catalogtest::writeFile;

namespace {

// Seven fields, so six semicolons, which is enough for a line to be accepted; the cases below show
// that five are refused.
const QByteArray kHeader = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual\n";

} // namespace

class IbptaxFileTest : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts in a fresh directory, so a file found there was made by that test;
    // missingFileIsCreatedEmpty() depends on this.
    void init() { zuvtest::freshCurrentDir(); }
    void validates_data();
    void validates();
    void readsFieldsZeroFourFive();
    void readsLinesAsTheFileSays_data();
    void readsLinesAsTheFileSays();
    void readsEveryEncodingAndLineEnd_data();
    void readsEveryEncodingAndLineEnd();
    void refusesWideEncodings();
    void missingFileIsCreatedEmpty();
    void openFailure();
};

void IbptaxFileTest::validates_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QList<int>>("errorLines");
    QTest::addColumn<QString>("errorText");

    // Eight semicolons: fields beyond the seventh are allowed.
    const QByteArray good = "01012100;;0;Cavalos;13.45;15.40;18.00;;\n";
    // Five semicolons, one too few, although both rates are there.
    const QByteArray bad = "01012100;;0;Cavalos;13.45;15.40\n";
    // A header without rates is a valid file, and the header counts as a line.
    QTest::addRow("header only") << kHeader << true << 1 << QList<int>() << QString();
    QTest::addRow("three lines") << kHeader + good + good << true << 3 << QList<int>() << QString();
    QTest::addRow("empty") << QByteArray() << false << 0 << QList<int>()
                           << QStringLiteral("Arquivo vazio");
    // Checking goes on after the first short line: both are reported, and the count still covers
    // all 8 lines. Numbers start at 1 with the header.
    QTest::addRow("lines 3 and 7 short")
        << kHeader + good + bad + good + good + good + bad + good << false << 8 << QList<int>{3, 7}
        << QStringLiteral("Erro no arquivo");
    QTest::addRow("header with five ;")
        << QByteArray("a;b;c;d;e;f\n") + bad + good << false << 3 << QList<int>()
        << QStringLiteral("Formato de arquivo desconhecido");
}

void IbptaxFileTest::validates()
{
    QFETCH(QByteArray, content);
    writeFile("ibptax.csv", content);
    IbptaxFile file(urlOf("ibptax.csv"));
    // QTEST compares the value with the column of that name in the current data row.
    QTEST(file.ok(), "ok");
    QTEST(file.lineCount(), "lineCount");
    QTEST(file.errorLines(), "errorLines");
    QTEST(file.errorText(), "errorText");
}

// Each record holds fields 0, 4 and 5 of its line, counted from 0. The code stays text, so "0102"
// keeps its leading zero, and an empty rate stays an empty string instead of turning into 0.
void IbptaxFileTest::readsFieldsZeroFourFive()
{
    writeFile("ibptax.csv",
              kHeader + "01012100;;0;Cavalos; 13.45 ;15.40;18.00;;x\n" + "0102;;0;Bois;4,2;;0;\n");
    IbptaxFile file(urlOf("ibptax.csv"));
    QVERIFY(file.ok());
    QCOMPARE(file.readRecord(), (QStringList{"codigo", "nacionalfederal", "importadosfederal"}));
    // Rates that are numbers come with a decimal dot and without blanks; others as they stand.
    QCOMPARE(file.readRecord(), (QStringList{"01012100", "13.45", "15.40"}));
    QCOMPARE(file.readRecord(), (QStringList{"0102", "4.2", ""}));
    QVERIFY(file.atEnd());
}

void IbptaxFileTest::readsLinesAsTheFileSays_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<int>>("errorLines");
    QTest::addColumn<QList<QStringList>>("records");

    const QByteArray head = "codigo;ex;tipo;descricao;nac;imp;est";
    const QStringList cavalos{"01012100", "13.45", "15.40"};
    const QStringList bois{"0102", "4.2", "6"};
    const QList<QStringList> none;
    // CR CR LF ends one line; it must not count as a line and a blank one.
    QTest::addRow("CR CR LF") << head + "\r\r\n01012100;;0;Cavalos;13.45;15.40;1\r\r\n"
                              << QList<int>() << QList<QStringList>{cavalos};
    // Where LF ends the lines, a CR inside a line is dropped, so "13.\r45" reads as 13.45.
    QTest::addRow("stray CR in a line") << head + "\n01012100;;0;Cava\rlos;13.\r45;15.40;1\n"
                                        << QList<int>() << QList<QStringList>{cavalos};
    // Without any LF in the file, CR is the line end. The doubled CR makes a blank line that is
    // skipped, and the last line is read although nothing ends it.
    QTest::addRow("lone CR only, no last end")
        << head + "\r01012100;;0;Cavalos;13.45;15.40;1\r\r0102;;0;Bois;4,2;6;0" << QList<int>()
        << QList<QStringList>{cavalos, bois};
    // Blank lines may stand anywhere, even before the header, and a line of only a space and a tab
    // counts as blank.
    QTest::addRow("blank lines") << "\n" + head + "\n\n01012100;;0;Cavalos;13.45;15.40;1\n \t\n" +
                                        "0102;;0;Bois;4,2;6;0\n\n"
                                 << QList<int>() << QList<QStringList>{cavalos, bois};
    QTest::addRow("decimal comma and blanks") << head + "\n0102;;0;Bois; 4,2 ;6;0\n"
                                              << QList<int>() << QList<QStringList>{bois};
    // "1.234,5" has both a dot and a comma, so it is not taken for a number and is passed on
    // unchanged.
    QTest::addRow("rate that is no number stays text")
        << head + "\n0102;;0;Bois;isento;1.234,5;0\n"
        << QList<int>() << QList<QStringList>{{"0102", "isento", "1.234,5"}};
    // The explicit length is needed, as the NUL would otherwise end the literal. A NUL refuses the
    // line even in the description, a field that readRecord() does not return.
    QTest::addRow("nul in a line")
        << head + "\n01012100;;0;Cavalos;13.45;15.40;1\n" + QByteArray("0102;;0;Bo\0is;4;6;0\n", 20)
        << QList<int>{3} << none;
    QTest::addRow("nul in a rate")
        << head + "\n" + QByteArray("0102;;0;Bois;4\0,2;6;0\n", 22) << QList<int>{2} << none;
    // Numbered where they stand in the file, blank lines counted.
    QTest::addRow("empty code") << head + "\n\n;;0;Nada;1;2;3\n ;;0;Nada;1;2;3\n;;;;;;\n"
                                << QList<int>{3, 4, 5} << none;
}

// What each line says is what is read; a line that cannot say it refuses the file.
void IbptaxFileTest::readsLinesAsTheFileSays()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, errorLines);
    QFETCH(QList<QStringList>, records);
    writeFile("ibptax.csv", content);
    IbptaxFile file(urlOf("ibptax.csv"));
    QCOMPARE(file.errorLines(), errorLines);
    QCOMPARE(file.ok(), errorLines.isEmpty());
    // A refused file has no records to compare, so the test stops after the error text.
    if (!errorLines.isEmpty()) {
        QCOMPARE(file.errorText(), QStringLiteral("Erro no arquivo"));
        return;
    }
    // lineCount() leaves blank lines out, while errorLines() numbers lines with the blank ones
    // counted; the two can't be compared directly.
    QCOMPARE(file.lineCount(), records.size() + 1);
    QCOMPARE(file.readRecord().value(0), QStringLiteral("codigo"));
    QList<QStringList> read;
    while (!file.atEnd())
        read << file.readRecord();
    QCOMPARE(read, records);
}

// The literals are split after the hex escapes because the next letter, d, is itself a hex digit
// and would be taken into the escape.
void IbptaxFileTest::readsEveryEncodingAndLineEnd_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("header");
    QTest::addRow("utf-8") << QByteArray("c\xc3\xb3"
                                         "digo;a;b;c;nac;imp;e\n01012100;;0;x;13.45;15.40;1\n")
                           << "código";
    // Byte 0x96 is an en dash in windows-1252 but a control character in Latin-1, and alone it is
    // not valid UTF-8, so this row tells the three apart.
    QTest::addRow("windows-1252") << QByteArray("c\x96"
                                                "d;a;b;c;nac;imp;e\n01012100;;0;x;13.45;15.40;1\n")
                                  << QString::fromUtf8("c\u2013d");
    QTest::addRow("lone CR") << QByteArray("codigo;a;b;c;nac;imp;e\r01012100;;0;x;13.45;15.40;1\r")
                             << "codigo";
    QTest::addRow("latin-1, CR LF")
        << QByteArray("c\xf3"
                      "digo;a;b;c;nac;imp;e\r\n01012100;;0;x;13.45;15.40;1\r\n")
        << "código";
}

// The header text shows whether the encoding was recognised; the rate line is plain ASCII and must
// read the same in every case.
void IbptaxFileTest::readsEveryEncodingAndLineEnd()
{
    QFETCH(QByteArray, content);
    writeFile("ibptax.csv", content);
    IbptaxFile file(urlOf("ibptax.csv"));
    QVERIFY(file.ok());
    QCOMPARE(file.lineCount(), 2);
    QTEST(file.readRecord().value(0), "header");
    QCOMPARE(file.readRecord(), (QStringList{"01012100", "13.45", "15.40"}));
    QVERIFY(file.atEnd());
}

// UTF-16 passed the check and then gave junk rows.
void IbptaxFileTest::refusesWideEncodings()
{
    // In UTF-16LE each ASCII character is its own byte followed by a NUL byte, so counting
    // semicolon bytes alone would still find enough of them.
    writeFile("ibptax.csv", QTextCodec::codecForName("UTF-16LE")
                                ->fromUnicode(QString::fromUtf8("\ufeff") + kHeader +
                                              "01012100;;0;Cavalos;13.45;15.40;18.00;;\n"));
    IbptaxFile file(urlOf("ibptax.csv"));
    QVERIFY(!file.ok());
    QCOMPARE(file.errorText(), QStringLiteral("Formato de arquivo desconhecido"));
}

// Opening a file that does not exist creates it, so the result is the error for an empty file, not
// one for a failed opening.
void IbptaxFileTest::missingFileIsCreatedEmpty()
{
    IbptaxFile file(urlOf("nao-existe.csv"));
    QVERIFY(!file.ok());
    QCOMPARE(file.errorText(), QStringLiteral("Arquivo vazio"));
    QVERIFY(QFile::exists("nao-existe.csv"));
}

// A directory exists but can't be opened as a file. The test asks only for some error text other
// than the one for an empty file, since the two cases must stay distinguishable.
void IbptaxFileTest::openFailure()
{
    QVERIFY(QDir().mkdir("pasta"));
    IbptaxFile file(urlOf("pasta"));
    QVERIFY(!file.ok());
    QCOMPARE(file.lineCount(), 0);
    QVERIFY(!file.errorText().isEmpty());
    QVERIFY(file.errorText() != QStringLiteral("Arquivo vazio"));
}

ZUV_TEST_MAIN(IbptaxFileTest)
#include "IbptaxFileTest.moc"
