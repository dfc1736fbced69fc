/*
 * Checks the Terminal record from three sides: writing it to JSON, reading it back, and access to
 * its fields through Qt's property system. The JSON tests set public fields directly, call
 * toJson() and feed the object to the constructor that takes JSON, so writer and reader are held
 * to the same keys and date format. The property test goes through the meta-object instead and
 * depends on the order in which the properties are declared. Each test builds its own Terminal, so
 * they share no state.
 */
#include "Terminal.h"
#include "TestMain.h"

#include <QJsonObject>
#include <QLocale>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

class TerminalTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void partlyFilledRecordGivesEmptyTexts();
    void jsonRoundTripKeepsEverythingToTheSecond_data();
    void jsonRoundTripKeepsEverythingToTheSecond();
    void jsonWithoutFlagOrWithWrongTypes();
    void propertyWritesEmitNothing_data();
    void propertyWritesEmitNothing();
};

// Qt Test runs this before the other tests and skips them all if it fails, so a run under the
// wrong locale cannot pass unnoticed. With the variable unset or empty, any locale is accepted.
void TerminalTest::initTestCase()
{
    // A registration of this test for a given locale names it (tests/server/CMakeLists.txt).
    const QString meant = qEnvironmentVariable("ZUV_TEST_LOCALE");
    if (!meant.isEmpty())
        QCOMPARE(QLocale().name(), meant);
}

void TerminalTest::partlyFilledRecordGivesEmptyTexts()
{
    QObject parent;
    auto* terminal = new Terminal(&parent);
    terminal->ip = "192.168.0.50";
    terminal->port = "50123";
    terminal->desconectado = true;
    const QJsonObject json = terminal->toJson();
    // The three fields set above and the seven keys looped over below make ten: an unset field is
    // still written, not left out.
    QCOMPARE(json.size(), 10);
    QCOMPARE(json.value("ip").toString(), QString("192.168.0.50"));
    QCOMPARE(json.value("port").toString(), QString("50123"));
    QCOMPARE(json.value("desconectado").toBool(), true);
    for (const char* key : {"mac", "versao", "versao_firmware", "ultima_consulta",
                            "ultimo_codigo_consultado", "ultima_conexao", "ultima_desconexao"}) {
        // Checked before the text itself, because toString() also gives an empty string for a
        // missing key or a null value.
        QVERIFY2(json.value(key).isString(), key);
        QVERIFY2(json.value(key).toString().isEmpty(), key);
    }
}

void TerminalTest::jsonRoundTripKeepsEverythingToTheSecond_data()
{
    QTest::addColumn<QDateTime>("desconexao");
    QTest::addColumn<QString>("desconexaoText");
    // An invalid QDateTime has to become an empty text and come back as an invalid one.
    QTest::addRow("disconnection never set") << QDateTime() << "";
    QTest::addRow("all dates set")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)) << "2026-12-31T23:59:58";
}

// Also registered to run under the shops' pt_BR locale (tests/server/CMakeLists.txt).
void TerminalTest::jsonRoundTripKeepsEverythingToTheSecond()
{
    QFETCH(QDateTime, desconexao);
    QFETCH(QString, desconexaoText);
    Terminal original;
    original.ip = "10.0.0.9";
    original.port = "6500";
    original.mac = "00:1A:2B:3C:4D:5E";
    original.versao = "ZUV 5000";
    original.versao_firmware = "2.1";
    // The 456 milliseconds are there to be lost: the text must end at 10:20:30, without rounding
    // or a fraction.
    original.ultima_consulta = QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30, 456));
    original.ultimo_codigo_consultado = "7891234567895";
    original.ultima_conexao = QDateTime(QDate(2026, 3, 4), QTime(8, 0, 1));
    original.ultima_desconexao = desconexao;
    original.desconectado = false;
    const QJsonObject json = original.toJson();
    // Local time to the second, in digits: the same text under every locale.
    QCOMPARE(json.value("ultima_conexao").toString(), QString("2026-03-04T08:00:01"));
    QCOMPARE(json.value("ultima_consulta").toString(), QString("2026-03-04T10:20:30"));
    QCOMPARE(json.value("ultima_desconexao").toString(), desconexaoText);
    Terminal copy(json);
    QCOMPARE(copy.parent(), nullptr);
    QCOMPARE(copy.ip, original.ip);
    QCOMPARE(copy.port, original.port);
    QCOMPARE(copy.mac, original.mac);
    QCOMPARE(copy.versao, original.versao);
    QCOMPARE(copy.versao_firmware, original.versao_firmware);
    QCOMPARE(copy.ultimo_codigo_consultado, original.ultimo_codigo_consultado);
    // Compared with a literal, since the original still holds its milliseconds and would not be
    // equal.
    QCOMPARE(copy.ultima_consulta, QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    QCOMPARE(copy.ultima_conexao, original.ultima_conexao);
    // Holds for the row without a date too, as two default-constructed QDateTime values compare
    // equal.
    QCOMPARE(copy.ultima_desconexao, desconexao);
    QCOMPARE(copy.desconectado, false);
}

void TerminalTest::jsonWithoutFlagOrWithWrongTypes()
{
    QJsonObject json;
    // A number where text is expected must give an empty field, not "12".
    json.insert("ip", 12);
    json.insert("ultima_conexao", "not a date");
    // The text "true" is not a JSON boolean and must not set the flag.
    json.insert("desconectado", "true");
    Terminal terminal(json);
    QVERIFY(terminal.ip.isEmpty());
    QVERIFY(!terminal.ultima_conexao.isValid());
    QCOMPARE(terminal.desconectado, false);

    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    Terminal fromEmpty{QJsonObject()};
    QCOMPARE(fromEmpty.desconectado, false);
    QVERIFY(fromEmpty.mac.isEmpty());
}

void TerminalTest::propertyWritesEmitNothing_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("index");
    // Must follow the order of declaration in Terminal, since the place in this list is used as
    // the property index.
    const QList<QByteArray> names = {"ip", "port", "versao", "versaoFirmware", "mac"};
    for (int i = 0; i < names.size(); ++i)
        QTest::addRow("%s", names[i].constData()) << names[i] << i;
}

void TerminalTest::propertyWritesEmitNothing()
{
    QFETCH(QByteArray, property);
    QFETCH(int, index);
    Terminal terminal;
    const QMetaObject* meta = terminal.metaObject();
    // propertyOffset() skips the properties inherited from the base class, such as objectName, so
    // index 0 is the first one Terminal itself declares.
    const QMetaProperty metaProperty = meta->property(meta->propertyOffset() + index);
    QCOMPARE(QByteArray(metaProperty.name()), property);
    QSignalSpy spy(&terminal, metaProperty.notifySignal());
    // setProperty() returns false for a name that is not declared, even though it then stores a
    // dynamic property, so this also proves that the property exists and is writable.
    QVERIFY(terminal.setProperty(property, QStringLiteral("value")));
    QCOMPARE(terminal.property(property).toString(), QString("value"));
    QCOMPARE(spy.count(), 0);
    // The one property in the list whose name differs from its field, so the write is checked at
    // the field as well.
    if (property == "versaoFirmware")
        QCOMPARE(terminal.versao_firmware, QString("value"));
}

ZUV_TEST_MAIN(TerminalTest)
#include "TerminalTest.moc"
