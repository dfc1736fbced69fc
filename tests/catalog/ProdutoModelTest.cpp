/*
 * Checks the product table model, and the sort and filter proxy above it, through the standard
 * item model calls a view would use. Records built by the helpers go into a ProdutoModel; the
 * tests then read texts back through data() on the model or the proxy, or record the signals a
 * change sends. One ownership rule runs through it: the model deletes the records it holds on
 * setList, clear and destruction, while a record taken out by a removal or a replace is left to
 * its creator.
 */
#include "ProdutoModel.h"
#include "Produto.h"
#include "ProdutoSortFilterProxyModel.h"
#include "TestMain.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <algorithm>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

namespace {

// The record has no parent, so whoever ends up holding it, the model or the test, must delete it.
// Fields without a parameter get fixed valid texts.
Produto* produto(int id, const QString& codigo, const QString& descricao = QString(),
                 const QString& varejo = QString(), const QString& origem = QStringLiteral("0"))
{
    auto* p = new Produto;
    p->id = id;
    p->codigo = codigo;
    p->descricao = descricao;
    p->varejo = varejo;
    p->atacado = QStringLiteral("0,00");
    p->pesoqtd = QStringLiteral("0,00");
    p->ncm = QStringLiteral("1006");
    p->origem = origem;
    return p;
}

QList<int> idsOf(const ProdutoModel& model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids << model.index(row, ProdutoModel::IdColumn).data().toInt();
    }
    return ids;
}

// Takes the base class so that the same reading serves the model and the proxy; the texts come in
// the order of the rows shown.
QStringList columnOf(const QAbstractItemModel& model, int column)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        out << model.index(row, column).data().toString();
    }
    return out;
}

// Records a replace or removal takes out stay with their creator: here, `owner`.
Produto* ownedBy(QObject& owner, Produto* p)
{
    // A QObject that the model deletes also leaves its parent's children, so the parent deletes
    // just what the model no longer holds. For this the owner has to be declared before the model
    // and so outlive it.
    p->setParent(&owner);
    return p;
}

// Products 1, 2, ... coded by their id, with these descriptions, held by `owner`.
QList<Produto*> ownedProducts(QObject& owner, const QStringList& descricoes)
{
    QList<Produto*> list;
    for (int i = 0; i < descricoes.size(); ++i) {
        list << ownedBy(owner, produto(i + 1, QString::number(i + 1), descricoes.at(i)));
    }
    return list;
}

} // namespace

class ProdutoModelTest : public QObject
{
    Q_OBJECT

private slots:
    void displaysEightColumns();
    void origemText_data();
    void origemText();
    void headers_data();
    void headers();
    void alignment_data();
    void alignment();
    void otherRolesAndOrientationGiveNothing();
    void removeProdutosReportsProgress();
    void replaceAndRemove();
    void ignoresNullRecords();
    void setListAndClearDeleteRecords();
    void announcesEveryChange_data();
    void announcesEveryChange();
    void sortedRowsFollowTheirProduct_data();
    void sortedRowsFollowTheirProduct();
    void bulkRemovalOnAPoolThreadIsAnnouncedHere();

    void filterContainsIgnoringCase_data();
    void filterContainsIgnoringCase();
    void sortingKeepsTheFilterColumn();
    void sortsByColumnKind_data();
    void sortsByColumnKind();
    void descriptionTooltipIsTheWholeText();
};

void ProdutoModelTest::displaysEightColumns()
{
    ProdutoModel model;
    Produto* p = produto(7, "789", "Arroz", "12,50", "1");
    p->atacado = "10,00";
    p->pesoqtd = "1,50";
    model.addProduto(p);
    QCOMPARE(model.columnCount(), 8);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(columnOf(model, 0), QStringList{"789"});
    const QStringList row{"789", "Arroz", "12,50", "10,00", "1,50", "1006", "Importado", "7"};
    for (int column = 0; column < 8; ++column) {
        QCOMPARE(model.index(0, column).data().toString(), row.at(column));
    }
    // The id comes as a number and not as text, so it can be compared by value. Column 8 lies past
    // the end and gives an invalid index, which has no value.
    QCOMPARE(model.index(0, ProdutoModel::IdColumn).data().type(), QVariant::Int);
    QVERIFY(!model.index(0, 8).data().isValid());
}

// A number other than 0 reads as Importado, so 2 counts like 1. An empty text, or one that is no
// number, reads as Nacional, like 0.
void ProdutoModelTest::origemText_data()
{
    QTest::addColumn<QString>("origem");
    QTest::addColumn<QString>("text");
    QTest::addRow("0") << "0"
                       << "Nacional";
    QTest::addRow("1") << "1"
                       << "Importado";
    QTest::addRow("2") << "2"
                       << "Importado";
    QTest::addRow("abc") << "abc"
                         << "Nacional";
    QTest::addRow("empty") << ""
                           << "Nacional";
}

void ProdutoModelTest::origemText()
{
    QFETCH(QString, origem);
    ProdutoModel model;
    model.addProduto(produto(1, "1", "A", "1,00", origem));
    QTEST(model.index(0, ProdutoModel::OrigemColumn).data().toString(), "text");
}

void ProdutoModelTest::headers_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("text");
    const QStringList names{"Código", "Descrição", "Preço varejo", "Preço atacado",
                            "Peso",   "NCM",       "Origem",       "ID"};
    for (int section = 0; section < names.size(); ++section) {
        QTest::addRow("%d", section) << section << names.at(section);
    }
    // Sections on either side of 0 to 7 get a fixed text instead of an empty value.
    QTest::addRow("8") << 8 << "NAO DEFINIDO";
    QTest::addRow("-1") << -1 << "NAO DEFINIDO";
}

void ProdutoModelTest::headers()
{
    QFETCH(int, section);
    ProdutoModel model;
    QTEST(model.headerData(section, Qt::Horizontal).toString(), "text");
}

// Prices and weight stand to the right; ncm and id stand to the left although they are digits. The
// whole value is compared, so an added vertical flag would fail the test.
void ProdutoModelTest::alignment_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("flag");
    for (int column : {0, 1, 5, 6, 7}) {
        QTest::addRow("%d left", column) << column << int(Qt::AlignLeft);
    }
    for (int column : {2, 3, 4}) {
        QTest::addRow("%d right", column) << column << int(Qt::AlignRight);
    }
}

void ProdutoModelTest::alignment()
{
    QFETCH(int, column);
    ProdutoModel model;
    model.addProduto(produto(1, "1"));
    QTEST(model.index(0, column).data(Qt::TextAlignmentRole).toInt(), "flag");
}

// The model itself gives no tooltip; the one on a description comes from the proxy, as
// descriptionTooltipIsTheWholeText shows.
void ProdutoModelTest::otherRolesAndOrientationGiveNothing()
{
    ProdutoModel model;
    model.addProduto(produto(1, "1"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::EditRole).isValid());
}

void ProdutoModelTest::removeProdutosReportsProgress()
{
    ProdutoModel model;
    // QPointer turns null when its object is deleted, which tells a record that was taken out from
    // one that was destroyed.
    QPointer<Produto> three = produto(3, "3");
    model.setList({three, produto(4, "4"), produto(5, "5")});
    QSignalSpy progress(&model, &ProdutoModel::updateProgress);
    model.removeProdutos({9, 3, 5});
    QCOMPARE(idsOf(model), QList<int>{4});
    // The share is taken of the three ids asked for, not of the two found: 100 / 3 is cut to 33
    // and 200 / 3 to 66. The last value stays below 100.
    QCOMPARE(progress.count(), 2);
    QCOMPARE(progress.at(0).at(0).toInt(), 33);
    QCOMPARE(progress.at(1).at(0).toInt(), 66);
    // Taken out, not deleted.
    QVERIFY(!three.isNull());
    delete three;

    model.removeProdutos({});
    QCOMPARE(idsOf(model), QList<int>{4});
}

// Two records share the id 1, and removal by id has to take both. A replacement goes into the row
// of the record with its id; without such a record the list stays as it is and the model does not
// take the new one, so the test deletes it.
void ProdutoModelTest::replaceAndRemove()
{
    ProdutoModel model;
    model.setList({produto(1, "1", "A"), produto(2, "2", "B"), produto(1, "1", "A bis")});

    Produto* stranger = produto(9, "9", "Z");
    model.replaceProduto(stranger);
    QCOMPARE(idsOf(model), (QList<int>{1, 2, 1}));
    delete stranger;

    QPointer<Produto> old = produto(2, "2", "B");
    model.replaceProduto(produto(2, "2", "B novo"));
    QCOMPARE(columnOf(model, ProdutoModel::DescricaoColumn), (QStringList{"A", "B novo", "A bis"}));
    delete old;

    model.removeProduto(1);
    QCOMPARE(idsOf(model), QList<int>{2});
    model.removeProduto(42);
    QCOMPARE(idsOf(model), QList<int>{2});
}

void ProdutoModelTest::ignoresNullRecords()
{
    ProdutoModel model;
    model.addProduto(nullptr);
    model.replaceProduto(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

// Shows the three moments at which the model deletes its records: a new list deletes the old one,
// clear empties the model, and the destructor deletes what is left when the inner block ends.
void ProdutoModelTest::setListAndClearDeleteRecords()
{
    ProdutoModel model;
    QPointer<Produto> first = produto(1, "1");
    model.addProduto(first);
    QPointer<Produto> second = produto(2, "2");
    model.setList({second});
    QVERIFY(first.isNull());
    QCOMPARE(idsOf(model), QList<int>{2});
    model.clear();
    QVERIFY(second.isNull());
    QCOMPARE(model.rowCount(), 0);

    QPointer<Produto> third = produto(3, "3");
    {
        ProdutoModel scoped;
        scoped.addProduto(third);
    }
    QVERIFY(third.isNull());
}

// The expected codes follow the order of the source, as no sort is set. The origin row matches the
// shown text Importado although the record holds just 1, and the code row finds a 1 anywhere in
// the code.
void ProdutoModelTest::filterContainsIgnoringCase_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("codes");
    QTest::addRow("arroz in the description") << 1 << "arroz" << QStringList{"10", "12"};
    QTest::addRow("upper case filter") << 1 << "TIPO" << QStringList{"10", "11"};
    QTest::addRow("empty filter keeps all") << 1 << "" << QStringList{"10", "11", "12"};
    QTest::addRow("code column") << 0 << "1" << QStringList{"10", "11", "12"};
    QTest::addRow("origem text") << 6 << "import" << QStringList{"11"};
    QTest::addRow("no match") << 1 << "sal" << QStringList{};
}

void ProdutoModelTest::filterContainsIgnoringCase()
{
    QFETCH(int, column);
    QFETCH(QString, filter);
    ProdutoModel model;
    model.setList({produto(10, "10", "Arroz Tipo 1", "12,50"),
                   produto(11, "11", "Feijao tipo 2", "8,00", "1"),
                   produto(12, "12", "Farinha de arroz", "5,00")});
    ProdutoSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Despite its name, setSortColumn chooses the column the filter searches; ordering is asked
    // for through sort().
    proxy.setSortColumn(column);
    proxy.setFilterFixedString(filter);
    QTEST(columnOf(proxy, 0), "codes");
    // The pattern keeps the letters as given, so TIPO stays upper case and case is ignored in the
    // matching itself.
    QCOMPARE(proxy.filterRegExp().pattern(), filter);
}

void ProdutoModelTest::sortingKeepsTheFilterColumn()
{
    ProdutoModel model;
    model.setList({produto(1, "1", "Feijao carioca", "12,50"), produto(2, "2", "Arroz", "8,00"),
                   produto(3, "3", "Feijao preto", "2,50")});
    ProdutoSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setSortColumn(ProdutoModel::DescricaoColumn);
    proxy.setFilterFixedString("feijao");
    // Sorting by price must not move the filter to the price column, where feijao would match
    // nothing. By value 2,50 comes before 12,50, while as text 12,50 would come first.
    proxy.sort(ProdutoModel::VarejoColumn, Qt::AscendingOrder);
    QCOMPARE(proxy.sortColumn(), int(ProdutoModel::DescricaoColumn));
    QCOMPARE(columnOf(proxy, 1), (QStringList{"Feijao preto", "Feijao carioca"}));
    // A change of the catalogue filters again, still on the description.
    proxy.invalidate();
    QCOMPARE(columnOf(proxy, 1), (QStringList{"Feijao preto", "Feijao carioca"}));
    // Now the filter reads the price: ,50 is found in 12,50 and 2,50 but not in 8,00, so Arroz
    // drops out again. The order by price from the earlier sort() still holds.
    proxy.setSortColumn(ProdutoModel::VarejoColumn);
    proxy.setFilterFixedString(",50");
    QCOMPARE(columnOf(proxy, 1), (QStringList{"Feijao preto", "Feijao carioca"}));
}

// Most number cases have values whose text order differs, so a plain text sort would be noticed:
// 1.234,56 starts with 1 but comes last, and ncm 7133319 comes before 10063021.
void ProdutoModelTest::sortsByColumnKind_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("ascending");
    QTest::addRow("retail price by value")
        << int(ProdutoModel::VarejoColumn)
        << QStringList{"9,90", "1.234,56", "12,90", "1,99", "129,90"}
        << QStringList{"1,99", "9,90", "12,90", "129,90", "1.234,56"};
    QTest::addRow("empty price first") << int(ProdutoModel::VarejoColumn)
                                       << QStringList{"5,00", "", "0,00"}
                                       << QStringList{"", "0,00", "5,00"};
    QTest::addRow("wholesale price by value") << int(ProdutoModel::AtacadoColumn)
                                              << QStringList{"100,00", "9,00", "10,00"}
                                              << QStringList{"9,00", "10,00", "100,00"};
    QTest::addRow("weight by value") << int(ProdutoModel::PesoColumn)
                                     << QStringList{"1.000,00", "0,50", "10,50"}
                                     << QStringList{"0,50", "10,50", "1.000,00"};
    QTest::addRow("ncm by value") << int(ProdutoModel::NcmColumn)
                                  << QStringList{"10063021", "7133319", "17019900", "1006"}
                                  << QStringList{"1006", "7133319", "10063021", "17019900"};
    // The shown texts would put Importado before Nacional; national products must come first all
    // the same.
    QTest::addRow("origin national first") << int(ProdutoModel::OrigemColumn)
                                           << QStringList{"1", "0", "1", "0"}
                                           << QStringList{"Nacional", "Nacional", "Importado",
                                                          "Importado"};
    QTest::addRow("code as text") << int(ProdutoModel::CodigoColumn)
                                  << QStringList{"789", "1000", "20"}
                                  << QStringList{"1000", "20", "789"};
    // Case-sensitive text order, as the standard comparison gives it.
    QTest::addRow("description as text") << int(ProdutoModel::DescricaoColumn)
                                         << QStringList{"B", "C", "a"}
                                         << QStringList{"B", "C", "a"};
    QTest::addRow("id as number") << int(ProdutoModel::IdColumn) << QStringList{"10", "2", "33"}
                                  << QStringList{"2", "10", "33"};
}

void ProdutoModelTest::sortsByColumnKind()
{
    QFETCH(int, column);
    QFETCH(QStringList, values);
    QFETCH(QStringList, ascending);
    QList<Produto*> list;
    for (int i = 0; i < values.size(); ++i) {
        Produto* p = produto(i + 1, QString::number(i + 1));
        const QString& value = values.at(i);
        switch (column) {
        case ProdutoModel::CodigoColumn: p->codigo = value; break;
        case ProdutoModel::DescricaoColumn: p->descricao = value; break;
        case ProdutoModel::VarejoColumn: p->varejo = value; break;
        case ProdutoModel::AtacadoColumn: p->atacado = value; break;
        case ProdutoModel::PesoColumn: p->pesoqtd = value; break;
        case ProdutoModel::NcmColumn: p->ncm = value; break;
        case ProdutoModel::OrigemColumn: p->origem = value; break;
        default: p->id = value.toInt(); break;
        }
        list << p;
    }
    ProdutoModel model;
    model.setList(list);
    ProdutoSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(column, Qt::AscendingOrder);
    QCOMPARE(columnOf(proxy, column), ascending);
    proxy.sort(column, Qt::DescendingOrder);
    // Reversing gives the right descending order even with equal entries, as in the origin row,
    // because they read the same whichever comes first.
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(columnOf(proxy, column), ascending);
}

void ProdutoModelTest::descriptionTooltipIsTheWholeText()
{
    ProdutoModel model;
    model.setList({produto(1, "1", "Feijao carioca tipo 1 marca boa pacote 1 kg", "9,90")});
    ProdutoSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.index(0, ProdutoModel::DescricaoColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Feijao carioca tipo 1 marca boa pacote 1 kg"));
    QVERIFY(!proxy.index(0, ProdutoModel::CodigoColumn).data(Qt::ToolTipRole).isValid());
}

// The numbers are rows, not ids: a new record lands at row 3 behind the three present, and id 2
// sits at row 1. Removing several is told as one layout change instead of a signal per row, and an
// unknown id sends nothing.
void ProdutoModelTest::announcesEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("announced");
    QTest::addRow("add") << "add"
                         << "inserted 3..3";
    QTest::addRow("replace") << "replace"
                             << "changed 1..1";
    QTest::addRow("remove one") << "remove"
                                << "removed 0..0";
    QTest::addRow("remove an unknown id") << "remove unknown"
                                          << "";
    QTest::addRow("remove several") << "remove several"
                                    << "layout";
    QTest::addRow("remove several unknown") << "remove several unknown"
                                            << "";
    QTest::addRow("new list") << "set list"
                              << "reset";
    QTest::addRow("clear") << "clear"
                           << "reset";
}

void ProdutoModelTest::announcesEveryChange()
{
    QFETCH(QString, change);
    QObject owner;
    ProdutoModel model;
    // The list is set before the signals are connected, so its own reset is not recorded.
    model.setList(ownedProducts(owner, {"A", "B", "C"}));
    QStringList announced;
    // Builds a slot that notes a range of rows under the given word. The returned lambda keeps
    // just the pointer, which stays valid because the callers pass string literals.
    const auto range = [&announced](const char* what) {
        return [&announced, what](const QModelIndex&, int first, int last) {
            announced << QString("%1 %2..%3").arg(what).arg(first).arg(last);
        };
    };
    connect(&model, &QAbstractItemModel::rowsInserted, this, range("inserted"));
    connect(&model, &QAbstractItemModel::rowsRemoved, this, range("removed"));
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&announced](const QModelIndex& from, const QModelIndex& to) {
                // A view refreshes the cells that dataChanged names, so a replaced record must
                // announce its row from the first column to the last. A shorter range adds words
                // that make the comparison fail.
                const bool wholeRow =
                    from.column() == 0 && to.column() == ProdutoModel::ColumnCount - 1;
                announced << QString("changed %1..%2%3")
                                 .arg(from.row())
                                 .arg(to.row())
                                 .arg(wholeRow ? "" : " (part of the row)");
            });
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { announced << "reset"; });
    connect(&model, &QAbstractItemModel::layoutChanged, this, [&] { announced << "layout"; });

    if (change == "add")
        model.addProduto(ownedBy(owner, produto(4, "4", "D")));
    else if (change == "replace")
        model.replaceProduto(ownedBy(owner, produto(2, "2", "B novo")));
    else if (change == "remove")
        model.removeProduto(1);
    else if (change == "remove unknown")
        model.removeProduto(42);
    else if (change == "remove several")
        model.removeProdutos({3, 1});
    else if (change == "remove several unknown")
        model.removeProdutos({7, 8});
    else if (change == "set list")
        model.setList({ownedBy(owner, produto(5, "5", "E"))});
    else
        model.clear();
    QTEST(announced.join(", "), "announced");
}

// Ids follow the order of the list in the test, so id 2 is Arroz D, at sorted row 3. Adding Aaa
// pushes it to row 4, and turning Arroz B into Zzz pulls it up to row 2. An empty text means the
// selection is gone.
void ProdutoModelTest::sortedRowsFollowTheirProduct_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("followed");
    QTest::addRow("another removed") << "remove 1"
                                     << "Arroz D";
    QTest::addRow("others removed together") << "remove 1 5"
                                             << "Arroz D";
    QTest::addRow("one inserted before it") << "add"
                                            << "Arroz D";
    QTest::addRow("another renamed") << "replace"
                                     << "Arroz D";
    QTest::addRow("itself removed") << "remove 2"
                                    << "";
    QTest::addRow("itself removed with others") << "remove 2 4"
                                                << "";
}

// A selection in a sorted view rests on a product: it stays on that product, or goes.
void ProdutoModelTest::sortedRowsFollowTheirProduct()
{
    QFETCH(QString, change);
    QObject owner;
    ProdutoModel model;
    model.setList(ownedProducts(owner, {"Arroz B", "Arroz D", "Arroz A", "Arroz C", "Arroz E"}));
    ProdutoSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(ProdutoModel::DescricaoColumn);
    QCOMPARE(columnOf(proxy, ProdutoModel::DescricaoColumn),
             (QStringList{"Arroz A", "Arroz B", "Arroz C", "Arroz D", "Arroz E"}));
    // A persistent index is moved by what the model and the proxy announce, so a change told with
    // the wrong signal could leave it on another product.
    const QPersistentModelIndex chosen = proxy.index(3, ProdutoModel::DescricaoColumn);

    if (change.startsWith("remove ")) {
        QList<int> ids;
        // The ids stand after the seven characters of "remove ", so "remove 1 5" gives 1 and 5.
        // One id goes through removeProduto and several through removeProdutos, which announce the
        // change in different ways.
        for (const QString& id : change.mid(7).split(' '))
            ids << id.toInt();
        if (ids.size() == 1)
            model.removeProduto(ids.first());
        else
            model.removeProdutos(ids);
    } else if (change == "add") {
        model.addProduto(ownedBy(owner, produto(6, "6", "Aaa")));
    } else {
        model.replaceProduto(ownedBy(owner, produto(1, "1", "Zzz")));
    }
    // What the catalogue controller does after each change.
    proxy.invalidate();
    // An index whose row is gone is invalid and reads as an empty text.
    QTEST(chosen.data().toString(), "followed");
}

void ProdutoModelTest::bulkRemovalOnAPoolThreadIsAnnouncedHere()
{
    QObject owner;
    ProdutoModel model;
    QList<Produto*> list;
    for (int id = 1; id <= 6; ++id) {
        list << ownedBy(owner, produto(id, QString::number(id)));
    }
    model.setList(list);
    ProdutoSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Without a sort the proxy keeps the source order, so row 4 is product 5. Once 2 and 4 are
    // gone, the index must have moved to row 2 with it.
    const QPersistentModelIndex kept = proxy.index(4, 0);
    QList<QThread*> announcedOn;
    // A direct connection runs the lambda on the thread that sends the signal. The default kind
    // would queue a signal from the pool to this thread and so hide where it was sent.
    connect(
        &model, &QAbstractItemModel::layoutAboutToBeChanged, this,
        [&] { announcedOn << QThread::currentThread(); }, Qt::DirectConnection);
    QtConcurrent::run(&model, &ProdutoModel::removeProdutos, QList<int>{2, 4}).waitForFinished();
    // waitForFinished does not run the event loop, so a change handed over to this thread may
    // still be waiting. QTRY_COMPARE processes events until the rows are gone or its time is up.
    QTRY_COMPARE(model.rowCount(), 4);
    // A single entry shows that both removals were told in one layout change, on the thread where
    // the model and the proxy live.
    QCOMPARE(announcedOn, QList<QThread*>{QThread::currentThread()});
    QCOMPARE(idsOf(model), (QList<int>{1, 3, 5, 6}));
    QCOMPARE(kept.data().toString(), QString("5"));
}

// The class has Q_OBJECT inside a .cpp file, so its meta-object code comes from the .moc file,
// which must be included after the class definition.
ZUV_TEST_MAIN(ProdutoModelTest)
#include "ProdutoModelTest.moc"
