#include "Config.h"
#include "Dialog.h"
#include "MainWindow.h"
#include "PageTestHelpers.h"
#include "ProdutoModel.h"
#include "Terminal.h"
#include "TestMain.h"
#include "ViewController.h"
#include "config/ConfigPage.h"
#include "products/ProdutosPage.h"
#include "rows/BaseEditRow.h"
#include "terminals/TerminaisEdit.h"
#include "terminals/TerminaisEditHeader.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// How a widget is named in a failure: its class and, where it has one, its text.
QString nameOf(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* row = qobject_cast<const BaseEditRow*>(widget))
        text = row->findChild<QLabel*>() ? row->findChild<QLabel*>()->text() : QString();
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    return text.isEmpty() ? className
                          : QString("%1 \"%2\"").arg(className, text.replace('\n', "\\n"));
}

QString shortOf(const QString& name, QSize given, QSize needed)
{
    return QString("%1: %2x%3, needs %4x%5")
        .arg(name)
        .arg(given.width())
        .arg(given.height())
        .arg(needed.width())
        .arg(needed.height());
}

// The size a text widget needs to show all of its text at the width it was given.
QSize neededSize(const QWidget* widget)
{
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label && label->wordWrap())
        return QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
    return widget->sizeHint();
}

bool isChecked(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const BaseEditRow*>(widget) ||
           qobject_cast<const TerminaisEditHeader*>(widget) || qobject_cast<const QTabBar*>(widget);
}

// Columns of a table whose cells or header would be cut.
QStringList cutColumns(const QTableView* table)
{
    QStringList cut;
    const QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        const QString name =
            QString("column \"%1\"")
                .arg(table->model()->headerData(column, Qt::Horizontal).toString());
        // The description takes what is left: its header shows whole, a long
        // description may be cut at the end of its cell.
        const bool fills = column == ProdutoModel::DescricaoColumn;
        const int cells =
            fills ? 0 : static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column);
        const int needed = qMax(header->sectionSizeHint(column), cells);
        if (header->sectionSize(column) < needed)
            cut << shortOf(name, QSize(header->sectionSize(column), header->height()),
                           QSize(needed, header->height()));
    }
    return cut;
}

QStringList cutRows(const QListView* list)
{
    QStringList cut;
    const int needed = list->sizeHintForColumn(0);
    if (list->viewport()->width() < needed)
        cut << shortOf("list rows", list->viewport()->size(), QSize(needed, 0));
    return cut;
}

// Every label, button, row, header and column under `root` that is given less room
// than its text needs.
QStringList cutTexts(QWidget* root)
{
    QStringList cut;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        if (auto* table = qobject_cast<QTableView*>(widget))
            cut << cutColumns(table);
        else if (auto* list = qobject_cast<QListView*>(widget))
            cut << cutRows(list);
        if (!isChecked(widget))
            continue;
        const QSize needed = neededSize(widget);
        if (widget->width() < needed.width() || widget->height() < needed.height())
            cut << shortOf(nameOf(widget), widget->size(), needed);
    }
    return cut;
}

Terminal* terminal(QObject* owner, const QString& ip, const QString& mac)
{
    auto* record = new Terminal(owner);
    record->ip = ip;
    record->port = "65535";
    record->mac = mac;
    record->versao = "ZUV5000 rev 2";
    record->versao_firmware = "5.10.1234-b";
    record->ultima_consulta = QDateTime(QDate(2026, 12, 30), QTime(23, 59, 58));
    record->ultimo_codigo_consultado = "7891000100103";
    record->ultima_conexao = QDateTime(QDate(2026, 12, 30), QTime(22, 15, 7));
    record->ultima_desconexao = QDateTime(QDate(2026, 12, 29), QTime(18, 45, 33));
    record->desconectado = true;
    return record;
}

} // namespace

// Walks every page, overlay and the terminal editor at the window's smallest size and
// at a common laptop size, filled with long real values.
class LayoutTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ViewController> hub;
    std::unique_ptr<MainWindow> window;

    void fillCatalogue()
    {
        const struct
        {
            const char *codigo, *descricao, *varejo, *atacado, *peso;
        } produtos[] = {
            {"7891000100103", "Arroz parboilizado tipo 1 pacote 5 kg", "1.234.567,89",
             "1.234.000,00", "1.000,00"},
            {"7896005800027", "Feijao carioca selecionado 1 kg", "12.345,67", "12.000,99", "10,50"},
            {"2000123", "Queijo mussarela fatiado", "89,90", "79,90", "0,50"},
        };
        for (const auto& p : produtos)
            QVERIFY2(hub->dbController.insertProduct(0, p.codigo, p.descricao, p.varejo, p.atacado,
                                                     p.peso, "10063021", "1"),
                     qPrintable(hub->dbController.lastError()));
    }

    void listTerminals()
    {
        for (const auto& t : {std::make_pair("255.255.255.255", "00:00:00:00:00:00"),
                              std::make_pair("192.168.100.200", "AA:BB:CC:DD:EE:FF"),
                              std::make_pair("10.0.0.5", "0:0:0:0:0:0")})
            emit hub->zuvController.terminalConectado(terminal(hub.get(), t.first, t.second));
        Terminal* shown = terminal(hub.get(), "255.255.255.255", "00:00:00:00:00:00");
        window->findChild<TerminaisEdit*>()->loadTerminal(shown);
    }

    void showView(const QString& view)
    {
        auto* tabs = window->findChild<ConfigPage*>()->findChild<QTabWidget*>();
        if (view == "produtos") {
            emit hub->show(ViewController::Produtos);
        } else if (view == "log") {
            emit hub->show(ViewController::Logs);
        } else if (view.startsWith("config")) {
            emit hub->show(ViewController::Configuracao);
            tabs->setCurrentIndex(view.back().digitValue());
        } else if (view == "importacao") {
            emit hub->show(ViewController::Importacao);
        } else if (view == "terminais") {
            emit hub->show(ViewController::Terminais);
        } else if (view == "mensagem") {
            emit hub->show(ViewController::Importacao);
            emit hub->dbController.importError(
                "Erro na importação do arquivo.3 linha(s) com erro,<br></br>verifique a "
                "quantidade de colunas.");
            emit hub->openDialog("Erro na importação, execucao: database is locked", false);
        } else if (view == "formulario") {
            emit hub->show(ViewController::Produtos);
            hub->editProduct(0);
        } else if (view == "progresso") {
            emit hub->dbController.importStarted();
            emit hub->dbController.updateProgress(42);
        }
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<ViewController::Tela>();
        pagetest::writeConfig(
            "zuv", {"ssid=Supermercado Central Loja 02", "senha=senha-da-rede-sem-fio-da-loja",
                    "pub_linha1=OFERTA DA SEMANA!!!", "pub_linha2=CONSULTE O PRECO AQUI",
                    "ip_servidor=192.168.100.200", "gateway=192.168.100.254",
                    "netmask=255.255.255.0", "seguranca=WPA2"});
        Config::createInstance();
        Config::instance()->setSistema("importacao_automatica_dir",
                                       "C:/Users/Supermercado/Documentos/importacao/produtos.csv");
        hub = std::make_unique<ViewController>();
        window = std::make_unique<MainWindow>(hub.get());
        fillCatalogue();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        listTerminals();
    }

    void cleanupTestCase()
    {
        window.reset();
        hub.reset();
    }

    void cleanup() { window->findChild<Dialog*>()->hide(); }

    void everyTextShowsWhole_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QSize>("size");
        const QStringList views{"produtos", "log",        "config0",    "config1",
                                "config2",  "config3",    "importacao", "terminais",
                                "mensagem", "formulario", "progresso"};
        for (const QSize size : {QSize(800, 600), QSize(1000, 640)})
            for (const QString& view : views)
                QTest::addRow("%s %dx%d", qPrintable(view), size.width(), size.height())
                    << view << size;
    }

    void everyTextShowsWhole()
    {
        QFETCH(QString, view);
        QFETCH(QSize, size);
        showView(view);
        window->resize(size);
        pagetest::settleLayouts();
        uitest::screenshot(
            window.get(),
            QString("window-%1-%2x%3").arg(view).arg(size.width()).arg(size.height()));
        QCOMPARE(window->size(), size);
        const QStringList cut = cutTexts(window.get());
        QVERIFY2(cut.isEmpty(), qPrintable("\n" + cut.join('\n')));
    }
};

ZUV_TEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
