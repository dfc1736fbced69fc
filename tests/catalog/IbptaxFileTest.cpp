#include "IbptaxFile.h"
#include "CatalogFixture.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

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
