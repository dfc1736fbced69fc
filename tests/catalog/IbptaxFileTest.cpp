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

const QByteArray kHeader = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual\n";

} // namespace

class IbptaxFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { zuvtest::freshCurrentDir(); }
    void validates_data();
    void validates();
    void readsFieldsZeroFourFive();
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

    const QByteArray good = "01012100;;0;Cavalos;13.45;15.40;18.00;;\n";
    const QByteArray bad = "01012100;;0;Cavalos;13.45;15.40\n";
    QTest::addRow("header only") << kHeader << true << 1 << QList<int>() << QString();
    QTest::addRow("three lines") << kHeader + good + good << true << 3 << QList<int>() << QString();
    QTest::addRow("empty") << QByteArray() << false << 0 << QList<int>()
                           << QStringLiteral("Arquivo vazio");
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
    QTEST(file.ok(), "ok");
    QTEST(file.lineCount(), "lineCount");
    QTEST(file.errorLines(), "errorLines");
    QTEST(file.errorText(), "errorText");
}

void IbptaxFileTest::readsFieldsZeroFourFive()
{
    writeFile("ibptax.csv",
              kHeader + "01012100;;0;Cavalos; 13.45 ;15.40;18.00;;x\n" + "0102;;0;Bois;4,2;;0;\n");
    IbptaxFile file(urlOf("ibptax.csv"));
    QVERIFY(file.ok());
    QCOMPARE(file.readRecord(), (QStringList{"codigo", "nacionalfederal", "importadosfederal"}));
    // Values pass exactly as they stand, blanks included.
    QCOMPARE(file.readRecord(), (QStringList{"01012100", " 13.45 ", "15.40"}));
    QCOMPARE(file.readRecord(), (QStringList{"0102", "4,2", ""}));
    QVERIFY(file.atEnd());
}

void IbptaxFileTest::readsEveryEncodingAndLineEnd_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("header");
    QTest::addRow("utf-8") << QByteArray("c\xc3\xb3"
                                         "digo;a;b;c;nac;imp;e\n01012100;;0;x;13.45;15.40;1\n")
                           << "código";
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
    writeFile("ibptax.csv", QTextCodec::codecForName("UTF-16LE")
                                ->fromUnicode(QString::fromUtf8("\ufeff") + kHeader +
                                              "01012100;;0;Cavalos;13.45;15.40;18.00;;\n"));
    IbptaxFile file(urlOf("ibptax.csv"));
    QVERIFY(!file.ok());
    QCOMPARE(file.errorText(), QStringLiteral("Formato de arquivo desconhecido"));
}

void IbptaxFileTest::missingFileIsCreatedEmpty()
{
    IbptaxFile file(urlOf("nao-existe.csv"));
    QVERIFY(!file.ok());
    QCOMPARE(file.errorText(), QStringLiteral("Arquivo vazio"));
    QVERIFY(QFile::exists("nao-existe.csv"));
}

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
