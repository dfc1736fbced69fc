/*
 * Checks how ProductFile recognises, validates, reads and writes line-based product lists, using
 * real files in the current directory. A typical slot writes raw bytes, opens a ProductFile on
 * them and compares its findings with the data row. Opened with true, the object has detected the
 * format and validated the lines before the first record is read; opened with false, it writes in
 * the format it is given. The reading call has to suit the format: readFixedRecord() for 1 and 4,
 * readCsvRecord() for the others. Validation does not block reading, so some slots read records
 * from lines that validation refuses.
 */
#include "ProductFile.h"
#include "CatalogFixture.h"
#include "Database.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextCodec>

using catalogtest::readFile;
using catalogtest::urlOf;
using catalogtest::writeFile;

namespace {

// A PLU Base line with its fields at their character offsets, padded to the given length.
QByteArray pluLine(const QByteArray& code, const QByteArray& description, const QByteArray& price,
                   const QByteArray& ncm, const QByteArray& origin, int length = 270)
{
    // The line is built as characters, not bytes, so an accented letter takes one position even
    // though toUtf8() later makes it two bytes. The field offsets would shift otherwise.
    QString line(length, QLatin1Char(' '));
    // These seven characters fill the line up to the code at 7; a code of 13 digits then ends
    // exactly where the description starts, at 20.
    line.replace(0, 7, QStringLiteral("0000001"));
    const auto put = [&line](int at, const QByteArray& utf8) {
        const QString text = QString::fromUtf8(utf8);
        line.replace(at, text.size(), text);
    };
    put(7, code);
    put(20, description);
    put(60, price);
    put(217, ncm);
    put(225, origin);
    // A field written across the end would lengthen the line, so it is cut back. With a length of
    // 200 the line stops before offset 217 and has no place for ncm or origin.
    return line.left(length).toUtf8();
}

// A literal that holds NUL bytes, all of it.
template <int N> QByteArray withNul(const char (&text)[N])
{
    // N counts the zero that ends the literal, hence N - 1. Building from a plain pointer would
    // stop at the first NUL inside the text.
    return QByteArray(text, N - 1);
}

// The fixed layout is 13 digits of code, 20 characters of description and 12 digits of price in
// cents, 45 in all. This line reads back as code 1234 and price 12.50.
const QByteArray kLegado1234 = "0000000001234Arroz tipo 1        000000001250";

} // namespace

class ProductFileTest : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryEncodingAndLineEnd_data();
    void readsEveryEncodingAndLineEnd();
    void refusesWideEncodings_data();
    void refusesWideEncodings();
    // Qt Test calls init() before each data row, so a product file or working copy left by one row
    // cannot affect the next.
    void init() { zuvtest::freshCurrentDir(); }
    void readsLinesAsTheFileSays_data();
    void readsLinesAsTheFileSays();
    void detectsAndValidates_data();
    void detectsAndValidates();
    void readsCsvRecords_data();
    void readsCsvRecords();
    void readsFixedRecords_data();
    void readsFixedRecords();
    void pluHeaderReadsAsEmptyRecord();
    void writesCsvAndLegacyLines_data();
    void writesCsvAndLegacyLines();
    void refusesToWriteWithoutFormat();
    void legacyRoundTripKeepsCodeAndPrice();
    void workingCopyLivesWithTheObject();
    void missingFileWithWorkingCopyIsAnError();
    void openFailureGivesFileErrorText();
    void fileErrorTexts_data();
    void fileErrorTexts();
    void formatNames();
};

void ProductFileTest::refusesWideEncodings_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addRow("utf-16 le") << "UTF-16LE";
    QTest::addRow("utf-16 be") << "UTF-16BE";
    QTest::addRow("utf-32 le") << "UTF-32LE";
    QTest::addRow("utf-32 be") << "UTF-32BE";
}

void ProductFileTest::refusesWideEncodings()
{
    QFETCH(QString, codec);
    QTextCodec* wide = QTextCodec::codecForName(codec.toLatin1());
    // Qt returns null for a codec it does not have, and the pointer is used right below.
    QVERIFY(wide);
    writeFile("produtos.txt",
              wide->fromUnicode(QString::fromUtf8("\ufeff1;Arroz;1,00\n2;Sal;2,00\n")));
    // The text itself is a proper three-column list, so only its encoding can cause the refusal.
    ProductFile file(urlOf("produtos.txt"), true);
    QVERIFY(!file.ok());
    QCOMPARE(file.errorText(), QStringLiteral("Formato de arquivo desconhecido"));
    // The whole file is refused and no line is blamed. An error count of zero therefore does not
    // mean success; ok() has to be asked.
    QCOMPARE(file.errorCount(), 0);
}

void ProductFileTest::readsEveryEncodingAndLineEnd_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("format");
    // CSV records have seven fields whatever the file supplied, and fixed records have six, so the
    // format also decides which index holds which value.
    QTest::addColumn<QList<QStringList>>("records");

    const QString feijao = QString::fromUtf8("Feij\u00e3o");
    QTest::addRow("utf-8") << QByteArray("1;Feij\xc3\xa3o;8,99;0;0;0;0\n") << 0
                           << QList<QStringList>{{"1", feijao, "8,99", "0", "0", "0", "0"}};
    QTest::addRow("utf-8 with byte-order mark")
        << QByteArray("\xef\xbb\xbf"
                      "1;Feij\xc3\xa3o;8,99;0;0;0;0\n")
        << 0 << QList<QStringList>{{"1", feijao, "8,99", "0", "0", "0", "0"}};
    // In UTF-8 the byte e3 must be followed by two continuation bytes. Here an "o" follows, so the
    // line is not valid UTF-8 and is read as Windows-1252.
    QTest::addRow("latin-1") << QByteArray("1;Feij\xe3o;8,99;0;0;0;0\n") << 0
                             << QList<QStringList>{{"1", feijao, "8,99", "0", "0", "0", "0"}};
    // Bytes 80 and 96 are control codes in Latin-1 but the euro sign and a dash in Windows-1252,
    // so this row tells the two fallbacks apart.
    QTest::addRow("windows-1252 euro and dash")
        << QByteArray("2;Caf\xe9 \x96 \x80 5;5,00\n") << 2
        << QList<QStringList>{
               {"2", QString::fromUtf8("Caf\u00e9 \u2013 \u20ac 5"), "5,00", "0", "0", "0", "0"}};
    // The encoding is chosen line by line; one choice for the whole file would spoil one of these
    // two names.
    QTest::addRow("one line of each")
        << QByteArray("1;Feij\xc3\xa3o;8,99\n2;Feij\xe3o;8,99\n") << 2
        << QList<QStringList>{{"1", feijao, "8,99", "0", "0", "0", "0"},
                              {"2", feijao, "8,99", "0", "0", "0", "0"}};
    QTest::addRow("lone CR") << QByteArray("1;A;1,00\r2;B;2,00\r") << 2
                             << QList<QStringList>{{"1", "A", "1,00", "0", "0", "0", "0"},
                                                   {"2", "B", "2,00", "0", "0", "0", "0"}};
    QTest::addRow("CR LF") << QByteArray("1;A;1,00\r\n2;B;2,00\r\n") << 2
                           << QList<QStringList>{{"1", "A", "1,00", "0", "0", "0", "0"},
                                                 {"2", "B", "2,00", "0", "0", "0", "0"}};
    // 45 characters either way: one byte for the a with tilde, or two.
    QTest::addRow("legado latin-1")
        << QByteArray("0000000001234Feij\xe3o preto        000000000899\n") << 1
        << QList<QStringList>{{"1234", feijao + " preto", "8.99", "0", "0", "0"}};
    QTest::addRow("legado utf-8, lone CR")
        << QByteArray("0000000001234Feij\xc3\xa3o preto        000000000899\r"
                      "0000000000007Sal                 000000000399\r")
        << 1
        << QList<QStringList>{{"1234", feijao + " preto", "8.99", "0", "0", "0"},
                              {"7", "Sal", "3.99", "0", "0", "0"}};
}

// Each line is read as UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise, by the
// validation and the readers alike; LF, CR LF and a lone CR end a line.
void ProductFileTest::readsEveryEncodingAndLineEnd()
{
    QFETCH(QByteArray, content);
    QFETCH(int, format);
    QFETCH(QList<QStringList>, records);
    writeFile("produtos.txt", content);
    ProductFile file(urlOf("produtos.txt"), true);
    QVERIFY2(file.ok(), qPrintable(file.errorText()));
    QCOMPARE(file.format(), format);
    QCOMPARE(file.lineCount(), records.size());
    QList<QStringList> read;
    // atEnd() has to turn true right after the last record, since one read too many would add an
    // extra entry and fail the comparison.
    while (!file.atEnd())
        read << (format == 1 ? file.readFixedRecord() : file.readCsvRecord());
    QCOMPARE(read, records);
}

void ProductFileTest::readsLinesAsTheFileSays_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("format");
    // Numbers count from 0, so {1} is the second line of a file without a header.
    QTest::addColumn<QList<int>>("errorLines");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QString>("errorText");

    const QStringList a{"1", "A", "1,00", "0", "0", "0", "0"};
    const QStringList b{"2", "B", "2,00", "0", "0", "0", "0"};
    const QList<QStringList> none;
    const QString data = QStringLiteral("Formato de dados inválido");
    // CR CR LF must act as one line end: no CR may stick to the last field and no extra line may
    // be counted.
    QTest::addRow("CR CR LF") << QByteArray("1;A;1,00;0;0;0;0\r\r\n2;B;2,00;0;0;0;0\r\r\n") << 0
                              << QList<int>() << QList<QStringList>{a, b} << QString();
    // The lines of this file end in LF, so the CR inside the name is dropped and its halves join.
    // Ending the line there would leave "jao;8,99", a line with too few columns.
    QTest::addRow("stray CR in a line")
        << QByteArray("1;Fei\rjao;8,99\r\n2;B;2,00\n") << 2 << QList<int>()
        << QList<QStringList>{{"1", "Feijao", "8,99", "0", "0", "0", "0"}, b} << QString();
    QTest::addRow("lone CR only, a blank line, no last end")
        << QByteArray("1;A;1,00\r\r2;B;2,00") << 2 << QList<int>() << QList<QStringList>{a, b}
        << QString();
    QTest::addRow("last line without an end")
        << QByteArray("1;A;1,00\n2;B;2,00") << 2 << QList<int>() << QList<QStringList>{a, b}
        << QString();
    QTest::addRow("ends in an empty line") << QByteArray("1;A;1,00\n2;B;2,00\n\n") << 2
                                           << QList<int>() << QList<QStringList>{a, b} << QString();
    QTest::addRow("blank lines between products")
        << QByteArray("\n1;A;1,00\n   \n\t\r\n2;B;2,00\n") << 2 << QList<int>()
        << QList<QStringList>{a, b} << QString();
    // The number names the line where it stands in the file.
    QTest::addRow("error after a blank line")
        << QByteArray("1;A;1,00\n\n2;B\n") << 2 << QList<int>{2} << none
        << QStringLiteral("Número de colunas inválido");
    // The readers stop at a NUL byte, which would cut the product to "Fei" and lose its price, so
    // validation refuses the line.
    QTest::addRow("nul in the description")
        << withNul("1;Arroz;1,00\n2;Fei\0jao;8,99\n") << 2 << QList<int>{1} << none << data;
    QTest::addRow("nul in the code")
        << withNul("1\0;Arroz;1,00;0;0;0;0\n") << 0 << QList<int>{0} << none << data;
    // The length is still 45 and both number fields hold digits, so the NUL alone causes the
    // refusal.
    QTest::addRow("nul in a legado line")
        << withNul("0000000000001Arroz tipo 1        000000000100\n"
                   "0000007891111Legado\0Prod 1       000000123456\n")
        << 1 << QList<int>{1} << none << data;
    // Six separators make seven empty columns. The column count is right, so the message is about
    // the data: there is no code.
    QTest::addRow("separators only")
        << QByteArray("1;A;1,00;0;0;0;0\n;;;;;;\n") << 0 << QList<int>{1} << none << data;
    QTest::addRow("empty code") << QByteArray(";Sem codigo;1,00\n  ;Branco;2,00\n") << 2
                                << QList<int>{0, 1} << none << data;
    // Leading zeros are dropped from a code when it is read, so nothing remains of this one and it
    // counts as missing.
    QTest::addRow("legado code of zeros")
        << QByteArray("0000000000000Arroz tipo 1        000000001250\n") << 1 << QList<int>{0}
        << none << data;
    // The header line is left out of the numbering, so the first product line is number 0.
    QTest::addRow("plu code of zeros")
        << "PLUB0007\n" + pluLine("0000000000000", "ARROZ", "0000001250", "10063021", "00") + "\n"
        << 4 << QList<int>{0} << none << data;
    // A separator between quotes does not split the field, and a doubled quote inside stands for
    // one quote: "12""A" in the file reads as 12"A.
    QTest::addRow("separator and quotes inside quoted fields")
        << QByteArray("\"12\"\"A\";\"Arroz; tipo 1\";12,50;0;0;0;0\n") << 0 << QList<int>()
        << QList<QStringList>{{"12\"A", "Arroz; tipo 1", "12,50", "0", "0", "0", "0"}} << QString();
    // An opening quote without its partner must not swallow the separators after it, or the line
    // would lose columns.
    QTest::addRow("quote that closes no field is text")
        << QByteArray("1;\"Arroz;1,00\n2;Copo \"azul\";2,00\n") << 2 << QList<int>()
        << QList<QStringList>{{"1", "\"Arroz", "1,00", "0", "0", "0", "0"},
                              {"2", "Copo \"azul\"", "2,00", "0", "0", "0", "0"}}
        << QString();
    // By counts alone this line fits both layouts: 45 characters and seven columns. Digits in the
    // code and price positions go with Legado; the "45 characters, six ;" row in
    // detectsAndValidates_data() has the same counts without them and must stay CSV.
    QTest::addRow("legado description with six ;")
        << QByteArray("0000000001234Arroz;a;b;c;d;e;f   000000001250\n") << 1 << QList<int>()
        << QList<QStringList>{{"1234", "Arroz;a;b;c;d;e;f", "12.50", "0", "0", "0"}} << QString();
}

// What each line says is what is read; a line that cannot say it is refused with its number.
void ProductFileTest::readsLinesAsTheFileSays()
{
    QFETCH(QByteArray, content);
    QFETCH(int, format);
    QFETCH(QList<int>, errorLines);
    QFETCH(QList<QStringList>, records);
    writeFile("produtos.txt", content);
    ProductFile file(urlOf("produtos.txt"), true);
    QCOMPARE(file.format(), format);
    QCOMPARE(file.errorLines(), errorLines);
    QCOMPARE(file.ok(), errorLines.isEmpty());
    QTEST(file.errorText(), "errorText");
    // Refused rows list no records. What the readers make of such lines is covered by
    // readsCsvRecords() and readsFixedRecords().
    if (!errorLines.isEmpty())
        return;
    // Blank lines and the PLU header are not counted here, although blank lines do count in
    // errorLines(). A line number can therefore exceed the number of products.
    QCOMPARE(file.lineCount(), records.size());
    QList<QStringList> read;
    while (!file.atEnd()) {
        const QStringList record =
            format == 1 || format == 4 ? file.readFixedRecord() : file.readCsvRecord();
        // A read may give an empty record for a line that carries no product, such as the PLU
        // header, so those are left out of the comparison.
        if (!record.isEmpty())
            read << record;
    }
    QCOMPARE(read, records);
}

void ProductFileTest::detectsAndValidates_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QList<int>>("errorLines");
    QTest::addColumn<QString>("errorText");

    const QString columns = QStringLiteral("Número de colunas inválido");
    const QString data = QStringLiteral("Formato de dados inválido");
    const QString unknown = QStringLiteral("Formato de arquivo desconhecido");
    const QByteArray csv = "1;Arroz;12,50;10,00;0;1006;0\n";

    // An empty file is accepted although its format stays -1, so a caller that needs a format has
    // to check format() as well as ok().
    QTest::addRow("empty file") << QByteArray() << true << -1 << 0 << QList<int>() << QString();
    QTest::addRow("csv") << csv + "2;Feijao;8,00;0;0;0;1\n"
                         << true << 0 << 2 << QList<int>() << QString();
    QTest::addRow("crlf line ends") << QByteArray("1;A;1;0;0;0;0\r\n2;B;2;0;0;0;0\r\n") << true << 0
                                    << 2 << QList<int>() << QString();
    // The last separator opens an eighth, empty column, and that is enough to refuse the line.
    QTest::addRow("csv with trailing ;") << csv + "2;Feijao;8,00;0;0;0;1;\n"
                                         << false << 0 << 2 << QList<int>{1} << columns;
    // Refused lines still count as lines: four in the file, with the second and fourth reported.
    QTest::addRow("csv errors on lines 1 and 3") << csv + "x;y\n" + csv + "a;b;c\n"
                                                 << false << 0 << 4 << QList<int>{1, 3} << columns;
    // Splitting at the separators would give three columns, as in Generico, but the fixed layout
    // is what must be recognised.
    QTest::addRow("45 characters, two ;")
        << QByteArray("0000000001234Arroz;tipo;1        000000001250\n") << true << 1 << 1
        << QList<int>() << QString();
    QTest::addRow("45 characters, six ;") << "1;" + QByteArray(30, 'a') + ";1250;0;0;0;0\n"
                                          << true << 0 << 1 << QList<int>() << QString();
    QTest::addRow("legado") << kLegado1234 + "\n" + kLegado1234 + "\n"
                            << true << 1 << 2 << QList<int>() << QString();
    QTest::addRow("legado letter in code")
        << kLegado1234 + "\n" + "00000000A1234Arroz tipo 1        000000001250\n"
        << false << 1 << 2 << QList<int>{1} << data;
    QTest::addRow("legado letter in price")
        << QByteArray("0000000001234Arroz tipo 1        0000000012X0\n") << false << 1 << 1
        << QList<int>{0} << data;
    QTest::addRow("legado first message wins")
        << kLegado1234 + "\n" + "short\n" + "00000000A1234Arroz tipo 1        000000001250\n"
        << false << 1 << 3 << QList<int>{1, 2} << columns;
    QTest::addRow("generico") << QByteArray("1;Arroz;12,50\n2;Feijao;8\n") << true << 2 << 2
                              << QList<int>() << QString();
    QTest::addRow("generico wrong columns")
        << QByteArray("1;Arroz;12,50\n2;Feijao\n") << false << 2 << 2 << QList<int>{1} << columns;
    QTest::addRow("csv sem peso") << QByteArray("1;Arroz;12,50;10,00;1006;0\n") << true << 3 << 1
                                  << QList<int>() << QString();
    // A header alone is a valid file with no products, so ok() can be true while lineCount() is 0.
    QTest::addRow("lone plu header")
        << QByteArray("PLUB0007 cabecalho\n") << true << 4 << 0 << QList<int>() << QString();
    QTest::addRow("plu valid") << QByteArray("PLUB0007\n") +
                                      pluLine("0000000001234", "ARROZ", "0000001250", "10063021",
                                              "00") +
                                      "\n"
                               << true << 4 << 1 << QList<int>() << QString();
    // The line is recorded once for its length and once for the letter, so errorCount() counts
    // faults, not distinct lines. The next row has only the first fault and is recorded once.
    QTest::addRow("short plu line with letter in code recorded twice")
        << QByteArray("PLUB0007\n") + pluLine("00000000A1234", "ARROZ", "0000001250", "", "", 200) +
               "\n"
        << false << 4 << 1 << QList<int>{0, 0} << data;
    QTest::addRow("short plu line with digits recorded once")
        << QByteArray("PLUB0007\n") + pluLine("0000000001234", "ARROZ", "0000001250", "", "", 200) +
               "\n"
        << false << 4 << 1 << QList<int>{0} << data;
    // The first line that is not empty settles the format. The valid line after it cannot rescue
    // the file, and no lines are counted.
    QTest::addRow("first line fits no format")
        << QByteArray("abc;def\n") + csv << false << -1 << 0 << QList<int>() << unknown;
    QTest::addRow("empty first line is skipped")
        << QByteArray("\n") + csv << true << 0 << 1 << QList<int>() << QString();
    // The explicit size keeps the bytes after the NUL: 21 characters, the NUL, then "lixo" and the
    // line end make 27.
    QTest::addRow("nul byte inside a line") << QByteArray("1;Arroz;12,50;0;0;0;0\0lixo\n", 27)
                                            << false << 0 << 1 << QList<int>{0} << data;
}

void ProductFileTest::detectsAndValidates()
{
    QFETCH(QByteArray, content);
    writeFile("produtos.txt", content);
    ProductFile file(urlOf("produtos.txt"), true);
    QTEST(file.ok(), "ok");
    QTEST(file.format(), "format");
    QTEST(file.lineCount(), "lineCount");
    QTEST(file.errorLines(), "errorLines");
    // A line recorded twice counts twice on both sides of this comparison.
    QCOMPARE(file.errorCount(), file.errorLines().size());
    QTEST(file.errorText(), "errorText");
}

void ProductFileTest::readsCsvRecords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("record");

    QTest::addRow("csv") << QByteArray("1;Arroz;12,50;10,00;150;1006;0\n")
                         << QStringList{"1", "Arroz", "12,50", "10,00", "150", "1006", "0"};
    // Columns that are present but empty stay empty; the filler "0" is only for columns the format
    // lacks.
    QTest::addRow("csv keeps empty fields")
        << QByteArray("1;Arroz;12,50;;;;\n") << QStringList{"1", "Arroz", "12,50", "", "", "", ""};
    QTest::addRow("blanks around the line")
        << QByteArray("  1;Arroz;12,50;0;0;0;0  \r\n")
        << QStringList{"1", "Arroz", "12,50", "0", "0", "0", "0"};
    QTest::addRow("generico gains four zeros")
        << QByteArray("1;Arroz;12,50\n") << QStringList{"1", "Arroz", "12,50", "0", "0", "0", "0"};
    // The missing weight goes in as the fifth field. Adding it at the end would put 1006 in the
    // weight's place and shift the last field too.
    QTest::addRow("csv sem peso gains the weight")
        << QByteArray("1;Arroz;12,50;10,00;1006;1\n")
        << QStringList{"1", "Arroz", "12,50", "10,00", "0", "1006", "1"};
    QTest::addRow("utf-8 description")
        << QByteArray("1;Feij\xc3\xa3o;8,00;0;0;0;0\n")
        << QStringList{"1", QString::fromUtf8("Feijão"), "8,00", "0", "0", "0", "0"};
    // Validation refuses this same content, yet the reader still returns the part before the NUL.
    // Code that reads without asking ok() first would get it as a normal record.
    QTest::addRow("read up to the nul byte")
        << QByteArray("1;Arroz;12,50;0;0;0;0\0lixo\n", 27)
        << QStringList{"1", "Arroz", "12,50", "0", "0", "0", "0"};
    const QByteArray longText(5000, 'x');
    QTest::addRow("line longer than a read chunk")
        << "1;" + longText + ";12,50;0;0;0;0\n2;B;1;0;0;0;0\n"
        << QStringList{"1", QString::fromLatin1(longText), "12,50", "0", "0", "0", "0"};
    // 4094 characters and the line end: exactly one full chunk.
    const QByteArray edgeText(4094 - 14, 'y');
    QTest::addRow("line filling a read chunk")
        << "1;" + edgeText + ";12,50;0;0;0;0\n2;B;1;0;0;0;0\n"
        << QStringList{"1", QString::fromLatin1(edgeText), "12,50", "0", "0", "0", "0"};
    // The cut falls inside the second column, so only two fields come back and nothing is filled
    // in. Reading by fixed index needs a size check or value().
    QTest::addRow("nul byte early gives a short record")
        << QByteArray("1;Arr\0oz;12,50;0;0;0;0\n", 23) << QStringList{"1", "Arr"};
}

void ProductFileTest::readsCsvRecords()
{
    QFETCH(QByteArray, content);
    writeFile("produtos.txt", content);
    ProductFile file(urlOf("produtos.txt"), true);
    QFETCH(QStringList, record);
    QCOMPARE(file.readCsvRecord(), record);
    // Where a second product follows, the next read must start at its beginning; a long line only
    // partly consumed would give leftovers instead of "B".
    if (!file.atEnd()) {
        QCOMPARE(file.readCsvRecord().value(1), QStringLiteral("B"));
    }
}

void ProductFileTest::readsFixedRecords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("record");

    QTest::addRow("legado") << kLegado1234 + "\n"
                            << QStringList{"1234", "Arroz tipo 1", "12.50", "0", "0", "0"};
    // The reader returns an empty code instead of stopping; refusing such a line is left to
    // validation.
    QTest::addRow("legado code of zeros")
        << QByteArray("0000000000000Arroz tipo 1        000000001250\n")
        << QStringList{"", "Arroz tipo 1", "12.50", "0", "0", "0"};
    // A price that is not a number reads as 0.00 and gives no sign of failure in the record
    // itself.
    QTest::addRow("legado price not a number")
        << QByteArray("0000000000077Sal                 00000000abcd\n")
        << QStringList{"77", "Sal", "0.00", "0", "0", "0"};
    // The price digits are cents, so 0000001999 becomes 19.99. The origin is read as a number,
    // turning 01 into 1, while the ncm stays text and keeps a leading zero, as 07133319 does
    // below.
    QTest::addRow("plu") << "PLUB0007\n" + pluLine("0000000001234", "ARROZ TIPO 1", "0000001999",
                                                   "10063021", "01")
                         << QStringList{"1234", "ARROZ TIPO 1", "19.99", "0", "10063021", "1"};
    // The accented letter is removed, not replaced by a plain one, so FEIJÃO becomes FEIJO. Legado
    // descriptions keep their accents.
    QTest::addRow("plu drops non-ascii from the description")
        << "PLUB0007\n" + pluLine("0000000000042", "FEIJ\xc3\x83O", "0000000800", "07133319", "00")
        << QStringList{"42", "FEIJO", "8.00", "0", "07133319", "0"};
    QTest::addRow("plu origin not a number")
        << "PLUB0007\n" + pluLine("0000000000042", "SAL", "0000000800", "25010020", "xx")
        << QStringList{"42", "SAL", "8.00", "0", "25010020", "0"};
}

void ProductFileTest::readsFixedRecords()
{
    QFETCH(QByteArray, content);
    writeFile("produtos.txt", content);
    ProductFile file(urlOf("produtos.txt"), true);
    QFETCH(QStringList, record);
    if (file.format() == ProductFile::PluBase) {
        // The header has to be consumed by a read of its own before the first product can be
        // compared.
        QVERIFY(file.readFixedRecord().isEmpty()); // the header
    }
    QCOMPARE(file.readFixedRecord(), record);
}

void ProductFileTest::pluHeaderReadsAsEmptyRecord()
{
    writeFile("plu.txt", "PLUB0007 cabecalho\n" +
                             pluLine("0000000001234", "ARROZ", "0000001250", "10063021", "00") +
                             "\n");
    ProductFile file(urlOf("plu.txt"), true);
    QCOMPARE(file.format(), int(ProductFile::PluBase));
    // One product is counted, yet two reads are needed to reach the end. A loop that runs
    // lineCount() times would miss the last product, so loop until atEnd().
    QCOMPARE(file.lineCount(), 1);
    QVERIFY(file.readFixedRecord().isEmpty());
    QCOMPARE(file.readFixedRecord().value(0), QStringLiteral("1234"));
    QVERIFY(file.atEnd());
}

void ProductFileTest::writesCsvAndLegacyLines_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("line");

    // Prices are handed over as cents without a separator, and the CSV formats write them
    // unchanged: 1250, not 12,50.
    const QStringList arroz{"1234", "Arroz tipo 1", "1250", "1000", "150", "1006", "0"};
    QTest::addRow("csv") << 0 << arroz << QByteArray("1234;Arroz tipo 1;1250;1000;150;1006;0\n");
    // Generico is read from three columns but written with seven, so such a file is recognised as
    // CSV when it is opened again.
    QTest::addRow("generico writes seven fields")
        << 2 << arroz << QByteArray("1234;Arroz tipo 1;1250;1000;150;1006;0\n");
    QTest::addRow("legado") << 1 << arroz << kLegado1234 + "\n";
    // There is no PLU output: format 4 writes Legado lines without a header, and they read back as
    // format 1.
    QTest::addRow("plu writes legado") << 4 << arroz << kLegado1234 + "\n";
    // Blanks at the ends are trimmed and inner runs become one before the description is padded to
    // 20. The code and price are filled with zeros on the left.
    QTest::addRow("legado collapses blanks")
        << 1 << QStringList{"7", "  Sal   grosso ", "399", "0", "0", "0", "0"}
        << QByteArray("0000000000007Sal grosso          000000000399\n");
    // Each field keeps its leftmost characters: 13 of the code, 20 of the description, 12 of the
    // price. A 13-digit price loses its last digit and so becomes another amount; callers must
    // keep prices within 12 digits.
    QTest::addRow("legado cuts long fields")
        << 1 << QStringList{"12345678901234567",
                            "Descricao longa demais para caber",
                            "1234567890123",
                            "0",
                            "0",
                            "0",
                            "0"}
        << QByteArray("1234567890123Descricao longa dema123456789012\n");
    // Dots and commas are removed and the remaining digits are taken as cents, so 1.234,56 is
    // stored as 123456.
    QTest::addRow("legado strips price separators")
        << 1 << QStringList{"5", "Oleo", "1.234,56", "0", "0", "0", "0"}
        << QByteArray("0000000000005Oleo                000000123456\n");
}

void ProductFileTest::writesCsvAndLegacyLines()
{
    QFETCH(int, format);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, line);
    {
        ProductFile file(urlOf("saida.txt"), false, format);
        QVERIFY(file.ok());
        QVERIFY(file.writeRecord(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                                 fields[6]));
    }
    // The block above has ended the writer's life by now, so anything it still held in a buffer is
    // in the file.
    QCOMPARE(readFile("saida.txt"), line);
}

void ProductFileTest::refusesToWriteWithoutFormat()
{
    ProductFile file(urlOf("saida.txt"), false, -1);
    QVERIFY(!file.writeRecord("1", "A", "100", "0", "0", "0", "0"));
    QCOMPARE(file.errorText(), QStringLiteral("Formato nao especificado;"));
    // The object is still alive here, so it is closed by hand before the file is read. The refused
    // record must have left no bytes behind.
    file.close();
    QCOMPARE(readFile("saida.txt"), QByteArray());
}

void ProductFileTest::legacyRoundTripKeepsCodeAndPrice()
{
    {
        ProductFile out(urlOf("legado.txt"), false, ProductFile::Legado);
        QVERIFY(out.writeRecord("1234", "Arroz tipo 1", "1250", "0", "0", "0", "0"));
        // Writing accepts a code made only of zeros; the refusal comes when the file is opened for
        // reading.
        QVERIFY(out.writeRecord("0000000", "Zeros", "5", "0", "0", "0", "0"));
    }
    ProductFile in(urlOf("legado.txt"), true);
    // A code of zeros only reads back as no code: that line is refused.
    QCOMPARE(in.errorLines(), QList<int>{1});
    QCOMPARE(in.format(), int(ProductFile::Legado));
    const QStringList first = in.readFixedRecord();
    QCOMPARE(first.value(0), QStringLiteral("1234"));
    QCOMPARE(first.value(2), QStringLiteral("12.50"));
    // Completes the circle: 1250 is written as cents, read as "12.50", and priceToCents() restores
    // 1250.
    QCOMPARE(Database::priceToCents(first.value(2)), QStringLiteral("1250"));
    // The second line was refused by validation but can still be read, with an empty code and its
    // five cents as 0.05.
    const QStringList second = in.readFixedRecord();
    QCOMPARE(second.value(0), QString());
    QCOMPARE(second.value(2), QStringLiteral("0.05"));
}

void ProductFileTest::workingCopyLivesWithTheObject()
{
    const QByteArray content = "1;Arroz;12,50;0;0;0;0\n";
    writeFile("origem.csv", content);
    {
        ProductFile file(urlOf("origem.csv"), true);
        // Reading goes through a copy named "temp" in the current directory, which exists as long
        // as the object does.
        QVERIFY(QFile::exists("temp"));
        QCOMPARE(file.readCsvRecord().value(1), QStringLiteral("Arroz"));
    }
    QVERIFY(!QFile::exists("temp"));
    // The source must come through unchanged, byte for byte.
    QCOMPARE(readFile("origem.csv"), content);

    // A stale copy from an earlier run is replaced, not read.
    writeFile("temp", "lixo;antigo\n");
    ProductFile again(urlOf("origem.csv"), true);
    // The stale text has two columns and fits no format, so reading it by mistake would give -1
    // here.
    QCOMPARE(again.format(), int(ProductFile::Csv));
    QVERIFY(again.ok());
}

void ProductFileTest::missingFileWithWorkingCopyIsAnError()
{
    ProductFile file(urlOf("nao-existe.csv"), true);
    QVERIFY(!file.ok());
    // The same text fileErrorText() gives for code 14. The failed copy must also leave no "temp"
    // behind.
    QCOMPARE(file.errorText(), QStringLiteral("The file could not be copied"));
    QCOMPARE(file.format(), -1);
    QVERIFY(!QFile::exists("temp"));
}

void ProductFileTest::openFailureGivesFileErrorText()
{
    // A directory already holds the target name, so opening it as a file for writing has to fail.
    QVERIFY(QDir().mkdir("pasta"));
    ProductFile file(urlOf("pasta"), false, ProductFile::Csv);
    QVERIFY(!file.ok());
    QVERIFY(!file.errorText().isEmpty());
    // The exact reason can differ between systems, so the test only asks for some text other than
    // the one for code 0.
    QVERIFY(file.errorText() != ProductFile::fileErrorText(0));
}

// The codes are the values of Qt's QFileDevice::FileError, which ends at 14. The rows for 15 and
// -1 check both sides of that range.
void ProductFileTest::fileErrorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addRow("0") << 0 << "No error ocurred";
    QTest::addRow("4") << 4 << "Out of resources (e.g., too many open files, out of memory, etc.)";
    QTest::addRow("5") << 5 << "The file could not be opened";
    QTest::addRow("14") << 14 << "The file could not be copied";
    QTest::addRow("15") << 15 << "Unknown error";
    QTest::addRow("-1") << -1 << "Unknown error";
}

void ProductFileTest::fileErrorTexts()
{
    QFETCH(int, code);
    QTEST(ProductFile::fileErrorText(code), "text");
}

void ProductFileTest::formatNames()
{
    // The list starts with the name for -1, so a format's name stands at its number plus one:
    // format 3 is at index 4.
    const QStringList names{"Desconhecido", "CSV",          "Legado",
                            "Generico",     "CSV SEM PESO", "PLU Base"};
    for (int format = -1; format <= 4; ++format) {
        QCOMPARE(ProductFile::formatName(format), names.at(format + 1));
    }
    // A number outside the known formats gets the same name as -1.
    QCOMPARE(ProductFile::formatName(9), QStringLiteral("Desconhecido"));
}

ZUV_TEST_MAIN(ProductFileTest)
#include "ProductFileTest.moc"
