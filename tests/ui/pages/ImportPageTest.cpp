/*
 * Clicks the import page's buttons while a subclass answers the file choosers with a preset path,
 * then checks the log, the written files and the stored data. One hub serves the whole run, so
 * what an import stores is still there for later tests, while the page is made anew for each.
 * Imports go through importThrough, which waits until the controller is idle before the results
 * are read. Exports are checked straight after the click.
 */
#include "pages/ImportPage.h"
#include "Log.h"
#include "PageTestHelpers.h"
#include "Produto.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "ViewController.h"
#include "widgets/Button.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

using pagetest::click;
using zuvtest::writeFile;

namespace {

// The page with its file dialogs answered by the test.
class ScriptedImportPage : public ImportPage
{
public:
    using ImportPage::ImportPage;

    QString answer; // empty: the operator cancels
    // Records every chooser call, so a test can tell which one was asked and how often. A new page
    // starts with an empty list.
    QStringList captions;
    QStringList proposedNames;

protected:
    // Returns at once, so a click runs through to the export without waiting for an operator.
    QString chooseSaveFile(const QString& caption, const QString& proposedName) override
    {
        captions << caption;
        proposedNames << proposedName;
        return answer;
    }

    QString chooseOpenFile(const QString& caption) override
    {
        captions << caption;
        return answer;
    }
};

const QString codigo = "7891000100103";

// The catalogue names the path it was given in its log: the page must pass a file URL.
bool loggedPath(const QSignalSpy& lines, const QString& prefix, const QString& path)
{
    return pagetest::logged(lines, prefix + QUrl::fromLocalFile(path).toString());
}

} // namespace

class ImportPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ViewController> hub;
    // Holds a raw pointer to the hub, so it is declared after it and destroyed before it.
    std::unique_ptr<ScriptedImportPage> page;

    // Starts an import through the page's button and waits for its end.
    void importThrough(const QString& caption, const QString& path)
    {
        // Both spies are in place before the click so that nothing is missed. wait() needs a
        // signal that arrives while it waits, so the import has to end after the click has
        // returned.
        QSignalSpy finished(&hub->dbController, &DbController::importFinished);
        QSignalSpy lines(Log::instance(), &Log::newLog);
        page->answer = path;
        click(page.get(), caption);
        QVERIFY(finished.wait(15000));
        // The controller is free again only after the rest of the end-of-import work.
        QTRY_VERIFY(!hub->dbController.isImportRunning());
        // The product list read after the import logs from a pool thread: it must be over
        // before the log's spy goes.
        QTRY_VERIFY_WITH_TIMEOUT(!hub->dbController.isReloadRunning(), 15000);
        // Comparing the whole list also shows that the chooser was asked exactly once.
        QCOMPARE(page->captions, QStringList{"Escolha arquivo a importar"});
        QVERIFY(loggedPath(lines, "Importando dados do arquivo ", path));
    }

private slots:
    void initTestCase()
    {
        hub = std::make_unique<ViewController>();
        // Gives the exports a product to write; without it the checks on the file's first
        // characters would have nothing to find.
        QVERIFY(hub->dbController.insertProduct(0, codigo, "Arroz tipo 1", "12,50", "11,00", "0",
                                                "10063021", "0"));
    }

    void init() { page = std::make_unique<ScriptedImportPage>(hub.get()); }

    void cleanup() { page.reset(); }

    // Runs after the last cleanup(), when no page uses the hub any more.
    void cleanupTestCase() { hub.reset(); }

    void exportsToTheChosenFile_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("proposedName");
        QTest::addColumn<bool>("csv");
        QTest::addRow("CSV") << "Exportar\nCSV"
                             << "./produtos.csv" << true;
        QTest::addRow("legado") << "Exportar\nlegado"
                                << "./produtos.txt" << false;
    }

    void exportsToTheChosenFile()
    {
        QFETCH(QString, caption);
        QFETCH(QString, proposedName);
        QFETCH(bool, csv);
        // The name differs from the proposed one, so finding the file here shows that the page
        // used the answer and not its own proposal.
        const QString path = QDir::current().filePath(csv ? "a.csv" : "a.txt");
        page->answer = path;
        QSignalSpy lines(Log::instance(), &Log::newLog);
        click(page.get(), caption);
        QCOMPARE(page->captions, QStringList{"Escolha destino para o arquivo"});
        QVERIFY(loggedPath(lines, "Arquivo: ", path));
        QCOMPARE(page->proposedNames, QStringList{proposedName});

        const QString written = QString::fromLocal8Bit(zuvtest::readFile(path));
        QVERIFY2(written.startsWith(codigo), qPrintable(written));
        if (csv) {
            QVERIFY(written.contains(codigo + ";Arroz tipo 1;"));
        } else {
            // This is the length of the whole file, so it counts on a single product in the store.
            // Qt Test runs slots in the order they are declared, which puts the imports that add
            // products after this test.
            QCOMPARE(written.trimmed().size(), 45);
            QVERIFY(!written.contains(';'));
        }
    }

    void exportPassesTheFileUrlAndFormat_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("formato");
        QTest::addRow("CSV, drive path") << "Exportar\nCSV"
                                         << "C:/tmp/a.csv"
                                         << "file:///C:/tmp/a.csv"
                                         << "Formato: CSV";
        // {dir}: this test's folder, an absolute path.
        QTest::addRow("legado, absolute path") << "Exportar\nlegado"
                                               << "{dir}/produtos.txt"
                                               << "file://{dir}/produtos.txt"
                                               << "Formato: Legado";
    }

    // The catalogue names what it was given: the URL text and the format.
    void exportPassesTheFileUrlAndFormat()
    {
        QFETCH(QString, caption);
        QFETCH(QString, chosen);
        QFETCH(QString, url);
        QFETCH(QString, formato);
        chosen.replace("{dir}", QDir::currentPath());
        url.replace("{dir}", QDir::currentPath());
        page->answer = chosen;
        QSignalSpy lines(Log::instance(), &Log::newLog);
        click(page.get(), caption);
        QStringList told;
        for (const QList<QVariant>& line : lines)
            told << line.at(0).toString();
        // Joined with line breaks, so that a match cannot run from one log line into the next.
        const QString all = told.join('\n');
        // The closing quote pins the end of the message; a URL with anything after it would not
        // match.
        QVERIFY2(all.contains(":: Arquivo: " + url + "'"), qPrintable(all));
        QVERIFY2(all.contains(":: " + formato + "'"), qPrintable(all));
    }

    void cancelledDialogsDoNothing_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addRow("CSV") << "Exportar\nCSV";
        QTest::addRow("legado") << "Exportar\nlegado";
        QTest::addRow("produtos") << "Importação de\nprodutos";
        QTest::addRow("IBPTax") << "Importação\nIBPTax";
    }

    void cancelledDialogsDoNothing()
    {
        QFETCH(QString, caption);
        QCoreApplication::processEvents(); // the store's pending config.ini write
        // Listed after the pending write above, or config.ini could turn up between the two
        // listings and look like the page's doing.
        const QStringList before = QDir::current().entryList(QDir::Files);
        QSignalSpy started(&hub->dbController, &DbController::importStarted);
        page->answer.clear();
        click(page.get(), caption);
        // Shows that the click did reach the chooser; otherwise the checks below would pass for a
        // button that does nothing.
        QCOMPARE(page->captions.size(), 1);
        // Keeps the event loop running for a moment, so that an import started late would still be
        // counted.
        QTest::qWait(50);
        QCOMPARE(started.count(), 0);
        QCOMPARE(QDir::current().entryList(QDir::Files), before);
    }

    void productImportReadsTheChosenFile()
    {
        const QString path = QDir::current().filePath("novos.csv");
        writeFile(path, "7891000200200;Feijao carioca;8,99;8,50;0;07133399;0\n");
        importThrough("Importação de\nprodutos", path);
        // The unique_ptr takes over the returned product. A null means there is no such code, so
        // it is checked before the property is read.
        std::unique_ptr<Produto> produto(hub->dbController.getProduct(QString("7891000200200")));
        QVERIFY(produto);
        QCOMPARE(produto->property("descricao").toString(), QString("Feijao carioca"));
    }

    void ibptaxButtonImportsTheTaxTable()
    {
        const QString path = QDir::current().filePath("ibptax.csv");
        writeFile(path, "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual\n"
                        "22030000;;0;Cervejas;13,45;15,20;18,00\n");
        // The call returns once the import and the reload after it are over, so both lookups below
        // see the final data.
        importThrough("Importação\nIBPTax", path);
        // Rates written with a decimal comma are stored as the numbers they are.
        QCOMPARE(hub->dbController.getIbptax("22030000"), (QStringList{"13.45", "15.2"}));
        // Its lines have seven fields, as a product file would: none may become a product.
        std::unique_ptr<Produto> produto(hub->dbController.getProduct(QString("22030000")));
        QVERIFY(!produto);
    }

    void screenshotOfThePage() { pagetest::screenshot(page.get(), "import"); }
};

ZUV_TEST_MAIN(ImportPageTest)
#include "ImportPageTest.moc"
