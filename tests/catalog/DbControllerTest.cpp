/*
 * Drives a DbController against a fresh SQLite catalogue and small CSV files in the current
 * folder, and judges it by what comes out: signals, log lines, proxy model rows, table rows and
 * files left on disk. Qt Test runs init() before each test and data row, so a test starts with
 * automatic import off; one that wants an import at start writes the file and the settings before
 * it builds its controller. Imports and reloads work in the background and report through the
 * event loop. A test that needs such work still under way therefore keeps the loop from running,
 * and one that needs it over waits for a signal or calls waitForIdle().
 */
#include "DbController.h"
#include "CatalogFixture.h"
#include "Config.h"
#include "Database.h"
#include "Log.h"
#include "Produto.h"
#include "ProdutoModel.h"
#include "ProdutoSortFilterProxyModel.h"
#include "FailingLookup.h"
#include "TestMain.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <limits>
#include <memory>

using namespace catalogtest;

namespace {

// An absolute file URL of a file in the current folder.
QString absoluteUrlOf(const QString& name)
{
    // The current folder is read at the time of the call, so the URL points into the folder the
    // running test works in. The import calls below take their file in this URL form, while the
    // setting for the automatic file holds a plain path.
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(name)).toString();
}

// Product lines with codes 1 to count: csvLines(2) gives "1;Produto 1;1,00;0;0;0;0" and "2;Produto
// 2;1,00;0;0;0;0". The last line ends in a line feed too, so counting line feeds gives the number
// of products, which the test of the replaced file relies on. A count of 0 gives an empty array.
QByteArray csvLines(int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i) {
        out += QByteArray::number(i) + ";Produto " + QByteArray::number(i) + ";1,00;0;0;0;0\n";
    }
    return out;
}

// A QVERIFY that fails in a helper returns from the helper alone: the failure is recorded, but the
// calling test goes on. The same holds for fillCatalogue() and waitForIdle().
void setSistema(const char* key, const QString& value)
{
    QVERIFY(Config::instance()->setSistema(QLatin1String(key), value));
}

// Rows "Grande n" with codes from 1000001 on, in one statement.
void fillCatalogue(int count)
{
    // The codes start far above those of csvLines(), so a later import adds products instead of
    // meeting stored ones: a count of 3 stores 1000001 to 1000003. The recursion begins with a
    // fixed row 1, so the count has to be at least 1; 0 would still insert one row.
    QSqlQuery query(Database::getConnection());
    QVERIFY2(query.exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO produto (codigo, descricao, preco_varejo, preco_atacado, pesoqtd, "
                 "ncm, origem) SELECT 1000000 + i, 'Grande ' || i, 100, 0, 0, 0, 0 FROM n")
                             .arg(count)),
             qPrintable(query.lastError().text()));
}

// Reads the display text from top to bottom in the order of the model it is given. Passed the
// proxy, it therefore shows the filtered and sorted view, not the order of the table.
QStringList column(QAbstractItemModel* model, int col)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        out << model->index(row, col).data().toString();
    }
    return out;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration and feeds a slot from the one
// of the same name ending in _data. waitForIdle() is declared outside the slots so that it is not
// run as a test.
class DbControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void intervalFromSetting_data();
    void intervalFromSetting();
    void controllerWithoutAutomaticImportNeverStartsTimer();
    void oneImportAtATime();
    void importErrorEndsTheImport();
    void finishedImportIsRelayedBeforeReload();
    void reloadAfterImportLeavesEventLoopRunning();
    void newerReloadWins();
    void changeDuringReloadIsKept_data();
    void changeDuringReloadIsKept();
    void automaticImportAtStartDeletesFile();
    void automaticImportWaitsForFileToStopGrowing();
    void disablingDuringTheWaitImportsNothing();
    void requestImportDuringAutomaticImportStartsNothing();
    void automaticImportKeepsFileWhenDeletionOff();
    void fileReplacedDuringImportIsImportedNext_data();
    void fileReplacedDuringImportIsImportedNext();
    void automaticImportWithoutFile();
    void requestedImportsNeverDeleteAutomaticFile();
    void tickDuringImportStartsNothing();
    void productEditsKeepModelInStep();
    void lookupWaitsForACommit();
    void failedLookupIsToldApart_data();
    void failedLookupIsToldApart();
    void duplicateInsertLeavesModelUnchanged();
    void bulkDeleteUsesProxyRows();
    void failedBulkDeleteEmitsNothing();
    void destructionWaitsForRunningImport();
    void enableAutoDeleteOnlyLogs();

private:
    void waitForIdle(DbController& controller);
};

void DbControllerTest::init()
{
    // Pool threads keep their connection to the previous folder's file: let them go.
    QThreadPool::globalInstance()->waitForDone();
    // Needed only to set up the new catalogue; it is gone when init() returns, before the test
    // builds a controller with a Database of its own.
    Database catalogue;
    freshCatalogue(catalogue);
    restoreDefaultSettings();
    // Automatic import is off unless a test turns it on, while deletion after it is on. The
    // interval of 3600 minutes is 60 hours, so the periodic timer cannot fire within a test; tests
    // that need a tick call autoLoadData() themselves.
    setSistema("importacao_automatica", "0");
    setSistema("exclusao_automatica", "1");
    setSistema("importacao_automatica_intervalo", "3600");
    setSistema("importacao_automatica_dir", QDir::current().absoluteFilePath("auto.csv"));
    // Each look at the automatic-import file comes this soon after the last one.
    DbController::setSettleWait(10);
}

void DbControllerTest::waitForIdle(DbController& controller)
{
    // Both flags are tested in one condition because a finished import is followed by a reload;
    // waiting for the import alone could return before the model has its rows. The macro keeps the
    // event loop running, without which neither flag would change.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isImportRunning() && !controller.isReloadRunning(),
                             30000);
}

void DbControllerTest::intervalFromSetting_data()
{
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<int>("ms");
    // One minute is the lowest interval: zero, negative numbers, an empty text and a text that is
    // no number all give 60000 ms.
    QTest::addRow("0") << "0" << 60000;
    QTest::addRow("-5") << "-5" << 60000;
    QTest::addRow("abc") << "abc" << 60000;
    QTest::addRow("empty") << "" << 60000;
    QTest::addRow("1") << "1" << 60000;
    // The largest setting here that is used as it stands: 3600 * 60000 = 216000000 ms, which fits
    // an int.
    QTest::addRow("3600") << "3600" << 3600 * 60000;
    // 40000 * 60000 = 2400000000 is above the int maximum of 2147483647, so the product must not
    // be computed in 32 bits. The last minute count that fits is 35791, which gives 2147460000 ms.
    QTest::addRow("too large is clamped") << "40000" << std::numeric_limits<int>::max();
    QTest::addRow("beyond 32 bits is clamped") << "99999999999" << std::numeric_limits<int>::max();
    // Too many digits for a 64-bit integer, yet the result is the maximum and not the one minute
    // that "abc" gets. Overflow has to be told apart from a text that is no number.
    QTest::addRow("beyond 64 bits is clamped")
        << "99999999999999999999999" << std::numeric_limits<int>::max();
    QTest::addRow("large negative") << "-99999999999" << 60000;
}

void DbControllerTest::intervalFromSetting()
{
    QFETCH(QString, minutes);
    setSistema("importacao_automatica_intervalo", minutes);
    DbController controller(nullptr, false);
    // Capturing starts after the controller is built, so the counts below cover only what
    // switching on and off writes.
    LogCapture log;
    controller.enableAutoImport(true);
    QVERIFY(controller.isAutoImportActive());
    QTEST(controller.autoImportInterval(), "ms");
    QCOMPARE(log.count("INFO", "Importacao automatica habilitada"), 1);
    // The log shows the setting as it was entered, not the interval in use: for "40000" the line
    // says 40000 although the timer was clamped, and for "abc" it says abc although it runs every
    // minute.
    QCOMPARE(log.count("INFO", "Intervalo de tempo da importacao (minutos): " + minutes), 1);
    controller.enableAutoImport(false);
    QVERIFY(!controller.isAutoImportActive());
    QCOMPARE(log.count("INFO", "Importacao automatica desabilitada"), 1);
}

void DbControllerTest::controllerWithoutAutomaticImportNeverStartsTimer()
{
    // Setting and file would both allow an import here; the constructor's false argument alone has
    // to hold it back.
    setSistema("importacao_automatica", "1");
    writeFile("auto.csv", csvLines(2));
    DbController controller(nullptr, false);
    QVERIFY(!controller.isAutoImportActive());
    QVERIFY(!controller.isImportRunning());
    QVERIFY(controller.isDbOk());
    // Gives a start that was only posted to the event loop its chance to run, so that the file
    // still being there means something.
    QCoreApplication::processEvents();
    QVERIFY(QFile::exists("auto.csv"));
}

void DbControllerTest::oneImportAtATime()
{
    writeFile("a.csv", csvLines(3));
    DbController controller(nullptr, false);
    LogCapture log;
    QSignalSpy started(&controller, &DbController::importStarted);
    QSignalSpy finished(&controller, &DbController::importFinished);

    // No event loop runs between these three calls, so the end of the first import cannot reach
    // the controller before the other two arrive. They are refused whatever their kind: three
    // calls give one importStarted and two log lines.
    controller.importProducts(absoluteUrlOf("a.csv"));
    controller.importProducts(absoluteUrlOf("a.csv"));
    controller.importIbptax(absoluteUrlOf("a.csv"));
    QCOMPARE(log.count("INFO", QStringLiteral("Existe outra importação em andamento")), 2);
    QCOMPARE(started.count(), 1);
    QVERIFY(finished.wait(10000));
    waitForIdle(controller);

    // The refusal must not outlast the import: once the controller is idle, the same file is
    // accepted again.
    controller.importProducts(absoluteUrlOf("a.csv"));
    QCOMPARE(started.count(), 2);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 2);
}

void DbControllerTest::importErrorEndsTheImport()
{
    writeFile("vazio.csv", QByteArray());
    DbController controller(nullptr, false);
    QSignalSpy errors(&controller, &DbController::importError);
    controller.importProducts(absoluteUrlOf("vazio.csv"));
    // Even an empty file makes the call return with the import counted as running. The error comes
    // later as a signal, which is why the spy waits for it.
    QVERIFY(controller.isImportRunning());
    QVERIFY(errors.wait(10000));
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Formato inválido"));
    // Polled rather than checked once, because the flag may still be set while importError is
    // being delivered.
    QTRY_VERIFY(!controller.isImportRunning());
}

void DbControllerTest::finishedImportIsRelayedBeforeReload()
{
    writeFile("a.csv", csvLines(4));
    DbController controller(nullptr, false);
    ProdutoSortFilterProxyModel* proxy = controller.getProxyModel();
    QList<int> rowsSeen;
    // Connected before the spy, so the values are noted by the time finished.wait() returns. Each
    // delivery adds two entries, the number of rows shown and whether the import still counts as
    // running.
    connect(&controller, &DbController::importFinished,
            [&] { rowsSeen << proxy->rowCount() << int(controller.isImportRunning()); });
    QSignalSpy progress(&controller, &DbController::updateProgress);
    QSignalSpy finished(&controller, &DbController::importFinished);
    controller.importProducts(absoluteUrlOf("a.csv"));
    QVERIFY(finished.wait(10000));
    // Relayed first, then the model is reloaded, then the import counts as ended.
    QCOMPARE(rowsSeen, (QList<int>{0, 1}));
    waitForIdle(controller);
    QCOMPARE(proxy->rowCount(), 4);
    // One report for each of the four lines, the last of them at 100 percent.
    QCOMPARE(progress.count(), 4);
    QCOMPARE(progress.last().at(0).toInt(), 100);
}

void DbControllerTest::reloadAfterImportLeavesEventLoopRunning()
{
    // Large enough that reading it takes many turns of the event loop.
    const int stored = 100000;
    fillCatalogue(stored);
    writeFile("a.csv", csvLines(3));
    DbController controller(nullptr, false);
    ProdutoSortFilterProxyModel* proxy = controller.getProxyModel();
    // A controller built without automatic import fills its model in the constructor. The stored
    // rows are there before the import, so the later count can only come from the reload.
    QCOMPARE(proxy->rowCount(), stored);

    QTimer tick; // stands for the controller's tick on this thread
    tick.setInterval(1);
    int ticks = 0;
    // -1 stands for "not filled yet", so that 0 keeps its own meaning: the model was filled
    // without a single turn of the timer in between.
    int ticksWhenFilled = -1;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    // Ticks count only from the end of the import on. Those of the import itself would hide a
    // reload that blocks this thread.
    connect(&controller, &DbController::importFinished, [&] { tick.start(); });
    connect(&controller, &DbController::produtosChanged, [&] {
        // Takes the tick count once, at the first report that finds the model complete with 100003
        // rows. Earlier reports and later ones leave it alone.
        if (tick.isActive() && ticksWhenFilled < 0 && proxy->rowCount() == stored + 3)
            ticksWhenFilled = ticks;
    });
    controller.importProducts(absoluteUrlOf("a.csv"));
    QTRY_VERIFY_WITH_TIMEOUT(ticksWhenFilled >= 0, 60000);
    QVERIFY2(ticksWhenFilled > 0, "the event loop stood still while the products were read");
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isReloadRunning(), 60000);
    QCOMPARE(proxy->rowCount(), stored + 3);
    // Skips the 100000 rows stored beforehand, leaving the three products the file added at the
    // end.
    QCOMPARE(column(proxy, ProdutoModel::DescricaoColumn).mid(stored),
             (QStringList{"Produto 1", "Produto 2", "Produto 3"}));
}

void DbControllerTest::newerReloadWins()
{
    fillCatalogue(20000); // long enough a read that its result comes after the wait below
    writeFile("a.csv", csvLines(3));
    DbController controller(nullptr, false);
    ProdutoSortFilterProxyModel* proxy = controller.getProxyModel();
    // The catalogue reports each read of the product list on the thread that read it, once
    // it has all the rows; an import reports none.
    Database* catalogue = controller.findChild<Database*>();
    QVERIFY(catalogue);
    // Raised on the thread that did the read and polled on this one, hence atomic. The direct
    // connection makes the count rise even while this thread runs no event loop. The load done by
    // the constructor came before the connection and is not counted.
    std::atomic<int> reads{0};
    connect(catalogue, &Database::produtosChanged, catalogue, [&reads] { ++reads; },
            Qt::DirectConnection);
    QSignalSpy finished(&controller, &DbController::importFinished);
    controller.importProducts(absoluteUrlOf("a.csv"));
    QVERIFY(finished.wait(30000));
    // The reload starts from an event of its own, which may still be waiting.
    QDeadlineTimer deadline(30000);
    while (reads == 0 && !controller.isReloadRunning() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    // The reload after the import. Waiting here without the event loop keeps its result
    // from reaching the model before the load below.
    while (reads == 0 && controller.isReloadRunning() && !deadline.hasExpired())
        QThread::msleep(5);
    QCOMPARE(reads.load(), 1);

    QSqlQuery query(Database::getConnection());
    // Makes the finished read out of date: it holds 20003 products, while the table now has the 3
    // imported ones. loadData() then reads the new state while the older result still waits to be
    // delivered.
    QVERIFY(query.exec("DELETE FROM produto WHERE descricao LIKE 'Grande %'"));
    QVERIFY(controller.loadData());
    QCOMPARE(proxy->rowCount(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isReloadRunning(), 30000);
    // Lets the older result arrive if it is still queued. It has to be dropped; if it were
    // applied, the deleted "Grande" products would be back in the model.
    QCoreApplication::processEvents();
    QCOMPARE(column(proxy, ProdutoModel::CodigoColumn), (QStringList{"1", "2", "3"}));
}

void DbControllerTest::changeDuringReloadIsKept_data()
{
    // The text selects the branch in the test body; anything other than insert, update or delete
    // takes the bulk delete.
    QTest::addColumn<QString>("change");
    QTest::addRow("product added") << "insert";
    QTest::addRow("product saved") << "update";
    QTest::addRow("product deleted") << "delete";
    QTest::addRow("products deleted") << "bulk delete";
}

// The list read after an import, once a product changed from the form after it was read,
// does not take the model back to before the change: the newest state is shown.
void DbControllerTest::changeDuringReloadIsKept()
{
    QFETCH(QString, change);
    // Stored before the controller is built, so the model shows it from the start and the bulk
    // delete can find its row.
    const int id = addRow("500", "Antes", 100);
    writeFile("a.csv", csvLines(3));
    DbController controller(nullptr, false);
    ProdutoSortFilterProxyModel* proxy = controller.getProxyModel();
    QSignalSpy finished(&controller, &DbController::importFinished);
    controller.importProducts(absoluteUrlOf("a.csv"));
    // No event loop runs from here to the change, so the list read after the import
    // cannot reach the model before it: the import's end reaches the controller alone,
    // which starts the read, and the read ends.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // Delivers the queued calls addressed to the controller and nothing else. A full
    // processEvents() could go on to hand over the result of the read and spoil the order the test
    // needs.
    QCoreApplication::sendPostedEvents(&controller, QEvent::MetaCall);
    QCOMPARE(finished.count(), 1);
    QVERIFY(controller.isReloadRunning());
    // Waits until the read is over. Its list was taken before the change below, and its result has
    // not been delivered yet.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));

    if (change == "insert") {
        QVERIFY(controller.insertProduct(0, "600", "Novo", "1,00", "0", "0", "0", "0"));
    } else if (change == "update") {
        QVERIFY(controller.updateProduct(id, "500", "Depois", "1,00", "0", "0", "0", "0"));
    } else if (change == "delete") {
        QVERIFY(controller.deleteProduct(id));
    } else {
        // Bulk deletion takes row numbers of the proxy as text, not ids or codes, so the row of
        // code 500 is looked up first.
        const int row = column(proxy, ProdutoModel::CodigoColumn).indexOf("500");
        QVERIFY(row >= 0);
        QVERIFY(controller.deleteProducts({QString::number(row)}));
    }
    waitForIdle(controller);
    // The change may itself have set off another read. The pool has to be empty and its last
    // events handled before the model can be called final.
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 30000);
    QCoreApplication::processEvents();

    // The table itself is the yardstick, in the order of its ids. With one product stored and
    // three imported, an insert leaves five rows, an update four and either delete three.
    QSqlQuery stored(Database::getConnection());
    QVERIFY(stored.exec("SELECT codigo || ' ' || descricao FROM produto ORDER BY id"));
    QStringList expected;
    while (stored.next())
        expected << stored.value(0).toString();
    QStringList shown;
    for (int row = 0; row < proxy->rowCount(); ++row) {
        shown << proxy->index(row, ProdutoModel::CodigoColumn).data().toString() + ' ' +
                     proxy->index(row, ProdutoModel::DescricaoColumn).data().toString();
    }
    QCOMPARE(shown, expected);
}

void DbControllerTest::automaticImportAtStartDeletesFile()
{
    writeFile("auto.csv", csvLines(5));
    setSistema("importacao_automatica", "1");
    LogCapture log;
    // The default arguments allow the automatic import. It counts as running as soon as the
    // constructor returns, although the file is still being watched for growth.
    DbController controller;
    QVERIFY(controller.isAutoImportActive());
    QVERIFY(controller.isImportRunning());
    QVERIFY(controller.isAutomaticImportRunning());
    QCOMPARE(log.count("INFO", "Arquivo encontrado, iniciando importacao..."), 1);
    // Filled when the import finishes, not at construction.
    QCOMPARE(controller.getProxyModel()->rowCount(), 0);

    waitForIdle(controller);
    QCOMPARE(controller.getProxyModel()->rowCount(), 5);
    QVERIFY(!QFile::exists("auto.csv"));
    QCOMPARE(log.count("INFO", "Importacao finalizada. Apagando arquivo..."), 1);
    QCOMPARE(log.count("INFO", "Arquivo apagado com sucesso"), 1);

    // A timer tick with the file gone only logs.
    QSignalSpy started(&controller, &DbController::importStarted);
    // Called directly in place of the timer, whose interval is far longer than the test.
    controller.autoLoadData();
    QCOMPARE(started.count(), 0);
    QCOMPARE(log.count("INFO", "Arquivo nao encontrado."), 1);
    QVERIFY(!controller.isImportRunning());

    // The next tick with a new file announces the import twice, once the file is steady.
    writeFile("auto.csv", csvLines(7));
    controller.autoLoadData();
    QTRY_COMPARE(started.count(), 2);
    waitForIdle(controller);
    // Seven rows and not twelve: codes 1 to 5 were already stored by the first import, so only 6
    // and 7 are new.
    QCOMPARE(controller.getProxyModel()->rowCount(), 7);
    QVERIFY(!QFile::exists("auto.csv"));
}

// A shop system still writing the file when the program starts: each look finds it grown,
// and only the file as it ends up (its last line without a line end) is imported.
void DbControllerTest::automaticImportWaitsForFileToStopGrowing()
{
    writeFile("auto.csv", "7890000000545;Produto 545;3,99\n"
                          "7890000000546;Produto 546;4,99\n"
                          "7890000000547;Produto 547;1");
    // The pieces complete the price that was cut off: "1" + "2" + ",50" gives 12,50. An import
    // that came too early would store product 547 with a price of 1 or 12.
    QStringList rest{"2", ",50\n", "7890000000548;Produto 548;3,00"};
    setSistema("importacao_automatica", "1");
    LogCapture log;
    // The writer goes on right after each look, before the next one can come.
    QMetaObject::Connection writer = connect(
        Log::instance(), &Log::newLog, this,
        [&rest](const QString& line) {
            if (rest.isEmpty() || !(line.contains("Arquivo encontrado") ||
                                    line.contains("Arquivo ainda em gravacao")))
                return;
            QFile file("auto.csv");
            QVERIFY(file.open(QIODevice::Append));
            file.write(rest.takeFirst().toUtf8());
        },
        Qt::DirectConnection);
    DbController controller;
    waitForIdle(controller);
    // The connection's context is the test object, which outlives this function, while the lambda
    // refers to the local list. Left connected, it would use a dead reference at the next log
    // line.
    disconnect(writer);
    QVERIFY(rest.isEmpty());
    // Three pieces give three looks that find the file grown. The fourth finds it unchanged and
    // starts the single import.
    QCOMPARE(log.count("INFO", "Arquivo ainda em gravacao, nova tentativa em instantes"), 3);
    QCOMPARE(log.count("INFO", "Insercao de dados concluida"), 1);
    // getProduct() hands over a Produto that the caller has to delete, as findProduct() does,
    // hence the smart pointers.
    std::unique_ptr<Produto> cut(controller.getProduct("7890000000547"));
    QVERIFY(cut);
    QCOMPARE(cut->varejo, QStringLiteral("12,50"));
    std::unique_ptr<Produto> last(controller.getProduct("7890000000548"));
    QVERIFY(last);
    QCOMPARE(last->varejo, QStringLiteral("3,00"));
    QCOMPARE(rowCount("produto"), 4);
    QVERIFY(!QFile::exists("auto.csv"));
}

void DbControllerTest::disablingDuringTheWaitImportsNothing()
{
    // A minute between looks keeps the controller in its waiting phase for the whole test. It is
    // set before the controller is built because the wait begins in the constructor.
    DbController::setSettleWait(60000);
    writeFile("auto.csv", csvLines(3));
    setSistema("importacao_automatica", "1");
    DbController controller;
    QVERIFY(controller.isAutomaticImportRunning());
    controller.enableAutoImport(false);
    // Switching off ends the wait at once, without the event loop, and frees the controller for
    // the requested import that follows.
    QVERIFY(!controller.isImportRunning());
    controller.importProducts(absoluteUrlOf("auto.csv"));
    waitForIdle(controller);
    // The file was imported on request, so it stays, even though it is the automatic file and
    // deletion is on. Its presence also shows that the cancelled import did not come back to
    // remove it.
    QVERIFY(QFile::exists("auto.csv"));
}

void DbControllerTest::requestImportDuringAutomaticImportStartsNothing()
{
    writeFile("auto.csv", csvLines(2));
    writeFile("a.csv", csvLines(5));
    setSistema("importacao_automatica", "1");
    DbController controller;
    QVERIFY(controller.isAutomaticImportRunning());
    LogCapture log;
    QSignalSpy started(&controller, &DbController::importStarted);
    // The automatic import already blocks others while it waits for the file to settle, before
    // anything is read from it.
    controller.importProducts(absoluteUrlOf("a.csv"));
    controller.importIbptax(absoluteUrlOf("a.csv"));
    QCOMPARE(log.count("INFO", QStringLiteral("Existe outra importação em andamento")), 2);
    QCOMPARE(started.count(), 0);
    QVERIFY(controller.isAutomaticImportRunning());
    waitForIdle(controller);
    // Two rows come from auto.csv; a.csv would have brought five.
    QCOMPARE(rowCount("produto"), 2);
    QVERIFY(!QFile::exists("auto.csv"));
}

void DbControllerTest::automaticImportKeepsFileWhenDeletionOff()
{
    writeFile("auto.csv", csvLines(2));
    setSistema("importacao_automatica", "1");
    setSistema("exclusao_automatica", "0");
    DbController controller;
    waitForIdle(controller);
    QCOMPARE(rowCount("produto"), 2);
    QVERIFY(QFile::exists("auto.csv"));
}

void DbControllerTest::fileReplacedDuringImportIsImportedNext_data()
{
    QTest::addColumn<QByteArray>("replacement");
    QTest::addRow("other size") << csvLines(9);
    // The same length: only the times tell it from the imported file.
    QTest::addRow("same size") << csvLines(5).replace("Produto", "Produtx");
}

// A file put in place while the import runs was not read: it is kept, looked at again soon
// and imported then.
void DbControllerTest::fileReplacedDuringImportIsImportedNext()
{
    QFETCH(QByteArray, replacement);
    writeFile("auto.csv", csvLines(5));
    const qint64 written = QFileInfo("auto.csv").lastModified().toMSecsSinceEpoch();
    setSistema("importacao_automatica", "1");
    LogCapture log;
    DbController controller;
    bool replaced = false;
    // The first progress report comes after the working copy was made.
    connect(&controller, &DbController::updateProgress, this, [&] {
        // Progress is reported more than once per import, and the second import reports too. The
        // flag limits the swap to one.
        if (replaced)
            return;
        replaced = true;
        QElapsedTimer clock;
        clock.start();
        // Waits until the clock is at least 2 ms past the first file's time, so that the
        // replacement gets a different one: for 1000 the loop ends at 1002. The limit of one
        // second keeps a file time in the future from holding the test up.
        while (QDateTime::currentMSecsSinceEpoch() <= written + 1 && clock.elapsed() < 1000)
            QThread::yieldCurrentThread();
        writeFile("auto.csv.new", replacement);
        // QFile::rename() does not overwrite an existing file, so the old one has to go first. The
        // new one is written under another name and appears complete in a single step.
        QFile::remove("auto.csv");
        QVERIFY(QFile::rename("auto.csv.new", "auto.csv"));
    });
    QTRY_COMPARE_WITH_TIMEOUT(log.count("WARN", "Arquivo de importacao substituido durante a "
                                                "importacao, nao foi apagado"),
                              1, 30000);
    QVERIFY(replaced);
    waitForIdle(controller);
    // Holds for both rows: nine lines replace and extend codes 1 to 5, five lines leave five
    // products. The description checked next, such as "Produtx 1", shows that the replacement was
    // the last file imported.
    QCOMPARE(rowCount("produto"), replacement.count('\n'));
    QCOMPARE(column(controller.getProxyModel(), ProdutoModel::DescricaoColumn).first(),
             QString::fromUtf8(replacement.left(replacement.indexOf('\n')).split(';').at(1)));
    QVERIFY(!QFile::exists("auto.csv"));
    // Two imports but one deletion: the first must leave the replacement in place, and only the
    // second removes what it has read. The order of the log lines below confirms it.
    QCOMPARE(log.count("INFO", "Arquivo apagado com sucesso"), 1);
    const QStringList all = log.all();
    QVERIFY(all.indexOf(QRegularExpression("^Arquivo de importacao substituido.*")) <
            all.indexOf("Arquivo apagado com sucesso"));
}

void DbControllerTest::automaticImportWithoutFile()
{
    addRow("9", "Existente", 100);
    setSistema("importacao_automatica", "1");
    LogCapture log;
    DbController controller;
    QCOMPARE(log.count("INFO", "Arquivo nao encontrado."), 1);
    // A missing file ends the attempt inside the constructor; no import is left waiting for it to
    // turn up.
    QVERIFY(!controller.isImportRunning());
    // The table stays empty until an import finishes or the model is loaded.
    QCOMPARE(controller.getProxyModel()->rowCount(), 0);
    QVERIFY(controller.loadData());
    QCOMPARE(controller.getProxyModel()->rowCount(), 1);
}

void DbControllerTest::requestedImportsNeverDeleteAutomaticFile()
{
    writeFile("auto.csv", csvLines(2));
    writeFile("ibptax.csv", "codigo;ex;tipo;descricao;nac;imp;est\n1006;;0;Arroz;1;2;0\n");
    DbController controller(nullptr, false);
    QSignalSpy finished(&controller, &DbController::importFinished);
    // The path is the one set for automatic import and deletion is on, yet an import asked for by
    // the user keeps its file. What counts is how the import was started, not which file it reads.
    controller.importProducts(absoluteUrlOf("auto.csv"));
    QVERIFY(finished.wait(10000));
    waitForIdle(controller);
    controller.importIbptax(absoluteUrlOf("ibptax.csv"));
    QVERIFY(finished.wait(10000));
    waitForIdle(controller);
    QVERIFY(QFile::exists("auto.csv"));
    // The tax table import adds its single line, the header not counted, and leaves the two
    // products untouched.
    QCOMPARE(rowCount("produto"), 2);
    QCOMPARE(rowCount("ibptax"), 1);
}

void DbControllerTest::tickDuringImportStartsNothing()
{
    writeFile("a.csv", csvLines(3));
    writeFile("auto.csv", csvLines(2));
    DbController controller(nullptr, false);
    LogCapture log;
    QSignalSpy started(&controller, &DbController::importStarted);
    controller.importProducts(absoluteUrlOf("a.csv"));
    // A tick that falls into a requested import is logged and dropped, not queued: auto.csv stays
    // and the table ends with the three products of a.csv instead of its two.
    controller.autoLoadData();
    QCOMPARE(started.count(), 1);
    QCOMPARE(log.count("INFO", QStringLiteral("Existe outra importação em andamento")), 1);
    waitForIdle(controller);
    QVERIFY(QFile::exists("auto.csv"));
    QCOMPARE(rowCount("produto"), 3);
}

// A lookup that meets another connection's commit waits for it (the busy timeout) and
// answers with what was committed.
void DbControllerTest::lookupWaitsForACommit()
{
    addRow("789", "Arroz", 1250);
    DbController controller(nullptr, false);
    // A connection with a name of its own, so that its lock works against the controller's
    // connection as another program's would.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "writer");
    other.setDatabaseName("zuv5000.db");
    QVERIFY(other.open());
    {
        QSqlQuery hold(other);
        // Holds the whole database from here to the COMMIT, so the lookup has to wait. The
        // enclosing block ends the query before the connection is closed and removed.
        QVERIFY(hold.exec("BEGIN EXCLUSIVE"));
        QVERIFY(hold.exec("UPDATE produto SET descricao = 'Arroz novo'"));
        QTimer::singleShot(300, [&hold] { QVERIFY(hold.exec("COMMIT")); });
        QElapsedTimer clock;
        clock.start();
        // The commit comes from this thread's event loop, while the lookup waits: run it
        // on a thread of its own.
        bool failed = true;
        QString descricao;
        QThread* lookup = QThread::create([&] {
            std::unique_ptr<Produto> found(controller.findProduct("789", &failed));
            if (found)
                descricao = found->descricao;
        });
        lookup->start();
        QTRY_VERIFY_WITH_TIMEOUT(lookup->isFinished(), 20000);
        delete lookup;
        QVERIFY(!failed);
        QCOMPARE(descricao, QString("Arroz novo"));
        // The lookup must have lasted until the commit at about 300 ms. The bound of 250 leaves
        // room for an inexact timer.
        QVERIFY(clock.elapsed() >= 250);
    }
    other.close();
    // removeDatabase() expects that no QSqlDatabase object still refers to the connection, so the
    // local handle is emptied first.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("writer");
}

void DbControllerTest::failedLookupIsToldApart_data()
{
    QTest::addColumn<QStringList>("sabotage");
    QTest::addColumn<QStringList>("repair");
    QTest::addColumn<QString>("logged");
    // Another program keeps the file to itself past the busy timeout.
    QTest::addRow("file held by another program")
        << QStringList() << QStringList() << "Execucao 7 da query falhou:";
    zuvtest::addFailingLookupRows();
}

// A lookup that fails is logged at error level and told apart from a code that is not in
// the catalogue.
void DbControllerTest::failedLookupIsToldApart()
{
    QFETCH(QStringList, sabotage);
    QFETCH(QStringList, repair);
    QFETCH(QString, logged);
    addRow("789", "Arroz", 1);
    DbController controller(nullptr, false);
    QSqlQuery change(Database::getConnection());
    for (const QString& statement : sabotage)
        QVERIFY2(change.exec(statement), qPrintable(change.lastError().text()));
    std::unique_ptr<QSqlQuery> hold;
    if (sabotage.isEmpty()) {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
        other.setDatabaseName("zuv5000.db");
        QVERIFY(other.open());
        hold = std::make_unique<QSqlQuery>(other);
        // In this mode SQLite keeps its locks after a transaction ends, until the connection is
        // closed. That is why the cleanup below closes the connection after the ROLLBACK and does
        // not stop there.
        QVERIFY(hold->exec("PRAGMA locking_mode=EXCLUSIVE"));
        QVERIFY(hold->exec("BEGIN EXCLUSIVE"));
        // Writes to the table without changing any value, so the product is intact for the lookup
        // at the end.
        QVERIFY(hold->exec("UPDATE produto SET descricao = descricao"));
    }
    LogCapture log;
    bool failed = false;
    std::unique_ptr<Produto> none(controller.findProduct("789", &failed));
    if (hold) {
        QVERIFY(hold->exec("ROLLBACK"));
        // The query keeps the connection in use, so it goes before the connection is closed and
        // removed.
        hold.reset();
        QSqlDatabase::database("holder").close();
        QSqlDatabase::removeDatabase("holder");
    }
    // Repaired before the checks, since the second half of the test needs a working catalogue
    // again.
    for (const QString& statement : repair)
        QVERIFY2(change.exec(statement), qPrintable(change.lastError().text()));
    QVERIFY(!none);
    QVERIFY(failed);
    const QStringList errors = log.messages("ERROR");
    QCOMPARE(errors.count(logged), 1);
    // Exactly one message of this kind may start an error line, so a failure is not reported a
    // second time in other words. The "not found" message checked next must be absent as well.
    QCOMPARE(errors.filter(QRegularExpression("\\A(Execucao 7|7 Preparo)")), QStringList{logged});
    QCOMPARE(log.count("INFO", "Busca nao encontrou nenhum resultado"), 0);

    // Starts at the opposite value, so that false afterwards proves the lookup wrote it. A null
    // result with false means the code does not exist; with true it means the catalogue could not
    // be asked.
    failed = true;
    std::unique_ptr<Produto> missing(controller.findProduct("111", &failed));
    QVERIFY(!missing);
    QVERIFY(!failed);
    std::unique_ptr<Produto> found(controller.findProduct("789", &failed));
    QVERIFY(found);
    QVERIFY(!failed);
}

void DbControllerTest::productEditsKeepModelInStep()
{
    DbController controller(nullptr, false);
    ProdutoSortFilterProxyModel* proxy = controller.getProxyModel();
    QSignalSpy changed(&controller, &DbController::produtosChanged);

    // An id of 0 adds a product. The second one shows how entries are normalised: a price of "8"
    // is displayed as 8,00 and an NCM of "abc" becomes 0.
    QVERIFY(controller.insertProduct(0, "10", "Arroz", "12,50", "10", "0", "1006", "0"));
    QVERIFY(controller.insertProduct(0, "11", "Feijao", "8", "0", "0", "abc", "1"));
    QCOMPARE(proxy->rowCount(), 2);
    QCOMPARE(column(proxy, ProdutoModel::VarejoColumn), (QStringList{"12,50", "8,00"}));
    QCOMPARE(column(proxy, ProdutoModel::NcmColumn), (QStringList{"1006", "0"}));
    QVERIFY(changed.count() >= 2);

    const int id = proxy->index(0, ProdutoModel::IdColumn).data().toInt();
    // With an id other than 0 the same call changes that product: the row count stays at two and
    // the description in the first row is the new one.
    QVERIFY(controller.insertProduct(id, "10", "Arroz integral", "13,90", "0", "0", "1006", "0"));
    QCOMPARE(proxy->rowCount(), 2);
    QCOMPARE(column(proxy, ProdutoModel::DescricaoColumn),
             (QStringList{"Arroz integral", "Feijao"}));

    QVERIFY(controller.deleteProduct(id));
    QCOMPARE(column(proxy, ProdutoModel::DescricaoColumn), QStringList{"Feijao"});
    QCOMPARE(rowCount("produto"), 1);
}

void DbControllerTest::duplicateInsertLeavesModelUnchanged()
{
    DbController controller(nullptr, false);
    ProdutoSortFilterProxyModel* proxy = controller.getProxyModel();
    QVERIFY(controller.insertProduct(0, "10", "Arroz", "12,50", "0", "0", "0", "0"));
    QSignalSpy errors(&controller, &DbController::importError);
    // Only the code is repeated; name and price differ. The call has to return false, report the
    // reason once through importError and keep it in lastError(), with no row added to the model.
    QVERIFY(!controller.insertProduct(0, "10", "Outro", "1", "0", "0", "0", "0"));
    QCOMPARE(proxy->rowCount(), 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Código já cadastrado"));
    QVERIFY(!controller.lastError().isEmpty());
}

void DbControllerTest::bulkDeleteUsesProxyRows()
{
    // Products to be filtered out are mixed in, so that row numbers of the table and of the view
    // do not agree.
    const QStringList descriptions{"Feijao",  "Arroz 1", "Arroz 2", "Sal",    "Arroz 3",
                                   "Arroz 4", "Oleo",    "Arroz 5", "Arroz 6"};
    for (int i = 0; i < descriptions.size(); ++i) {
        addRow(QString::number(100 + i), descriptions.at(i), 100 + i);
    }
    DbController controller(nullptr, false);
    ProdutoSortFilterProxyModel* proxy = controller.getProxyModel();
    proxy->setSortColumn(ProdutoModel::DescricaoColumn);
    proxy->setFilterFixedString("arroz");
    proxy->sort(ProdutoModel::DescricaoColumn, Qt::DescendingOrder);
    QCOMPARE(column(proxy, ProdutoModel::DescricaoColumn),
             (QStringList{"Arroz 6", "Arroz 5", "Arroz 4", "Arroz 3", "Arroz 2", "Arroz 1"}));

    QSignalSpy started(&controller, &DbController::deleteStarted);
    QSignalSpy finished(&controller, &DbController::deleteFinished);
    QSignalSpy progress(&controller, &DbController::updateProgress);
    QSignalSpy changed(&controller, &DbController::produtosChanged);
    // In the filtered, descending view rows 2 and 5 are "Arroz 4" and "Arroz 1". Read as rows of
    // the unsorted table they would be "Arroz 2" and "Arroz 4", so a missing translation would
    // show in the result.
    QVERIFY(controller.deleteProducts({"2", "5"}));
    QCOMPARE(started.count(), 1);
    // The signal may already have come during the call. Waiting without that check would then run
    // into the timeout.
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QVERIFY(changed.count() >= 1);

    QCOMPARE(column(proxy, ProdutoModel::DescricaoColumn),
             (QStringList{"Arroz 6", "Arroz 5", "Arroz 3", "Arroz 2"}));
    QCOMPARE(rowCount("produto"), 7);
    QList<int> reports;
    for (const QList<QVariant>& args : qAsConst(progress)) {
        reports << args.at(0).toInt();
    }
    // Progress follows the number of products deleted: one of two is 50 percent, two of two is
    // 100.
    QCOMPARE(reports, (QList<int>{50, 100}));
}

void DbControllerTest::failedBulkDeleteEmitsNothing()
{
    addRow("1", "Arroz", 100);
    DbController controller(nullptr, false);
    ProdutoSortFilterProxyModel* proxy = controller.getProxyModel();
    // Points the product table at a name that does not exist, so the delete fails in the database.
    // It is changed after the controller has loaded its row, which has to stay in the model.
    Config::instance()->setDatabase("nome_tabela_produto", "nao_existe");
    QSignalSpy started(&controller, &DbController::deleteStarted);
    QVERIFY(!controller.deleteProducts({"0"}));
    restoreDefaultSettings();
    QCOMPARE(started.count(), 0);
    QCOMPARE(proxy->rowCount(), 1);
    QCOMPARE(rowCount("produto"), 1);
}

void DbControllerTest::destructionWaitsForRunningImport()
{
    writeFile("grande.csv", csvLines(20000));
    auto controller = std::make_unique<DbController>(nullptr, false);
    controller->importProducts(absoluteUrlOf("grande.csv"));
    // Destroyed straight after the start, with no event loop in between, so the destructor itself
    // has to wait for the job. Otherwise the count below would find fewer than 20000 rows.
    controller.reset();
    // The job ran to its end before the Database went.
    QCOMPARE(rowCount("produto"), 20000);
    QVERIFY(!QFile::exists("temp"));
}

void DbControllerTest::enableAutoDeleteOnlyLogs()
{
    DbController controller(nullptr, false);
    LogCapture log;
    controller.enableAutoDelete(true);
    controller.enableAutoDelete(false);
    QCOMPARE(log.count("INFO", QStringLiteral("Exclusão automática do arquivo habilitada")), 1);
    QCOMPARE(log.count("INFO", QStringLiteral("Exclusão automática do arquivo desabilitada")), 1);
    // init() stored "1" and the last call switched deletion off, yet the setting is still "1": the
    // method writes a log line and leaves storing the choice to others.
    QCOMPARE(Config::instance()->sistema("exclusao_automatica"), QStringLiteral("1"));
}

// The .moc include that follows is required because a class with Q_OBJECT is defined in a source
// file; without it the meta-object code for the test slots would be missing at link time.
ZUV_TEST_MAIN(DbControllerTest)
#include "DbControllerTest.moc"
