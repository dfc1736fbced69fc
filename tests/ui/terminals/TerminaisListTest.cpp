#include "terminals/TerminaisList.h"
#include "Terminal.h"
#include "TestMain.h"
#include "rows/TextEditRow.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

class TerminaisListTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<TerminaisList> list;
    QListView* view = nullptr;
    QList<QJsonObject> received;
    QList<QPointer<Terminal>> handedOut;

    static QJsonObject terminalJson(const QString& ip, bool desconectado)
    {
        Terminal terminal;
        terminal.ip = ip;
        terminal.port = "40123";
        terminal.mac = "AA:BB:CC:DD:EE:01";
        terminal.versao = "zuv5000";
        terminal.versao_firmware = "1.0.3";
        terminal.ultima_consulta = QDateTime(QDate(2024, 2, 6), QTime(12, 9, 30));
        terminal.ultimo_codigo_consultado = "7891000100103";
        terminal.ultima_conexao = QDateTime(QDate(2024, 2, 6), QTime(8, 0, 1));
        terminal.desconectado = desconectado;
        return terminal.toJson();
    }

    void clickRow(int row)
    {
        const QModelIndex index = model->index(row, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

private slots:
    void init()
    {
        model = std::make_unique<QStandardItemModel>();
        for (const QJsonObject& json :
             {terminalJson("10.0.0.5", false), terminalJson("10.0.0.6", true)}) {
            auto* item = new QStandardItem(json.value("ip").toString());
            item->setData(json, Qt::UserRole);
            model->appendRow(item);
        }
        list = std::make_unique<TerminaisList>(nullptr, model.get());
        view = list->findChild<QListView*>();
        received.clear();
        handedOut.clear();
        connect(list.get(), &TerminaisList::loadTerminal, this, [this](Terminal* terminal) {
            received << terminal->toJson();
            handedOut << QPointer<Terminal>(terminal);
        });
        list->resize(400, 300);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    }

    void cleanup()
    {
        list.reset();
        model.reset();
    }

    void singleClickHandsOutACopyOfTheRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addRow("connected") << 0;
        QTest::addRow("disconnected") << 1;
    }

    void singleClickHandsOutACopyOfTheRow()
    {
        QFETCH(int, row);
        clickRow(row);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first(), model->index(row, 0).data(Qt::UserRole).toJsonObject());
        // The record lives only during the emission.
        QVERIFY(handedOut.first().isNull());
    }

    void returnLoadsTheSelectedRowOnly()
    {
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list.get()));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(received.size(), 0);

        view->setCurrentIndex(model->index(1, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().value("ip").toString(), QString("10.0.0.6"));
        // The keypad's Enter is not the shortcut.
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(received.size(), 1);
    }

    void returnElsewhereInTheWindow_data()
    {
        QTest::addColumn<bool>("listShown");
        QTest::addColumn<bool>("onList");
        QTest::addColumn<int>("loads");
        QTest::addRow("focus on the list") << true << true << 1;
        // Reading the terminal again would put its old texts over what was typed.
        QTest::addRow("typing in an edit row") << true << false << 0;
        // Another page of the stack: reading a terminal would hold the window for seconds.
        QTest::addRow("other page shown") << false << false << 0;
    }

    void returnElsewhereInTheWindow()
    {
        QFETCH(bool, listShown);
        QFETCH(bool, onList);
        QFETCH(int, loads);
        QWidget window;
        auto* linha = new TextEditRow("Linha 1");
        auto* field = linha->findChild<QLineEdit*>();
        auto* stack = new QStackedWidget;
        auto* otherPage = new QWidget;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(linha);
        layout->addWidget(stack);
        list->setParent(nullptr);
        stack->addWidget(list.get());
        stack->addWidget(otherPage);
        stack->setCurrentWidget(listShown ? static_cast<QWidget*>(list.get()) : otherPage);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setCurrentIndex(model->index(0, 0));
        QWidget* focus = onList ? static_cast<QWidget*>(view) : field;
        focus->setFocus();
        if (!onList)
            QTest::keyClicks(field, "OFERTA NOVA");

        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(received.size(), loads);
        QCOMPARE(linha->text(), QString(onList ? "" : "OFERTA NOVA"));
        // The list belongs to the fixture, not to this window.
        stack->removeWidget(list.get());
        list->setParent(nullptr);
    }
};

ZUV_TEST_MAIN(TerminaisListTest)
#include "TerminaisListTest.moc"
