/*
 * Feeds TerminaisModel by emitting the controller's own signals and reads the rows back through
 * data(), so no terminal has to connect. One ViewController, and with it one ZuvController, lives
 * through the whole run, while init() and cleanup() give each test a new model, consistency tester
 * and set of records. A report replaces the row with the same MAC; when the MAC is empty or
 * 0:0:0:0:0:0 the IP decides instead, and a report that matches nothing adds a row.
 */
#include "TerminaisModel.h"
#include "Terminal.h"
#include "TestMain.h"
#include "ViewController.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

class TerminaisModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ViewController> hub;
    std::unique_ptr<TerminaisModel> model;
    // Watches the model's signals and fails the running test when they do not fit its contents.
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Owns the records whose bare pointers the signals carry. Each sits in its own allocation, so
    // growth of the vector does not move it.
    std::vector<std::unique_ptr<Terminal>> records;

    Terminal* record(const QString& ip, const QString& port, const QString& mac)
    {
        records.push_back(std::make_unique<Terminal>());
        Terminal* terminal = records.back().get();
        terminal->ip = ip;
        terminal->port = port;
        terminal->mac = mac;
        terminal->desconectado = false;
        return terminal;
    }

    QString rowText(int row) const
    {
        return model->data(model->index(row), Qt::DisplayRole).toString();
    }

    QJsonObject rowJson(int row) const
    {
        return model->data(model->index(row), Qt::UserRole).toJsonObject();
    }

    ZuvController& controller() { return hub->zuvController; }

private slots:
    void initTestCase()
    {
        // QSignalSpy can store the argument of show() only if its enum type is registered.
        qRegisterMetaType<ViewController::Tela>();
        hub = std::make_unique<ViewController>();
    }

    void init()
    {
        model = std::make_unique<TerminaisModel>(&hub->zuvController);
        hub->followTerminalList(model.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // The reverse of the order of dependence: the tester watches the model, and the model's
        // rows are drawn from the records.
        tester.reset();
        model.reset();
        records.clear();
    }

    void cleanupTestCase() { hub.reset(); }

    void rowsShowAddressAndMac()
    {
        Terminal* terminal = record("10.0.0.5", "40123", "AA:BB:CC:DD:EE:01");
        terminal->ultima_conexao = QDateTime(QDate(2024, 2, 6), QTime(12, 9, 30));
        emit controller().terminalConectado(terminal);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(rowText(0), QString("10.0.0.5:40123    MAC: AA:BB:CC:DD:EE:01"));
        QCOMPARE(rowJson(0), terminal->toJson());
        QVERIFY(!model->data(model->index(0), Qt::DecorationRole).isValid());
        QVERIFY(!model->data(model->index(0), Qt::UserRole + 1).isValid());
    }

    void sameMacGivesOneRowFollowingTheRecord()
    {
        Terminal* terminal = record("10.0.0.5", "40123", "AA:BB:CC:DD:EE:01");
        emit controller().terminalConectado(terminal);
        terminal->ip = "10.0.0.9";
        terminal->port = "40200";
        emit controller().terminalConectado(terminal);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(rowText(0), QString("10.0.0.9:40200    MAC: AA:BB:CC:DD:EE:01"));
    }

    void reportsReplaceOrAddRows_data()
    {
        QTest::addColumn<QString>("firstIp");
        QTest::addColumn<QString>("firstMac");
        QTest::addColumn<QString>("secondIp");
        QTest::addColumn<QString>("secondMac");
        QTest::addColumn<int>("rows");
        QTest::addRow("unread MAC matched by IP") << "10.0.0.5"
                                                  << "0:0:0:0:0:0"
                                                  << "10.0.0.5"
                                                  << "0:0:0:0:0:0" << 1;
        QTest::addRow("empty MAC matched by IP") << "10.0.0.5"
                                                 << ""
                                                 << "10.0.0.5"
                                                 << "" << 1;
        // Both MACs are equal here, yet equal only because neither was read; matching by them
        // would merge two terminals.
        QTest::addRow("unread MAC, other IP") << "10.0.0.5"
                                              << "0:0:0:0:0:0"
                                              << "10.0.0.6"
                                              << "0:0:0:0:0:0" << 2;
        QTest::addRow("same MAC, other IP") << "10.0.0.5"
                                            << "AA:BB:CC:DD:EE:01"
                                            << "10.0.0.6"
                                            << "AA:BB:CC:DD:EE:01" << 1;
        QTest::addRow("two real MACs, same IP") << "10.0.0.5"
                                                << "AA:BB:CC:DD:EE:01"
                                                << "10.0.0.5"
                                                << "AA:BB:CC:DD:EE:02" << 2;
        QTest::addRow("MAC compared case-sensitively") << "10.0.0.5"
                                                       << "AA:BB:CC:DD:EE:01"
                                                       << "10.0.0.5"
                                                       << "aa:bb:cc:dd:ee:01" << 2;
    }

    void reportsReplaceOrAddRows()
    {
        QFETCH(QString, firstIp);
        QFETCH(QString, firstMac);
        QFETCH(QString, secondIp);
        QFETCH(QString, secondMac);
        QFETCH(int, rows);
        // The first report comes as a disconnection and the second as a connection, so both
        // signals must go through the same matching.
        emit controller().terminalDesconectado(record(firstIp, "1000", firstMac));
        Terminal* second = record(secondIp, "2000", secondMac);
        emit controller().terminalConectado(second);
        // rows - 1 below is the newer record's row either way: 0 when it replaced the first, 1
        // when it was added after it.
        QCOMPARE(model->rowCount(), rows);
        // A replaced row shows the newer record.
        QCOMPARE(rowJson(rows - 1), second->toJson());
    }

    void disconnectionOfAnUnknownTerminalAddsARow()
    {
        Terminal* terminal = record("10.0.0.7", "3000", "AA:BB:CC:DD:EE:07");
        terminal->desconectado = true;
        emit controller().terminalDesconectado(terminal);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(rowJson(0).value("desconectado").toBool(), true);
    }

    void removalTakesTheFirstRowWithThatIp()
    {
        Terminal* first = record("10.0.0.5", "1000", "AA:BB:CC:DD:EE:01");
        Terminal* other = record("10.0.0.8", "1000", "AA:BB:CC:DD:EE:08");
        Terminal* second = record("10.0.0.5", "2000", "AA:BB:CC:DD:EE:02");
        for (Terminal* terminal : {first, other, second})
            emit controller().terminalConectado(terminal);
        QSignalSpy removed(model.get(), &TerminaisModel::terminalRemovidoPeloUsuario);

        model->removerTerminalDaLista("10.0.0.5");
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), QString("10.0.0.5"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(rowJson(0), other->toJson());
        QCOMPARE(rowJson(1), second->toJson());
        // The record itself is the controller's and stays alive.
        QCOMPARE(first->ip, QString("10.0.0.5"));
    }

    void removingAnUnknownIpChangesNothing_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addRow("other address") << "10.0.0.99";
        QTest::addRow("prefix of a listed address") << "10.0.0.";
        QTest::addRow("empty") << "";
    }

    void removingAnUnknownIpChangesNothing()
    {
        QFETCH(QString, ip);
        emit controller().terminalConectado(record("10.0.0.5", "1000", "AA:BB:CC:DD:EE:01"));
        QSignalSpy removed(model.get(), &TerminaisModel::terminalRemovidoPeloUsuario);
        // Also catches a row that is removed and put back, which the final count would miss.
        QSignalSpy rowsRemoved(model.get(), &QAbstractItemModel::rowsRemoved);
        model->removerTerminalDaLista(ip);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(rowsRemoved.count(), 0);
        QCOMPARE(model->rowCount(), 1);
    }

    void everyListChangeShowsTheTerminalPage()
    {
        QSignalSpy shown(hub.get(), &ViewController::show);
        emit controller().terminaisChanged();
        emit controller().terminaisChanged();
        // In a full run init() has already called followTerminalList() on this hub for earlier
        // models. Exactly two shows that their connections have not piled up.
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown.at(0).at(0).value<ViewController::Tela>(), ViewController::Terminais);
    }

    void reportsFromAPoolThreadArriveOnTheGuiThread()
    {
        Terminal* terminal = record("10.0.0.5", "1000", "AA:BB:CC:DD:EE:01");
        std::thread worker([&] { emit controller().terminalConectado(terminal); });
        // After join() the signal has certainly been emitted, so the 0 below is not a matter of
        // timing: the report waits in the GUI thread's event queue until QTRY_COMPARE runs the
        // event loop. A model changed directly from the worker would already have one row.
        worker.join();
        QCOMPARE(model->rowCount(), 0);
        QTRY_COMPARE(model->rowCount(), 1);
    }
};

ZUV_TEST_MAIN(TerminaisModelTest)
#include "TerminaisModelTest.moc"
