/*
 * Drives the real main window with long sample data and fails when a text on screen gets less room
 * than it needs. Helpers in the unnamed namespace measure widgets, table columns and list rows and
 * return failure strings, where an empty result means a pass. The test class keeps one hub and one
 * window for the whole run, and showView() brings them to a named state before a test resizes,
 * lets the layouts settle and measures. Tests about the terminal page's start and arrangement
 * build their own hub and window instead, because the shared one already lists terminals.
 */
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
#include "terminals/TerminaisList.h"
#include "terminals/TerminaisPage.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// How a widget is named in a failure: its class and, where it has one, its text.
QString nameOf(const QWidget* widget)
{
    // A row has no text of its own, so it is named by the first label found inside it, which may
    // be missing; the name is then the class alone.
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* row = qobject_cast<const BaseEditRow*>(widget))
        text = row->findChild<QLabel*>() ? row->findChild<QLabel*>()->text() : QString();
    // Failures are joined with line breaks, so a line break inside a text is written as \n to keep
    // one widget on one line: a label holding "a", a break and "b" reads QLabel "a\nb".
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    return text.isEmpty() ? className
                          : QString("%1 \"%2\"").arg(className, text.replace('\n', "\\n"));
}

// The common form of a size failure, for instance: QLabel "Senha": 40x17, needs 52x17.
QString shortOf(const QString& name, QSize given, QSize needed)
{
    return QString("%1: %2x%3, needs %4x%5")
        .arg(name)
        .arg(given.width())
        .arg(given.height())
        .arg(needed.width())
        .arg(needed.height());
}

// A line edit's text area: the frame and the margins the edit keeps around its text.
QSize lineEditNeeds(const QLineEdit* edit)
{
    // An edit drawn without a frame loses no width to it, so the style's frame width counts only
    // where hasFrame() is true.
    const int frame = edit->hasFrame()
                          ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit)
                          : 0;
    // Text margins are set on the edit itself and are not part of the frame, so they are added
    // separately below.
    const QMargins margins = edit->textMargins();
    // Measured from the text on display, since a line edit's own size hint does not grow with its
    // content. A text of 100 px in a 2 px frame without margins needs 100 + 4 + 4 = 108 px.
    const int width = edit->fontMetrics().horizontalAdvance(edit->displayText()) + 2 * 2 +
                      2 * frame + margins.left() + margins.right();
    // The text's length changes the width alone, so the height can come from the edit's own
    // minimum.
    return QSize(width, edit->minimumSizeHint().height());
}

// The size a text widget needs to show all of its text at the width it was given.
QSize neededSize(const QWidget* widget)
{
    // A wrapping label trades width for height. Its size hint assumes a width of its own choosing,
    // so the height is asked for the width the layout really gave it.
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label && label->wordWrap())
        return QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
    // A spin box inside a combo or a line edit inside a spin box is checked as its owner.
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return lineEditNeeds(edit);
    // The other checked widgets compute their hint from their content, so the hint is already the
    // size that shows it whole.
    return widget->sizeHint();
}

// Selects the classes whose size cutTexts() compares with neededSize(); it has nothing to do with
// a button's checked state. Tables and lists are absent because they are measured by column and by
// row. A new kind of text widget must be added here, or it passes unmeasured.
bool isChecked(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const BaseEditRow*>(widget) ||
           qobject_cast<const TerminaisEditHeader*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

// Columns of a table whose cells or header would be cut.
QStringList cutColumns(const QTableView* table)
{
    // Each visible column is measured against the wider of its header and its cells. With a header
    // of 80 px, cells of 120 px and a section of 100 px, the column is reported as 100 wide,
    // needing 120.
    QStringList cut;
    const QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        // The header text names the column in the failure, as the widget's class says nothing
        // about which column is cut.
        const QString name =
            QString("column \"%1\"")
                .arg(table->model()->headerData(column, Qt::Horizontal).toString());
        // The description takes what is left: its header shows whole, a long
        // description may be cut at the end of its cell.
        const bool fills = column == ProdutoModel::DescricaoColumn;
        // QTableView makes sizeHintForColumn() protected while its base class has it public. The
        // cast gets past the access check, and the virtual call still runs the table's own
        // version.
        const int cells =
            fills ? 0 : static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column);
        // For the description column cells is 0, so the header's hint decides alone.
        const int needed = qMax(header->sectionSizeHint(column), cells);
        if (header->sectionSize(column) < needed)
            cut << shortOf(name, QSize(header->sectionSize(column), header->height()),
                           QSize(needed, header->height()));
    }
    return cut;
}

// Only what the operator can scroll to counts: a widget must not be clipped sideways
// by the panels around it.
bool visibleWhole(const QWidget* widget)
{
    // The widget and its ancestors are mapped to window coordinates, so their rectangles can be
    // compared directly however deep the nesting.
    const QRect own(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    // Climbs from the widget towards the window and stops at the first ancestor that cuts it or at
    // the first scroll area, whichever comes first.
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        // QRect's right() and bottom() name the last pixel inside. Both rectangles use the same
        // convention, so a widget that exactly fills its parent passes.
        const QRect shown(parent->mapTo(parent->window(), QPoint(0, 0)), parent->size());
        // Inside a scroll area the height is scrolled to; the width never is.
        const bool scrolled = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        // The sides are tested before the scroll area exception, so a widget wider than the
        // viewport fails even where the height may be scrolled.
        if (own.left() < shown.left() || own.right() > shown.right())
            return false;
        if (!scrolled && (own.top() < shown.top() || own.bottom() > shown.bottom()))
            return false;
        // The position below a viewport depends on the scroll offset, so the ancestors further out
        // say nothing about whether the operator can reach the widget.
        if (scrolled)
            return true;
    }
    return true;
}

// Compares the widest row with the viewport, not with the list itself, because a frame or a
// vertical scroll bar takes room from the rows. The needed height is given as 0, as the width
// alone is tested. A list without rows asks for no width and passes.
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
    // Returns one string per problem, and an empty list when everything fits. The root itself is
    // not among its own children, so it is not measured.
    QStringList cut;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Pages and tabs behind the current one are hidden and may keep a size from before the
        // last layout, which would give false failures.
        if (!widget->isVisible())
            continue;
        if (auto* table = qobject_cast<QTableView*>(widget))
            cut << cutColumns(table);
        else if (auto* list = qobject_cast<QListView*>(widget))
            cut << cutRows(list);
        // Tables and lists end here too, as isChecked() does not name them; their findings were
        // added just above.
        if (!isChecked(widget))
            continue;
        // The edit inside a combo box or spin box: its owner is checked instead.
        if (qobject_cast<QLineEdit*>(widget) &&
            (qobject_cast<QComboBox*>(widget->parentWidget()) ||
             qobject_cast<QAbstractSpinBox*>(widget->parentWidget())))
            continue;
        // Room is tested before clipping, so a widget is reported once, with its sizes when it is
        // too small. The clipping test covers a widget that is large enough but sticks out of its
        // parent.
        const QSize needed = neededSize(widget);
        if (widget->width() < needed.width() || widget->height() < needed.height())
            cut << shortOf(nameOf(widget), widget->size(), needed);
        else if (!visibleWhole(widget))
            cut << nameOf(widget) + ": hidden in part by its scroll area or parent";
    }
    return cut;
}

// Builds a record filled with long values so that the labels showing it are put under strain. The
// owner is its QObject parent and deletes it, so it must outlive the views that hold the pointer;
// callers pass the hub.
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

// The rows of the terminal editor's form, top to bottom.
QList<BaseEditRow*> formRows(QWidget* window)
{
    // The search starts at the scroll area's content widget, so rows outside the form are not
    // counted.
    auto* area = window->findChild<TerminaisEdit*>()->findChild<QScrollArea*>();
    QList<BaseEditRow*> rows = area->widget()->findChildren<BaseEditRow*>();
    // findChildren() goes down all levels, and a row may contain another row. Those lying directly
    // in a row are dropped, or one line of the form would count twice towards the six.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const BaseEditRow* row) {
                                  return qobject_cast<const BaseEditRow*>(row->parentWidget());
                              }),
               rows.end());
    // findChildren() does not promise the order on screen, so the rows are sorted by y. That y is
    // relative to the parent, so the order is meaningful for rows in the same container.
    std::sort(rows.begin(), rows.end(), [](const BaseEditRow* a, const BaseEditRow* b) {
        return a->y() < b->y();
    });
    return rows;
}

// Whether the form's visible part holds six rows one under the other.
QString sixRowsShown(QWidget* window)
{
    // Returns an empty string when six rows fit and the reason when they do not, so the caller can
    // use it as its failure message.
    auto* area = window->findChild<TerminaisEdit*>()->findChild<QScrollArea*>();
    const QList<BaseEditRow*> rows = formRows(window);
    if (rows.size() < 6)
        return QString("only %1 rows").arg(rows.size());
    // bottom() is the last pixel inside the row, hence the + 1: a first row starting at 10 and a
    // sixth ending at 309 need 300 px. Spacing between the rows is included.
    const int needed = rows.at(5)->geometry().bottom() - rows.at(0)->geometry().top() + 1;
    if (area->viewport()->height() < needed)
        return QString("the form shows %1 px, six rows need %2")
            .arg(area->viewport()->height())
            .arg(needed);
    return QString();
}

// Where the row's editor starts in the window: its leftmost part that is not the caption.
int editorLeft(const BaseEditRow* row, const QString& caption)
{
    // Starts at the largest int so that the first visible part replaces it. A row with nothing but
    // its caption returns INT_MAX, which shows up as an absurd position in the failure.
    int left = INT_MAX;
    for (const QWidget* child : row->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(child);
        // The caption is recognised by its text, so other labels in the row still count as part of
        // the editor.
        if (!child->isVisible() || (label && label->text() == caption))
            continue;
        left = qMin(left, child->mapTo(child->window(), QPoint(0, 0)).x());
    }
    return left;
}

// Whether the list lies beside the editor (else above it).
bool sideBySide(QWidget* window)
{
    // Geometry is relative to the parent, so this needs the list and the editor to have the same
    // one. Side by side, a list covering 0 to 299 ends left of an editor starting at 300; stacked,
    // both start at about the same x and the test is false.
    const QWidget* list = window->findChild<TerminaisList*>();
    const QWidget* edit = window->findChild<TerminaisEdit*>();
    return list->geometry().right() < edit->geometry().left();
}

// The window sizes both terminal page tests run through.
const QList<QSize> operatorSizes{QSize(800, 600), QSize(1024, 768), QSize(1024, 749),
                                 QSize(1000, 640)};

} // namespace

// Walks every page, overlay and the terminal editor at the window's smallest size and
// at a common laptop size, filled with long real values.
class LayoutTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ViewController> hub;
    // Built on a plain pointer to the hub, so it is declared after it: members are destroyed in
    // reverse order, the window first.
    std::unique_ptr<MainWindow> window;

    // A failing QVERIFY2 leaves this helper alone; the test is marked as failed, but
    // initTestCase() goes on.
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
        // One signal per record, as if each terminal had just connected; the hub owns them.
        for (const auto& t : {std::make_pair("255.255.255.255", "00:00:00:00:00:00"),
                              std::make_pair("192.168.100.200", "AA:BB:CC:DD:EE:FF"),
                              std::make_pair("10.0.0.5", "0:0:0:0:0:0")})
            emit hub->zuvController.terminalConectado(terminal(hub.get(), t.first, t.second));
        // A separate record goes straight to the editor, so the shared window has a filled form
        // without a click in the list.
        Terminal* shown = terminal(hub.get(), "255.255.255.255", "00:00:00:00:00:00");
        window->findChild<TerminaisEdit*>()->loadTerminal(shown);
    }

    // Brings the shared window to a named state. An unknown name does nothing, so a misspelt one
    // would measure whatever was shown before.
    void showView(const QString& view)
    {
        auto* tabs = window->findChild<ConfigPage*>()->findChild<QTabWidget*>();
        if (view == "produtos") {
            emit hub->show(ViewController::Produtos);
        } else if (view == "log") {
            emit hub->show(ViewController::Logs);
        } else if (view.startsWith("config")) {
            // The last character is the tab's index: "config2" opens the configuration page and
            // then tab 2.
            emit hub->show(ViewController::Configuracao);
            tabs->setCurrentIndex(view.back().digitValue());
        } else if (view == "importacao") {
            emit hub->show(ViewController::Importacao);
        } else if (view == "terminais") {
            emit hub->show(ViewController::Terminais);
        } else if (view == "mensagem") {
            // Both signals put a text in the message dialog, and the later one replaces the
            // earlier.
            emit hub->show(ViewController::Importacao);
            emit hub->dbController.importError(
                "Erro na importação do arquivo.3 linha(s) com erro,<br></br>verifique a "
                "quantidade de colunas.");
            emit hub->openDialog("Erro na importação, execucao: database is locked", false);
        } else if (view == "formulario") {
            // Opens row 0 of the catalogue, so fillCatalogue() must have run.
            emit hub->show(ViewController::Produtos);
            hub->editProduct(0);
        } else if (view == "progresso") {
            // No importFinished follows, so the progress overlay stays up to be measured;
            // cleanup() hides it afterwards.
            emit hub->dbController.importStarted();
            emit hub->dbController.updateProgress(42);
        }
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<ViewController::Tela>();
        // Written before the Config instance and the hub exist, so that whatever reads the values
        // at start finds them.
        pagetest::writeConfig(
            "zuv", {"ssid=Supermercado Central Loja 02", "senha=senha-da-rede-sem-fio-da-loja",
                    "pub_linha1=OFERTA DA SEMANA!!!", "pub_linha2=CONSULTE O PRECO AQUI",
                    "ip_servidor=192.168.100.200", "gateway=192.168.100.254",
                    "netmask=255.255.255.0", "seguranca=WPA2"});
        Config::createInstance();
        Config::instance()->setSistema("importacao_automatica_dir",
                                       "C:/Users/Supermercado/Documentos/importacao/produtos.csv");
        // The hub comes first because the window is given a pointer to it. The products go in
        // before the window is shown, the terminals after it is exposed.
        hub = std::make_unique<ViewController>();
        window = std::make_unique<MainWindow>(hub.get());
        fillCatalogue();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        listTerminals();
    }

    void cleanupTestCase()
    {
        // The window goes before the hub it points to.
        window.reset();
        hub.reset();
    }

    // Runs after each data row. The window is shared, so an overlay left open would cover the next
    // row's page.
    void cleanup() { window->findChild<Dialog*>()->hide(); }

    // Each row names a view for showView() and the captions whose editors must start at the same
    // x.
    void fieldsOfAFormLineUp_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("captions");
        const QStringList linhas8{"Linha 1", "Linha 2", "Linha 3", "Linha 4",
                                  "Linha 5", "Linha 6", "Linha 7", "Linha 8"};
        QTest::addRow("terminal defaults")
            << "config0" << QStringList{"SSID", "Protocolo de segurança", "Senha"} + linhas8;
        QTest::addRow("scale barcodes")
            << "config1"
            << QStringList{"Bandeira", "Máscara", "Exibir mensagens da balança", "Linha 1",
                           "Linha 2", "Linha 3", "Linha 4"};
        QTest::addRow("display messages")
            << "config2"
            << QStringList{"Linha 1", "Linha 2", "Linha 3", "Linha 4", "Exibir linhas vazias"};
        // The longest form here, with 11 captions and then the eight lines, so 19 rows must agree.
        QTest::addRow("terminal editor")
            << "terminais"
            << QStringList{"IP Terminal", "IP Servidor", "Gateway", "Máscara da rede",
                           "Interface de rede", "Contraste", "Tempo de exibição", "Modo quieto",
                           "SSID", "Protocolo de segurança", "Senha"} +
                   linhas8;
        QTest::addRow("product form")
            << "formulario"
            << QStringList{"Código", "Preço varejo", "Preço atacado", "Peso", "NCM", "Origem"};
    }

    void fieldsOfAFormLineUp()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, captions);
        showView(view);
        // One fixed size is enough, since the rows are compared with each other and not with the
        // window.
        window->resize(1000, 640);
        pagetest::settleLayouts();
        QStringList lefts;
        QSet<int> distinct;
        for (const QString& caption : captions) {
            // Several forms contain a "Linha 1", and all of them exist at once in this window.
            // Requiring visibility picks the row of the form on screen; if two visible rows match,
            // the last one found is used.
            const BaseEditRow* found = nullptr;
            for (const BaseEditRow* row : window->findChildren<BaseEditRow*>())
                if (row->isVisible() && uitest::labelTexts(const_cast<BaseEditRow*>(row))
                                            .contains(caption))
                    found = row;
            QVERIFY2(found, qPrintable(caption));
            const int left = editorLeft(found, caption);
            distinct << left;
            lefts << QString("%1 at %2").arg(caption).arg(left);
        }
        // A single distinct value means the editors line up. On failure every caption is listed
        // with its x, such as "SSID at 210, Senha at 214", which shows the one that strays.
        QVERIFY2(distinct.size() == 1, qPrintable(lefts.join(", ")));
    }

    void shortLinesOfTheDefaultsAreAlike()
    {
        showView("config0");
        window->resize(1000, 640);
        pagetest::settleLayouts();
        QSet<int> heights;
        QStringList shown;
        // The captions must match the rows exactly, including the line break inside the netmask's
        // caption.
        for (const QString& caption :
             {"IP Servidor", "IP Gateway", "Máscara de\nrede", "Contraste", "Modo quieto",
              "Tempo de exibição (segundos)", "Interface"}) {
            BaseEditRow* row = uitest::row(window->findChild<ConfigPage*>(), caption);
            QVERIFY2(row, qPrintable(caption));
            heights << row->height();
            shown << QString("%1: %2").arg(caption).arg(row->height());
        }
        // The caption of two lines must not make its row taller than those with one.
        QVERIFY2(heights.size() == 1, qPrintable(shown.join(", ")));
    }

    // The window as the program starts it: no terminal known or chosen, the terminal page
    // shown because the controller announced its (empty) list.
    void startWindowShowsWhole_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : operatorSizes)
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }

    void startWindowShowsWhole()
    {
        QFETCH(QSize, size);
        // A fresh hub, because the shared one already has terminals. It is declared before the
        // window so that it is destroyed after it.
        ViewController startHub;
        MainWindow start(&startHub);
        emit startHub.zuvController.terminaisChanged();
        start.show();
        QVERIFY(QTest::qWaitForWindowExposed(&start));
        start.resize(size);
        pagetest::settleLayouts();
        uitest::screenshot(
            &start, QString("start-%1x%2").arg(size.width()).arg(size.height()));
        // If the window could not take the size, because a minimum or the platform forced another,
        // the measurements below would belong to the wrong case.
        QCOMPARE(start.size(), size);
        QVERIFY(start.findChild<TerminaisPage*>()->isVisible());
        const QStringList cut = cutTexts(&start);
        QVERIFY2(cut.isEmpty(), qPrintable("\n" + cut.join('\n')));
        const QString rows = sixRowsShown(&start);
        QVERIFY2(rows.isEmpty(), qPrintable(rows));
    }

    // The terminal page with no, short and long addresses, before and after choosing one,
    // reached from another size: the arrangement follows the width alone.
    void terminalPageShowsWhole_data()
    {
        // Per size there is one row without addresses and two each for short and long ones: 5 rows
        // for each of 4 sizes, 20 in all.
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QSize>("size");
        for (const QSize size : operatorSizes)
            for (const char* addresses : {"none", "short", "long"})
                for (bool chosen : {false, true}) {
                    // Without addresses there is no list row to click.
                    if (chosen && QByteArray(addresses) == "none")
                        continue;
                    QTest::addRow("%s%s %dx%d", addresses, chosen ? " chosen" : "",
                                  size.width(), size.height())
                        << QString(addresses) << chosen << size;
                }
    }

    void terminalPageShowsWhole()
    {
        QFETCH(QString, addresses);
        QFETCH(bool, chosen);
        QFETCH(QSize, size);
        // First finds the arrangement an empty page takes at this size. The inner block destroys
        // that window and its hub before the page under test is built.
        bool emptyArrangement = false;
        {
            ViewController emptyHub;
            MainWindow empty(&emptyHub);
            emit emptyHub.zuvController.terminaisChanged();
            empty.show();
            QVERIFY(QTest::qWaitForWindowExposed(&empty));
            empty.resize(size);
            pagetest::settleLayouts();
            emptyArrangement = sideBySide(&empty);
        }
        ViewController pageHub;
        MainWindow page(&pageHub);
        emit pageHub.zuvController.terminaisChanged();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Another size first: the arrangement must not remember it.
        page.resize(size.width() > 900 ? QSize(800, 600) : QSize(1400, 900));
        // Settling between the two resizes matters: without it the layouts might see just the
        // final size, and an arrangement kept from the first one would go unnoticed. Targets above
        // 900 px wide come from 800x600, narrower ones from 1400x900.
        pagetest::settleLayouts();
        const QStringList ips = addresses == "short"
                                    ? QStringList{"10.0.0.5", "10.0.0.6"}
                                    : addresses == "long"
                                          ? QStringList{"255.255.255.255", "192.168.100.200"}
                                          : QStringList{};
        // The loop index makes the last part of the MAC 10 or 11, so the two terminals differ in
        // address and MAC.
        for (int i = 0; i < ips.size(); ++i)
            emit pageHub.zuvController.terminalConectado(
                terminal(&pageHub, ips.at(i), QString("AA:BB:CC:DD:EE:%1").arg(10 + i)));
        emit pageHub.zuvController.terminaisChanged();
        page.resize(size);
        pagetest::settleLayouts();
        if (chosen) {
            auto* view = page.findChild<TerminaisList*>()->findChild<QListView*>();
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the list.
            const QRect first = view->visualRect(view->model()->index(0, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
            pagetest::settleLayouts();
            // Proves that the click chose a terminal; otherwise the case would silently repeat the
            // one without a choice.
            QVERIFY(!page.findChild<TerminaisEditHeader*>()->findChild<QLabel*>()->text().isEmpty());
        }
        uitest::screenshot(&page, QString("terminals-%1%2-%3x%4")
                                              .arg(addresses, chosen ? "-chosen" : "")
                                              .arg(size.width())
                                              .arg(size.height()));
        // Neither the addresses, the choice nor the earlier size may change what the empty page
        // did at this width.
        QCOMPARE(sideBySide(&page), emptyArrangement);
        const QStringList cut = cutTexts(&page);
        QVERIFY2(cut.isEmpty(), qPrintable("\n" + cut.join('\n')));
        const QString rows = sixRowsShown(&page);
        QVERIFY2(rows.isEmpty(), qPrintable(rows));
    }

    void everyTextShowsWhole_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QSize>("size");
        const QStringList views{"produtos", "log",        "config0",    "config1",
                                "config2",  "config3",    "importacao", "terminais",
                                "mensagem", "formulario", "progresso"};
        // Two sizes by eleven views give 22 rows. They share one window, so each view is also
        // reached from the one before it.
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

// The .moc include below is needed because a class with Q_OBJECT is declared in a .cpp file: its
// meta-object code must be compiled in this same unit.
ZUV_TEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
