/*
 * Pins how a Produto behaves as a plain record and through Qt's meta-object. Every test slot
 * builds its own Produto on the stack, so the slots share no state and can run in any order. Reads
 * go straight to the members, while clear() and the property writes go by name, the way a binding
 * would reach them.
 */
#include "Produto.h"
#include "TestMain.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

class ProdutoTest : public QObject
{
    Q_OBJECT

private slots:
    void newRecordIsEmpty();
    void clearKeepsIdFlagAndBarcodePrice();
    void metaObjectWritesEmitNothing_data();
    void metaObjectWritesEmitNothing();
    void scalePriceChangeSignalName();
};

void ProdutoTest::newRecordIsEmpty()
{
    Produto prod;
    // A built-in int or bool has no defined value without an initialiser, so both are checked
    // apart from the strings.
    QCOMPARE(prod.id, 0);
    QCOMPARE(prod.isBalanca, false);
    for (const QString* text :
         {&prod.codigo, &prod.descricao, &prod.varejo, &prod.atacado, &prod.ncm, &prod.origem,
          &prod.pesoqtd, &prod.precoBalanca, &prod.precoCodBarra})
        QVERIFY(text->isEmpty());
}

void ProdutoTest::clearKeepsIdFlagAndBarcodePrice()
{
    Produto prod;
    prod.id = 7;
    prod.codigo = "2012345015007";
    prod.descricao = "Queijo";
    prod.varejo = "12,50";
    prod.atacado = "10,00";
    prod.pesoqtd = "1,50";
    prod.ncm = "4061010";
    prod.origem = "0";
    prod.precoBalanca = "18,75";
    prod.isBalanca = true;
    prod.precoCodBarra = "0";
    // Calling by name fails if clear() is not a slot or invokable. The object lives in this
    // thread, so the call has finished before the checks below.
    QVERIFY(QMetaObject::invokeMethod(&prod, "clear"));
    QCOMPARE(prod.id, 7);
    QCOMPARE(prod.isBalanca, true);
    QCOMPARE(prod.precoCodBarra, QString("0"));
    for (const QString* text : {&prod.codigo, &prod.descricao, &prod.varejo, &prod.atacado,
                                &prod.ncm, &prod.origem, &prod.pesoqtd, &prod.precoBalanca})
        QVERIFY(text->isEmpty());
}

void ProdutoTest::metaObjectWritesEmitNothing_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("index");
    // The order matters: the position is the property's index within Produto. "codigo" is row 1,
    // gets "x1" and is looked up at propertyOffset() + 1.
    const QStringList names = {"id",      "codigo",    "descricao",    "varejo",
                               "atacado", "pesoqtd",   "ncm",          "precoBalanca",
                               "origem",  "isBalanca", "precoCodBarra"};
    for (int i = 0; i < names.size(); ++i) {
        QVariant value = QStringLiteral("x%1").arg(i);
        if (names[i] == "id")
            value = 42;
        if (names[i] == "isBalanca")
            value = true;
        QTest::addRow("%s", qPrintable(names[i])) << names[i] << value << i;
    }
}

void ProdutoTest::metaObjectWritesEmitNothing()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(int, index);
    Produto prod;
    const QMetaObject* meta = prod.metaObject();
    const QMetaProperty metaProperty = meta->property(meta->propertyOffset() + index);
    QCOMPARE(QString(metaProperty.name()), property);
    // The spy is invalid for a property without a notify signal, so each property must declare
    // one.
    QSignalSpy spy(&prod, metaProperty.notifySignal());
    QVERIFY(spy.isValid());
    QVERIFY(prod.setProperty(qPrintable(property), value));
    QCOMPARE(prod.property(qPrintable(property)), value);
    // The write changed the value from its default, yet no signal came: listeners do not learn of
    // setProperty().
    QCOMPARE(spy.count(), 0);
}

void ProdutoTest::scalePriceChangeSignalName()
{
    Produto prod;
    const QMetaObject* meta = prod.metaObject();
    const QMetaProperty scale = meta->property(meta->indexOfProperty("precoBalanca"));
    // String-based connections match this exact text, so renaming the signal breaks them.
    QCOMPARE(QByteArray(scale.notifySignal().name()), QByteArray("precoBalacaChanged"));
    prod.setPrecoBalanca("3,00");
    QCOMPARE(prod.precoBalanca, QString("3,00"));
}

ZUV_TEST_MAIN(ProdutoTest)
#include "ProdutoTest.moc"
