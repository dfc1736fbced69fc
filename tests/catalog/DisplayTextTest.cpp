/*
 * Checks the list of texts that Database::getDisplayText builds from a Produto, and the getIbptax
 * rates behind its tax placeholders. init() gives every test default settings, a new Database and
 * a fresh catalogue; a test then sets templates with setTemplates(), adds a rate row where it
 * needs one, and passes the record from product() straight in, with no product row stored.
 * Templates and table names live in the shared Config instance, so they would carry over into the
 * next test if cleanup() did not restore them.
 */
#include "CatalogFixture.h"
#include "Config.h"
#include "Database.h"
#include "Produto.h"
#include "TestMain.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

using catalogtest::LogCapture;

// The four display lines and the IBPTax rates behind them.
class DisplayTextTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noProduct();
    void defaultTemplates();
    void lines_data();
    void lines();
    void longNameAsTheLineShowsIt_data();
    void longNameAsTheLineShowsIt();
    void scaleTemplates_data();
    void scaleTemplates();
    void ibptaxRates_data();
    void ibptaxRates();
    void ibptaxMissing();
    void ibptaxLeadingZerosMatch();
    void ibptaxFromConfiguredNames();

private:
    static void setTemplates(const QStringList& lines, bool keepEmpty);
    std::unique_ptr<Produto> product(const QString& origem = "0") const;
    std::unique_ptr<Database> db;
};

// The settings are restored first, so the Database is created and its catalogue filled under the
// default table and column names, whatever an earlier test configured.
void DisplayTextTest::init()
{
    catalogtest::restoreDefaultSettings();
    db = std::make_unique<Database>();
    catalogtest::freshCatalogue(*db);
}

// The Database goes before the settings change, so none is alive while they are restored.
void DisplayTextTest::cleanup()
{
    db.reset();
    catalogtest::restoreDefaultSettings();
}

void DisplayTextTest::setTemplates(const QStringList& lines, bool keepEmpty)
{
    Config* config = Config::instance();
    for (int i = 0; i < 4; ++i)
        config->setCustomDisplay(QString("custom_linha%1").arg(i + 1), lines.value(i));
    config->setCustomDisplay("custom_exibir_sem_valor", keepEmpty ? "true" : "false");
}

// The outer blanks, the run of three and the tab must all collapse to give the expected "Arroz
// Tipo 1". No scale price is set, so [preco_balanca] has no value here. The ncm is text, while the
// rate rows are added under the number 1006.
std::unique_ptr<Produto> DisplayTextTest::product(const QString& origem) const
{
    auto prod = std::make_unique<Produto>();
    prod->descricao = "  Arroz   Tipo\t1 ";
    prod->varejo = "25,00";
    prod->atacado = "20,00";
    prod->ncm = "1006";
    prod->origem = origem;
    return prod;
}

// A null product is accepted and gives a list of one message, not four lines, so a caller can't
// count on four entries.
void DisplayTextTest::noProduct()
{
    QCOMPARE(db->getDisplayText(nullptr), QStringList{"Produto nao encontrado"});
}

void DisplayTextTest::defaultTemplates()
{
    QCOMPARE(db->getDisplayText(product().get()),
             QStringList({"Arroz Tipo 1", "20,00", "25,00", ""}));
}

void DisplayTextTest::lines_data()
{
    QTest::addColumn<QStringList>("templates");
    QTest::addColumn<bool>("keepEmpty");
    QTest::addColumn<QStringList>("expected");
    // With the setting on, a placeholder without a value takes the whole line with it, label
    // included.
    QTest::addRow("missing value empties the line")
        << QStringList{"[nome]", "Balanca: [preco_balanca]", "", ""} << true
        << QStringList{"Arroz Tipo 1", "", "", ""};
    // With the setting off only the placeholder goes; the label stays, trailing blank included.
    QTest::addRow("marker goes when setting is off")
        << QStringList{"[nome]", "Balanca: [preco_balanca]", "", ""} << false
        << QStringList{"Arroz Tipo 1", "Balanca: ", "", ""};
    QTest::addRow("empty templates move down")
        << QStringList{"[nome]", "", "[preco_varejo]", "[ibptax]"} << true
        << QStringList{"Arroz Tipo 1", "25,00", "10,00", ""};
    QTest::addRow("empty templates stay when off")
        << QStringList{"[nome]", "", "[preco_varejo]", "[ibptax]"} << false
        << QStringList{"Arroz Tipo 1", "", "25,00", "10,00"};
    QTest::addRow("same placeholder twice")
        << QStringList{"[preco_varejo] / [preco_varejo]", "", "", ""} << true
        << QStringList{"25,00 / 25,00", "", "", ""};
    // The national rate of 10 % applies to each price: 25,00 gives 2,50 and 20,00 gives 2,00.
    QTest::addRow("tax values") << QStringList{"[ibptax_varejo]", "[ibptax_atacado]", "", ""}
                                << true << QStringList{"2,50", "2,00", "", ""};
    // An unknown placeholder is ordinary text, not an absent value, so it does not empty the line
    // even with the setting on.
    QTest::addRow("unknown placeholder stays") << QStringList{"[nada] [nome]", "", "", ""} << true
                                               << QStringList{"[nada] Arroz Tipo 1", "", "", ""};
}

// Adds rates of 10 national and 20 imported for every row; product() has origin "0", so [ibptax]
// shows 10,00. The templates change after init() has built the Database, so getDisplayText must
// use the settings as they are at the call.
void DisplayTextTest::lines()
{
    QFETCH(QStringList, templates);
    QFETCH(bool, keepEmpty);
    QFETCH(QStringList, expected);
    catalogtest::addIbptax(1006, 10, 20);
    setTemplates(templates, keepEmpty);
    QCOMPARE(db->getDisplayText(product().get()), expected);
}

void DisplayTextTest::longNameAsTheLineShowsIt_data()
{
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    const QString forty = QString(40, QLatin1Char('a'));
    QTest::addRow("40 characters whole") << forty << "[nome]" << forty;
    // The link cuts any line over 40 characters to 20: 41 of the name keep that.
    QTest::addRow("longer: the first 41") << forty + "bcdefgh"
                                          << "[nome]" << forty + "b";
    // The limit applies to the name alone: the label's six characters come on top of the 41.
    QTest::addRow("label and name") << forty + "bcdefgh"
                                    << "Nome: [nome]"
                                    << "Nome: " + forty + "b";
    // Blanks must collapse before the cut. Cutting the stored text at 41 characters first would
    // leave only "A" and lose the "B".
    QTest::addRow("a run of blanks counts once")
        << "  A" + QString(5000, QLatin1Char(' ')) + "B\t\t"
        << "[nome]"
        << "A B";
    // "Queijo " takes 7 of the 41 characters, which leaves 34 for the x's.
    QTest::addRow("megabytes") << "Queijo " + QString(1 << 22, QLatin1Char('x')) << "[nome]"
                               << "Queijo " + QString(34, QLatin1Char('x'));
}

// The name is built from no more of the description than a display line can show.
void DisplayTextTest::longNameAsTheLineShowsIt()
{
    QFETCH(QString, descricao);
    QFETCH(QString, line);
    QFETCH(QString, shown);
    setTemplates({line, "[preco_varejo]"}, true);
    std::unique_ptr<Produto> prod = product();
    prod->descricao = descricao;
    QCOMPARE(db->getDisplayText(prod.get()).value(0), shown);
}

// The label "kg " stands only in the templates set by scaleTemplates(), so its presence or absence
// tells which set of templates was used.
void DisplayTextTest::scaleTemplates_data()
{
    QTest::addColumn<bool>("isBalanca");
    QTest::addColumn<QString>("showScale");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("scale product")
        << true << "true" << QStringList{"Arroz Tipo 1", "18,75", "", ""};
    QTest::addRow("scale templates off")
        << true << "false" << QStringList{"Arroz Tipo 1", "kg 18,75", "", ""};
    // An ordinary product keeps the common templates even with the setting on; having no scale
    // price, it loses the second line, label included.
    QTest::addRow("ordinary product") << false << "true" << QStringList{"Arroz Tipo 1", "", "", ""};
}

void DisplayTextTest::scaleTemplates()
{
    QFETCH(bool, isBalanca);
    QFETCH(QString, showScale);
    QFETCH(QStringList, expected);
    Config::instance()->setBalanca("custom_exibir_balanca", showScale);
    setTemplates({"[nome]", "kg [preco_balanca]"}, true);
    auto prod = product();
    prod->isBalanca = isBalanca;
    if (isBalanca)
        prod->precoBalanca = "18,75";
    QCOMPARE(db->getDisplayText(prod.get()), expected);
}

void DisplayTextTest::ibptaxRates_data()
{
    QTest::addColumn<double>("aliqnac");
    QTest::addColumn<double>("aliqimp");
    QTest::addColumn<QString>("origem");
    QTest::addColumn<QString>("varejo");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("national") << 10.0 << 20.0 << "0"
                              << "25,00" << QStringList{"10,00", "2,50"};
    QTest::addRow("imported") << 10.0 << 20.0 << "1"
                              << "25,00" << QStringList{"20,00", "5,00"};
    // An empty origin must not fall back to the national rate: 20 % of 25,00 gives 5,00.
    QTest::addRow("empty origin counts as imported") << 10.0 << 20.0 << ""
                                                     << "25,00" << QStringList{"20,00", "5,00"};
    // The rate is rounded to 12,35 before it is applied, so 1.000,00 gives 123,50; the unrounded
    // 12.349 would give 123,49. The price text also has a thousands dot that must be read
    // correctly.
    QTest::addRow("amount from the shown rate") << 12.349 << 0.0 << "0"
                                                << "1.000,00" << QStringList{"12,35", "123,50"};
}

void DisplayTextTest::ibptaxRates()
{
    QFETCH(double, aliqnac);
    QFETCH(double, aliqimp);
    QFETCH(QString, origem);
    QFETCH(QString, varejo);
    QFETCH(QStringList, expected);
    catalogtest::addIbptax(1006, aliqnac, aliqimp);
    setTemplates({"[ibptax]", "[ibptax_varejo]"}, true);
    auto prod = product(origem);
    prod->varejo = varejo;
    QCOMPARE(db->getDisplayText(prod.get()).mid(0, 2), expected);
}

void DisplayTextTest::ibptaxMissing()
{
    setTemplates({"[nome]", "Imposto [ibptax]%", "[ibptax_varejo]", "[preco_varejo]"}, true);
    LogCapture log;
    QCOMPARE(db->getDisplayText(product().get()), QStringList({"Arroz Tipo 1", "", "", "25,00"}));
    QCOMPARE(log.count("INFO", "Busca do ibptax nao encontrou nenhum resultado"), 1);
    QCOMPARE(db->lastError(), QString("0 results"));
    // This is a further lookup, so it comes after the log count has been checked.
    QVERIFY(db->getIbptax("1006").isEmpty());
}

// The code is matched as a number, so leading zeros don't matter. getIbptax returns plain rates
// with a decimal dot, "20" and not "20,00"; the comma and two decimals appear only in the display
// text.
void DisplayTextTest::ibptaxLeadingZerosMatch()
{
    catalogtest::addIbptax(1006, 13.45, 20);
    QCOMPARE(db->getIbptax("00001006"), QStringList({"13.45", "20"}));
}

// The rates come from the configured table and columns; a found row leaves lastError alone.
void DisplayTextTest::ibptaxFromConfiguredNames()
{
    catalogtest::addIbptax(1006, 1, 2); // in the default table: must not be the one read
    QSqlQuery make(Database::getConnection());
    // The table is named taxa "X", with a blank and quotes. SQL doubles each quote inside a quoted
    // name, while Config below gets the plain name, so the lookup has to do the quoting itself.
    QVERIFY(make.exec("CREATE TABLE \"taxa \"\"X\"\"\" (\"ncm\" INTEGER, \"nac\" REAL, "
                      "\"imp\" REAL)"));
    QVERIFY(make.exec("INSERT INTO \"taxa \"\"X\"\"\" VALUES (1006, 13.45, 30)"));
    Config* config = Config::instance();
    config->setDatabase("nome_tabela_ibptax", "taxa \"X\"");
    config->setDatabase("nome_ibptax_codigo", "ncm");
    config->setDatabase("nome_ibptax_aliqnac", "nac");
    config->setDatabase("nome_ibptax_aliqimp", "imp");
    QVERIFY(!db->getProduct("999")); // leaves "0 results"
    QCOMPARE(db->getIbptax("1006"), QStringList({"13.45", "30"}));
    QCOMPARE(db->lastError(), QString("0 results"));
    setTemplates({"[ibptax]", "[ibptax_varejo]"}, true);
    // Origin "1" picks the imported column of the configured table: 30 % of 25,00 is 7,50.
    QCOMPARE(db->getDisplayText(product("1").get()).mid(0, 2), QStringList({"30,00", "7,50"}));
}

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
ZUV_TEST_MAIN(DisplayTextTest)
#include "DisplayTextTest.moc"
