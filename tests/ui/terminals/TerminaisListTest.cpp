/*
 * Drives a TerminaisList with simulated clicks and key presses and checks which records it emits
 * through loadTerminal. For every test, init builds a two-row model, one terminal connected and
 * one disconnected, and a list over it. A lambda on the signal keeps the JSON of each emission,
 * and the tests compare that with the model or count it. The last test puts the list into a larger
 * window to see when Return still reaches it.
 */
#include "terminals/TerminaisList.h"
#include "Terminal.h"
#include "TestMain.h"
#include "rows/CheckBoxRow.h"
#include "rows/ComboBoxRow.h"
#include "rows/SpinBoxRow.h"
#include "rows/TextAreaRow.h"
#include "rows/TextEditRow.h"
#include "widgets/Button.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

class TerminaisListTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<TerminaisList> list;
    QListView* view = nullptr;
    QList<QJsonObject> received;
    // A QPointer turns null when its object is destroyed, so a test can ask after the emission
    // whether the record still exists without reading freed memory.
    QList<QPointer<Terminal>> handedOut;

    // Only the address and the connection state vary between rows. The other fields are filled as
    // well, so comparing the JSON covers a whole record.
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

    // visualRect is given in viewport coordinates, so the click has to go to the viewport and not
    // to the view itself.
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
            // The display text holds just the IP; the whole record travels in Qt::UserRole, where
            // the click test reads it back for comparison.
            item->setData(json, Qt::UserRole);
            model->appendRow(item);
        }
        list = std::make_unique<TerminaisList>(nullptr, model.get());
        view = list->findChild<QListView*>();
        // Qt Test runs all test functions on the same object, so emissions kept from the previous
        // test would otherwise be counted again.
        received.clear();
        handedOut.clear();
        connect(list.get(), &TerminaisList::loadTerminal, this, [this](Terminal* terminal) {
            // The JSON is taken inside the slot, while the record can still be read; afterwards
            // only the null check on the QPointer is possible.
            received << terminal->toJson();
            handedOut << QPointer<Terminal>(terminal);
        });
        list->resize(400, 300);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    }

    void cleanup()
    {
        // The list holds a view on the model, so it is destroyed first.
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
        // No row has been selected yet, so Return has nothing to load.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(received.size(), 0);

        // Making row 1 current through the view also selects it, so the next Return must emit
        // 10.0.0.6.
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
        QTest::addColumn<QString>("focus");
        // Number of emissions expected from a single Return: 1 for a reload, 0 when the key stays
        // with the focused widget or the list is hidden.
        QTest::addColumn<int>("loads");
        QTest::addRow("focus on the list") << true << "list" << 1;
        QTest::addRow("Return on a button reloads") << true << "button" << 1;
        QTest::addRow("Return on a check box reloads") << true << "check box" << 1;
        // Reading the terminal again would put its old texts over what was typed.
        QTest::addRow("typing in an edit row") << true << "line edit" << 0;
        QTest::addRow("in a combo box") << true << "combo box" << 0;
        QTest::addRow("in a spin box") << true << "spin box" << 0;
        QTest::addRow("in a text area") << true << "text area" << 0;
        // Another page of the stack: reading a terminal would hold the window for seconds.
        QTest::addRow("other page shown") << false << "line edit" << 0;
        // The same button gives 1 while the list is shown, so here the hidden page alone makes the
        // difference.
        QTest::addRow("other page shown, on a button") << false << "button" << 0;
    }

    // Return anywhere in the window reloads the chosen terminal, unless the widget with
    // the focus uses the key itself: what was typed there stays.
    void returnElsewhereInTheWindow()
    {
        QFETCH(bool, listShown);
        QFETCH(QString, focus);
        QFETCH(int, loads);
        QWidget window;
        auto* linha = new TextEditRow("Linha 1");
        auto* button = new Button("Enviar", "#F2F5A9");
        auto* quieto = new CheckBoxRow("Modo quieto");
        auto* interfaceRede = new ComboBoxRow("Interface de rede", {"Ethernet", "Wi-Fi"});
        auto* contraste = new SpinBoxRow("Contraste");
        auto* area = new TextAreaRow("Descrição");
        auto* stack = new QStackedWidget;
        auto* otherPage = new QWidget;
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* widget :
             std::initializer_list<QWidget*>{linha, button, quieto, interfaceRede, contraste, area})
            layout->addWidget(widget);
        layout->addWidget(stack);
        list->setParent(nullptr);
        stack->addWidget(list.get());
        // The list belongs to the fixture, not to this window, whatever the outcome.
        const auto giveBack = qScopeGuard([&] {
            // removeWidget leaves the stack as the parent, so the list must also be detached.
            // Otherwise the window would delete it and the fixture's unique_ptr would delete it
            // again. The guard is declared after the window and so runs before the window's
            // destructor, also when a check returns early.
            stack->removeWidget(list.get());
            list->setParent(nullptr);
        });
        stack->addWidget(otherPage);
        stack->setCurrentWidget(listShown ? static_cast<QWidget*>(list.get()) : otherPage);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // With a row chosen in every case, a count of 0 comes from the focus or the page and not
        // from a missing selection.
        view->setCurrentIndex(model->index(0, 0));
        // The rows are composites, so the inner widget that really receives the keys is looked up.
        const QMap<QString, QWidget*> targets{
            {"list", view},
            {"button", button},
            {"check box", quieto->findChild<QCheckBox*>()},
            {"line edit", linha->findChild<QLineEdit*>()},
            {"combo box", interfaceRede->findChild<QComboBox*>()},
            {"spin box", contraste->findChild<QSpinBox*>()},
            {"text area", area->findChild<QTextEdit*>()},
        };
        QWidget* target = targets.value(focus);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() / 2));
        // The click may have opened the combo box's popup, which would take the Return meant for
        // the combo box.
        if (focus == "combo box" && QApplication::activePopupWidget())
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        // A click does not give focus to every kind of widget on every platform, so it is set
        // explicitly and then checked.
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        if (focus == "line edit" || focus == "text area")
            QTest::keyClicks(target, "OFERTA NOVA");
        if (focus == "spin box")
            QTest::keyClicks(target, "5");

        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(received.size(), loads);
        // For "line edit" the expected result is 0 loads and the text "OFERTA NOVA" intact; in the
        // other cases this row stays empty.
        QCOMPARE(linha->text(), QString(focus == "line edit" ? "OFERTA NOVA" : ""));
        // The text area takes the key as a new line.
        QCOMPARE(area->text(), QString(focus == "text area" ? "OFERTA NOVA\n" : ""));
    }
};

ZUV_TEST_MAIN(TerminaisListTest)
#include "TerminaisListTest.moc"
