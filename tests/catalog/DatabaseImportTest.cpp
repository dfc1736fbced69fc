/*
 * Runs product and IBPTax imports and exports against a real catalogue file and checks the rows,
 * signals, log lines and files they leave. An import is a job on the global thread pool, so a test
 * writes its input, starts the job, waits for it and then reads the results, while an export has
 * finished when its call returns. The pool is held to one thread, which lets a test put a commit
 * hook on the very connection the next job will use. Failures are provoked with SQL triggers,
 * wrong table names, file size limits and folder permissions, and most are followed by a look at
 * what was kept.
 */
#include "CatalogFixture.h"
#include "Config.h"
#include "Database.h"
#include "FileSizeLimit.h"
#include "Produto.h"
#include "Terminal.h"
#include "TestMain.h"

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>
#include <QVariant>
#include <QtConcurrent>

#include <functional>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <unistd.h>

using namespace catalogtest;

namespace {

// csvLines(2, 1000) gives "1000;Produto 0;12,50;10,00;1,50;1006;0" and the same for 1001 and
// "Produto 1". The codes differ, so n lines on an empty table make n rows.
QByteArray csvLines(int count, int firstCode = 1)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += QByteArray::number(firstCode + i) + ";Produto " + QByteArray::number(i) +
               ";12,50;10,00;1,50;1006;0\n";
    }
    return out;
}

// What the import answers to a file of which `lines` lines are bad.
QString badColumnsMessage(int lines)
{
    return QStringLiteral("Erro na importação do arquivo.%1 linha(s) com erro,<br></br>verifique "
                          "a quantidade de colunas.")
        .arg(lines);
}

// codigo, descricao, varejo, atacado, pesoqtd, ncm, origem of every product, by code.
QList<QStringList> storedProducts()
{
    // Rows come in the order of their ids, which for new products is the order of the lines in the
    // file. Tests that compare whole lists depend on that.
    QSqlQuery query(Database::getConnection());
    query.exec("SELECT codigo, descricao, preco_varejo, preco_atacado, pesoqtd, ncm, origem "
               "FROM produto ORDER BY id");
    QList<QStringList> out;
    while (query.next()) {
        QStringList row;
        for (int column = 0; column < 7; ++column) {
            row << query.value(column).toString();
        }
        out << row;
    }
    return out;
}

QList<QStringList> storedRates()
{
    QSqlQuery query(Database::getConnection());
    query.exec("SELECT codigo, aliqnac, aliqimp FROM ibptax ORDER BY id");
    QList<QStringList> out;
    while (query.next()) {
        out << QStringList{query.value(0).toString(), query.value(1).toString(),
                           query.value(2).toString()};
    }
    return out;
}

// A failed check here returns from this helper alone. The test is marked as failed but its next
// statement still runs.
void execOrFail(const QString& statement)
{
    QSqlQuery query(Database::getConnection());
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

int onCommit(void* counter)
{
    // The hook runs on the pool thread while the test thread may read the counter, so the count is
    // atomic.
    static_cast<QAtomicInt*>(counter)->ref();
    // Any other value would make SQLite turn the commit into a rollback.
    return 0;
}

// When the pool thread's connection commits, in ms since the clock was made.
class CommitClock
{
public:
    CommitClock() { clock.start(); }

    static int onCommit(void* self)
    {
        // SQLite hands back the pointer given at registration, so the object must outlive the
        // hook.
        auto* me = static_cast<CommitClock*>(self);
        QMutexLocker locker(&me->lock);
        me->commits.append(me->clock.elapsed());
        return 0;
    }
    // The longest gap between two neighbouring commits: 300, 1300 and 2100 ms give 1000. The time
    // before the first commit is not counted, and fewer than two commits give 0.
    qint64 longestBatchMs() const
    {
        QMutexLocker locker(&lock);
        qint64 longest = 0;
        for (int i = 1; i < commits.size(); ++i)
            longest = qMax(longest, commits.at(i) - commits.at(i - 1));
        return longest;
    }
    qint64 elapsedMs() const
    {
        QMutexLocker locker(&lock);
        // The time of the last commit, or 0 when none was seen.
        return commits.isEmpty() ? 0 : commits.last();
    }

private:
    mutable QMutex lock;
    QElapsedTimer clock;
    QList<qint64> commits;
};

void clockCommitsOnPoolThread(CommitClock& clock)
{
    CommitClock* target = &clock;
    // The pool has one thread, so this task and the import that follows share a connection. With
    // more threads the hook could land on one the import never uses.
    const QFuture<void> hooked = QtConcurrent::run([target] {
        const QVariant handle = Database::getConnection().driver()->handle();
        // The variant holds an sqlite3 pointer, so constData() is the address of that pointer and
        // has to be read through once.
        sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
        // A connection keeps a single commit hook: registering this one replaces any earlier one.
        sqlite3_commit_hook(connection, &CommitClock::onCommit, target);
    });
    QTRY_VERIFY(hooked.isFinished());
}

} // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so the members below live
// for one row. Nothing may be carried from one row to the next, least of all the pool thread,
// whose connection belongs to one folder's file.
class DatabaseImportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commitsEvery2500Lines_data();
    void commitsEvery2500Lines();
    void duplicateCodeInOneFileUpdates();
    void existingProductIsUpdated();
    void importsEveryFormat_data();
    void importsEveryFormat();
    void readsPriceTexts_data();
    void readsPriceTexts();
    void badLineImportsNothing_data();
    void badLineImportsNothing();
    void listsTwentyErrorLines();
    void emptyFileIsInvalidFormat_data();
    void emptyFileIsInvalidFormat();
    void workingCopyThatCannotBeMade_data();
    void workingCopyThatCannotBeMade();
    void fileNamedLikeTheWorkingCopyIsKept();
    void uniqueFailureRollsBackOpenBatchOnly_data();
    void uniqueFailureRollsBackOpenBatchOnly();
    void otherExecutionFailure();
    void prepareFailureEndsImport();
    void oversizedNumbersCountAsZero();
    void failedCommitEndsImport();
    void writesGetInBetweenBatches();

    void ibptaxReplacesTableWithProgress();
    void ibptaxRatesAreNumbers();
    void ibptaxFailingLineKeepsOldTable();
    void ibptaxInvalidFileTouchesNothing();
    void ibptaxHeaderOnlyEmptiesTable();
    void ibptaxFailedCommitKeepsOldTable();
    void writesDoNotWaitForAnIbptaxImport();

    void exportWritesCsvAndLegacy_data();
    void exportWritesCsvAndLegacy();
    void exportWithoutProducts();
    void exportWithUnknownTableOnlyLogs();
    void exportFailureKeepsOldFile_data();
    void exportFailureKeepsOldFile();
    void exportThenImportGivesSameProducts();
    void exportReadsBackAsTheSameProducts_data();
    void exportReadsBackAsTheSameProducts();
    void exportLeavesOutWhatDoesNotFit_data();
    void exportLeavesOutWhatDoesNotFit();

private:
    void waitForJob();
    void runImport(const QString& name);
    void runIbptax(const QString& name);
    void countCommitsOnPoolThread();

    Database* db = nullptr;
    LogCapture* log = nullptr;
    QSignalSpy* finished = nullptr;
    QSignalSpy* errors = nullptr;
    QSignalSpy* progress = nullptr;
    // Written by the hook on the pool thread and read by the test once the job is over.
    QAtomicInt commits;
};

void DatabaseImportTest::init()
{
    // Pool threads keep their connection to the previous folder's file: let them go.
    QThreadPool::globalInstance()->waitForDone();
    // A single thread makes the connection used by the next job predictable, which the commit
    // hooks depend on.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    restoreDefaultSettings();
    db = new Database;
    // Opened before the log capture and the spies exist, so the messages and signals of the start
    // are not counted as the import's.
    freshCatalogue(*db);
    log = new LogCapture;
    finished = new QSignalSpy(db, &Database::importFinished);
    errors = new QSignalSpy(db, &Database::importError);
    progress = new QSignalSpy(db, &Database::updateProgress);
    commits = 0;
}

void DatabaseImportTest::cleanup()
{
    // A test that failed early may have left its job running, and the job still uses db.
    waitForJob();
    // The spies and the log go before the object they watch.
    delete progress;
    delete errors;
    delete finished;
    delete log;
    delete db;
    // Also ends the pool thread, and with it the connection to this test's file.
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}

// Polls: waiting on the future could run a job that has not started yet on this thread.
void DatabaseImportTest::waitForJob()
{
    QTRY_VERIFY_WITH_TIMEOUT(db->importFuture.isFinished(), 60000);
}

void DatabaseImportTest::runImport(const QString& name)
{
    QSignalSpy started(db, &Database::importStarted);
    db->importProducts(urlOf(name));
    // Checked before waiting: the start has to be announced by the time importProducts() returns,
    // not at some later moment.
    QCOMPARE(started.count(), 1);
    waitForJob();
}

void DatabaseImportTest::runIbptax(const QString& name)
{
    QSignalSpy started(db, &Database::importStarted);
    db->importIbptax(urlOf(name));
    QCOMPARE(started.count(), 1);
    waitForJob();
}

// Counts the commits of the one pool thread's connection, which the next job uses too.
void DatabaseImportTest::countCommitsOnPoolThread()
{
    QAtomicInt* counter = &commits;
    const QFuture<void> hooked = QtConcurrent::run([counter] {
        const QVariant handle = Database::getConnection().driver()->handle();
        sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
        sqlite3_commit_hook(connection, onCommit, counter);
    });
    // Returns when the hook is in place, so the next import's first commit is already counted.
    QTRY_VERIFY(hooked.isFinished());
}

void DatabaseImportTest::commitsEvery2500Lines_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("transactions");
    QTest::addRow("one line") << 1 << 1;
    QTest::addRow("2500 lines") << 2500 << 1;
    QTest::addRow("2501 lines") << 2501 << 2;
    QTest::addRow("5000 lines") << 5000 << 2;
}

void DatabaseImportTest::commitsEvery2500Lines()
{
    QFETCH(int, lines);
    writeFile("produtos.csv", csvLines(lines));
    countCommitsOnPoolThread();
    runImport("produtos.csv");

    QCOMPARE(errors->count(), 0);
    QCOMPARE(finished->count(), 1);
    QTEST(int(commits), "transactions");
    QCOMPARE(rowCount("produto"), lines);
    // One report for each line, not for each batch.
    QCOMPARE(progress->count(), lines);
    // The percentage is cut to a whole number: a file of one line starts at 100, one of 2500 lines
    // at 0.
    QCOMPARE(progress->first().at(0).toInt(), 100 / lines);
    QCOMPARE(progress->last().at(0).toInt(), 100);
    QVERIFY(log->messages("INFO").contains("Formato: CSV"));
    QVERIFY(log->messages("INFO").contains(QStringLiteral("Inserindo %1 items...").arg(lines)));
    QVERIFY(log->messages("INFO").contains("Insercao de dados concluida"));
    // The import reads a working copy called "temp", which must be gone afterwards.
    QVERIFY(!QFile::exists("temp"));
}

void DatabaseImportTest::duplicateCodeInOneFileUpdates()
{
    writeFile("produtos.csv", "77;Arroz;12,50;10,00;0;1006;0\n"
                              "77;Arroz integral;13,90;0;0;1006;1\n");
    runImport("produtos.csv");
    QCOMPARE(errors->count(), 0);
    // The second line overwrites the row made by the first in all its fields: the wholesale price
    // falls back to 0 and the origin becomes 1.
    QCOMPARE(storedProducts(),
             (QList<QStringList>{{"77", "Arroz integral", "1390", "0", "0", "1006", "1"}}));
    // Both lines are reported although they leave a single row.
    QCOMPARE(progress->count(), 2);
}

void DatabaseImportTest::existingProductIsUpdated()
{
    const int id = addRow("55", "Velho", 100);
    writeFile("produtos.csv", "55;Novo;2,00;1,00;0,50;0;0\n");
    runImport("produtos.csv");
    QCOMPARE(finished->count(), 1);
    QCOMPARE(storedProducts(), (QList<QStringList>{{"55", "Novo", "200", "100", "50", "0", "0"}}));
    QSqlQuery query(Database::getConnection());
    query.exec("SELECT id FROM produto");
    QVERIFY(query.next());
    // The id stays the same, so the product was updated in place and not deleted and inserted
    // anew.
    QCOMPARE(query.value(0).toInt(), id);
}

void DatabaseImportTest::importsEveryFormat_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("product");

    // A comma and a dot both work as the decimal sign: "12,50" and "12.5" are each stored as 1250
    // cents.
    QTest::addRow("csv prices") << QByteArray("1;Arroz;12,50;12.5;0;1006;0\n")
                                << QStringList{"1", "Arroz", "1250", "1250", "0", "1006", "0"};
    // Each quote is replaced by one blank and nothing is trimmed, hence the two blanks before
    // "grande", the three before "azul" and the one at the end.
    QTest::addRow("csv quotes become blanks")
        << QByteArray("2;Copo 'grande' \"azul\";1,00;0;0;0;0\n")
        << QStringList{"2", "Copo  grande   azul ", "100", "0", "0", "0", "0"};
    // The byte E3 is "ã" in Latin-1 but not valid UTF-8 at this place, so the file has to be read
    // as Latin-1.
    QTest::addRow("csv latin-1") << QByteArray("5;Feij\xe3o;8,99;0;0;0;0\n")
                                 << QStringList{"5", "Feijão", "899", "0", "0", "0", "0"};
    // Three columns are code, description and retail price; the other fields become 0.
    QTest::addRow("generico") << QByteArray("3;Sal;3,99\n")
                              << QStringList{"3", "Sal", "399", "0", "0", "0", "0"};
    // Six columns leave out the weight, so 1507 is the ncm and 1 the origin, not the weight and
    // the ncm.
    QTest::addRow("csv sem peso") << QByteArray("4;Oleo;8,49;7,99;1507;1\n")
                                  << QStringList{"4", "Oleo", "849", "799", "0", "1507", "1"};
    // Fixed widths: 13 digits of code, 20 characters of description and 12 digits of cents, 45 in
    // all. The zeros in front of the code and the padding after the text are dropped.
    QTest::addRow("legado") << QByteArray("0000000001234Arroz tipo 1        000000001250\n")
                            << QStringList{"1234", "Arroz tipo 1", "1250", "0", "0", "0", "0"};
    // A record of 270 characters, blank except for the fields put in at fixed positions: code at
    // 7, description at 20, price at 60, ncm at 217 and origin at 225. "0000000899" is read as 899
    // cents and "07133319" as 7133319, without the zeros in front.
    QByteArray plu(270, ' ');
    plu.replace(0, 7, "0000001");
    plu.replace(7, 13, "0000000004321");
    plu.replace(20, 6, "FEIJAO");
    plu.replace(60, 10, "0000000899");
    plu.replace(217, 8, "07133319");
    plu.replace(225, 2, "02");
    QTest::addRow("plu with header")
        << QByteArray("PLUB0007\n") + plu + "\n"
        << QStringList{"4321", "FEIJAO", "899", "0", "0", "7133319", "2"};
}

void DatabaseImportTest::importsEveryFormat()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, product);
    writeFile("produtos.txt", content);
    runImport("produtos.txt");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(finished->count(), 1);
    // A single stored row also shows that the header line of the last case was not taken for a
    // product.
    QCOMPARE(storedProducts(), QList<QStringList>{product});
}

// With a comma present, dots may only separate groups of three digits. Without one, a dot followed
// by one or two digits is the decimal sign, and a number with neither is already in cents.
void DatabaseImportTest::readsPriceTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<bool>("warned");
    QTest::addRow("thousands dot and comma") << "1.234,56" << qint64(123456) << false;
    QTest::addRow("two thousands dots") << "1.234.567,8" << qint64(123456780) << false;
    QTest::addRow("one decimal") << "15,5" << qint64(1550) << false;
    QTest::addRow("two decimals") << "12,50" << qint64(1250) << false;
    QTest::addRow("below one real") << "0,5" << qint64(50) << false;
    QTest::addRow("decimal dot") << "12.50" << qint64(1250) << false;
    QTest::addRow("decimal dot, one decimal") << "12.5" << qint64(1250) << false;
    QTest::addRow("bare integer is cents") << "1250" << qint64(1250) << false;
    QTest::addRow("zero") << "0,00" << qint64(0) << false;
    QTest::addRow("zeros") << "000" << qint64(0) << false;
    QTest::addRow("empty") << "" << qint64(0) << false;
    QTest::addRow("blanks around") << " 8,99 " << qint64(899) << false;
    QTest::addRow("currency sign") << "R$ 12,50" << qint64(0) << true;
    QTest::addRow("negative") << "-5,00" << qint64(0) << true;
    // Could mean 1234 or 1.234, so it is refused rather than guessed.
    QTest::addRow("thousands dot alone") << "1.234" << qint64(0) << true;
    QTest::addRow("three decimals") << "12,345" << qint64(0) << true;
    QTest::addRow("groups not of three") << "12.34,56" << qint64(0) << true;
    QTest::addRow("letters") << "abc" << qint64(0) << true;
    // Twenty digits do not fit in 64 bits.
    QTest::addRow("too large") << "99999999999999999999" << qint64(0) << true;
}

// The retail, wholesale and weight texts of a line are read the usual Brazilian ways; one
// that is still no number is stored as 0 and named, once for its line, at warn level.
void DatabaseImportTest::readsPriceTexts()
{
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    QFETCH(bool, warned);
    // An empty text is tried in the retail column of the second line alone; the other places get
    // "0" in that case.
    const QString price = text.isEmpty() ? QStringLiteral("0") : text;
    // The text stands in the three price columns of the second line and the retail column of the
    // third. The first line stays good, so that the warnings must name the right lines.
    writeFile("produtos.csv", QStringLiteral("1;Arroz;1,00;0;0;0;0\n"
                                             "2;Feijao;%1;%2;%3;0;0\n"
                                             "3;Sal;%2;0;0;0;0\n")
                                  .arg(text, price, price)
                                  .toUtf8());
    runImport("produtos.csv");
    QCOMPARE(errors->count(), 0);
    const QList<QStringList> stored = storedProducts();
    QCOMPARE(stored.size(), 3);
    const QString expected = QString::number(cents);
    // Columns 2 to 4 of a stored row are the retail price, the wholesale price and the weight, all
    // read by the same rules.
    QCOMPARE(stored.at(1).mid(2, 3), (QStringList{expected, expected, expected}));
    QCOMPARE(stored.at(2).at(2), expected);
    const QStringList warnings = log->messages("WARN");
    if (!warned) {
        QCOMPARE(warnings, QStringList());
        return;
    }
    // Line numbers start at 0, so "linha 1" is the second line. Its three bad texts share one
    // warning.
    QCOMPARE(warnings,
             (QStringList{
                 QStringLiteral("Preco invalido na linha 1, gravado como 0: %1, %1, %1").arg(text),
                 QStringLiteral("Preco invalido na linha 2, gravado como 0: %1").arg(text)}));
}

void DatabaseImportTest::badLineImportsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("badLine");
    const QByteArray good = "1;Arroz;1,00;0;0;0;0\n2;Sal;2,00;0;0;0;0\n";
    // The length is passed because the text holds a NUL: a plain literal would end there and the
    // bad part would never reach the file. The 23 bytes include the NUL and the line end.
    QTest::addRow("nul in the description")
        << good + QByteArray("3;Fei\0jao;8,99;0;0;0;0\n", 23) << 2;
    QTest::addRow("nul in the code") << good + QByteArray("3\0;Feijao;8,99;0;0;0;0\n", 23) << 2;
    // Two records of 45 characters and a line end each make the 92 bytes. The NUL takes the place
    // of a character, so the width of the line is still right and cannot be what refuses it.
    QTest::addRow("legado line with a nul")
        << QByteArray("0000000000001Arroz tipo 1        000000000100\n"
                      "0000007891111Legado\0Prod 1       000000123456\n",
                      92)
        << 1;
    // Seven columns, as a good line has, but the code is empty.
    QTest::addRow("separators only") << good + ";;;;;;\n" << 2;
    QTest::addRow("generico without code") << QByteArray("1;Arroz;1,00\n;Sem codigo;2,00\n") << 1;
}

// A line that holds a NUL or names no code refuses the whole file, as a line with the wrong
// number of columns does.
void DatabaseImportTest::badLineImportsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(int, badLine);
    writeFile("produtos.txt", content);
    runImport("produtos.txt");
    QCOMPARE(finished->count(), 0);
    QCOMPARE(errors->count(), 1);
    // The message gives the number of bad lines, while the log names the line, counted from 0.
    QCOMPARE(errors->first().at(0).toString(), badColumnsMessage(1));
    QCOMPARE(log->count("ERROR", QStringLiteral("Erro linha %1").arg(badLine)), 1);
    // The good lines before the bad one are not stored either, so the file is checked as a whole
    // before anything is written.
    QCOMPARE(rowCount("produto"), 0);
    QCOMPARE(readFile("produtos.txt"), content);
}

void DatabaseImportTest::listsTwentyErrorLines()
{
    QByteArray content;
    for (int i = 0; i < 30; ++i) {
        // The letter in the code field is what makes each of these lines bad; the widths are those
        // of a good one.
        content += "00000000A1234Arroz tipo 1        000000001250\n";
    }
    writeFile("produtos.txt", content);
    runImport("produtos.txt");

    QCOMPARE(finished->count(), 0);
    QCOMPARE(errors->count(), 1);
    QCOMPARE(errors->first().at(0).toString(), badColumnsMessage(30));
    QStringList expected;
    // The first 20 of the 30 bad lines are named, 0 to 19, and the other 10 are summed up in one
    // line. The error signal still counts all 30.
    for (int i = 0; i < 20; ++i) {
        expected << QStringLiteral("Erro linha %1").arg(i);
    }
    QStringList listed;
    for (const QString& line : log->messages("ERROR")) {
        if (line.startsWith("Erro linha ")) {
            listed << line;
        }
    }
    QCOMPARE(listed, expected);
    QCOMPARE(log->count("ERROR", "Existem mais 10 linhas com erro"), 1);
    QCOMPARE(log->count("ERROR", "Erro na abertura do arquivo para importacao"), 1);
    QCOMPARE(log->count("ERROR", QStringLiteral("Erro: Formato de dados inválido")), 1);
    QCOMPARE(rowCount("produto"), 0);
}

void DatabaseImportTest::emptyFileIsInvalidFormat_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addRow("empty file") << true;
}

void DatabaseImportTest::emptyFileIsInvalidFormat()
{
    QFETCH(bool, exists);
    if (exists) {
        writeFile("vazio.csv", QByteArray());
    }
    runImport("vazio.csv");
    QCOMPARE(QFile::exists("vazio.csv"), exists);
    // The working copy has to be removed on this early way out too.
    QVERIFY(!QFile::exists("temp"));
    QCOMPARE(finished->count(), 0);
    QCOMPARE(errors->count(), 1);
    QCOMPARE(errors->first().at(0).toString(), QStringLiteral("Formato inválido"));
    QCOMPARE(log->count("ERROR", QStringLiteral("Formato inválido")), 1);
    QCOMPARE(rowCount("produto"), 0);
}

void DatabaseImportTest::workingCopyThatCannotBeMade_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addRow("file missing") << false;
    QTest::addRow("disk full") << true;
}

void DatabaseImportTest::workingCopyThatCannotBeMade()
{
    QFETCH(bool, exists);
    const QByteArray content = csvLines(200);
    if (exists)
        writeFile("produtos.csv", content);
    {
        // The optional keeps the limit in force for this block alone and lets the case of the
        // missing file run without one. It ends before the checks below.
        std::optional<zuvtest::FileSizeLimit> full;
        if (exists)
            full.emplace(rlim_t(content.size() / 2));
        // With half the file's size allowed, the copy breaks off in the middle. What was written
        // of it must not stay behind as "temp".
        runImport("produtos.csv");
    }
    QCOMPARE(finished->count(), 0);
    QCOMPARE(errors->count(), 1);
    QCOMPARE(log->count("ERROR", "Erro: The file could not be copied"), 1);
    // Tells this failure apart from an empty or unreadable format, which has a message of its own.
    QCOMPARE(log->count("ERROR", QStringLiteral("Formato inválido")), 0);
    QCOMPARE(rowCount("produto"), 0);
    QVERIFY(!QFile::exists("temp"));
    QCOMPARE(readFile("produtos.csv"), exists ? content : QByteArray());
}

// A file to import named "temp" in the current folder is read, and still there afterwards.
void DatabaseImportTest::fileNamedLikeTheWorkingCopyIsKept()
{
    const QByteArray content = csvLines(3);
    writeFile("temp", content);
    runImport("temp");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(finished->count(), 1);
    QCOMPARE(rowCount("produto"), 3);
    QCOMPARE(readFile("temp"), content);
}

void DatabaseImportTest::uniqueFailureRollsBackOpenBatchOnly_data()
{
    QTest::addColumn<int>("storedBefore");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rowsKept");
    // The table holds 40 rows when the line with index 40 is refused. They belong to the open
    // batch, so the rollback leaves none.
    QTest::addRow("in the first batch") << 40 << 60 << 0;
    QTest::addRow("in the second batch") << 2540 << 2560 << 2500;
}

void DatabaseImportTest::uniqueFailureRollsBackOpenBatchOnly()
{
    QFETCH(int, storedBefore);
    QFETCH(int, lines);
    // The driver's text for a duplicate code, raised once the table holds storedBefore rows.
    execOrFail(QStringLiteral("CREATE TRIGGER duplicado BEFORE INSERT ON produto "
                              "WHEN (SELECT COUNT(*) FROM produto) >= %1 "
                              "BEGIN SELECT RAISE(ABORT, 'UNIQUE constraint failed: "
                              "produto.codigo'); END")
                   .arg(storedBefore));
    writeFile("produtos.csv", csvLines(lines));
    runImport("produtos.csv");

    QCOMPARE(finished->count(), 0);
    QCOMPARE(errors->count(), 1);
    // The line is counted from 0, so its number equals the count of rows stored before it.
    QCOMPARE(errors->first().at(0).toString(),
             QStringLiteral("Erro execução na linha %1, apague ou corrija").arg(storedBefore));
    QCOMPARE(log->count("INFO", QStringLiteral("Código duplicado")), 1);
    QTEST(rowCount("produto"), "rowsKept");
    // The failing line sends no progress report.
    QCOMPARE(progress->count(), storedBefore);

    // The connection is left without an open transaction: the next import works.
    execOrFail("DROP TRIGGER duplicado");
    errors->clear();
    // Reads the same file again: in the second case the 2500 kept rows are updated and the rest
    // inserted, so the total is the number of lines and nothing is doubled.
    runImport("produtos.csv");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(rowCount("produto"), lines);
}

void DatabaseImportTest::otherExecutionFailure()
{
    // A trigger text that does not speak of a unique constraint must take the general way out,
    // with the driver's text in the message and no talk of a duplicate.
    execOrFail("CREATE TRIGGER recusa BEFORE INSERT ON produto "
               "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    writeFile("produtos.csv", csvLines(3));
    runImport("produtos.csv");
    QCOMPARE(errors->count(), 1);
    QVERIFY(errors->first().at(0).toString().startsWith(
        QStringLiteral("Erro na importação, execucao: recusado")));
    QCOMPARE(log->count("INFO", QStringLiteral("Código duplicado")), 0);
    QCOMPARE(finished->count(), 0);
}

void DatabaseImportTest::prepareFailureEndsImport()
{
    // Names a table the file does not have, so the statement already fails when it is prepared,
    // before any line is stored.
    Config::instance()->setDatabase("nome_tabela_produto", "nao_existe");
    writeFile("produtos.csv", csvLines(3));
    runImport("produtos.csv");
    // Put back before the checks, and needed by the second import below.
    restoreDefaultSettings();
    QCOMPARE(finished->count(), 0);
    QCOMPARE(errors->count(), 1);
    QVERIFY(errors->first().at(0).toString().startsWith(
        QStringLiteral("Erro na importação, preparacao: no such table")));
    QCOMPARE(log->count("ERROR", "10 Preparo da query falhou:"), 1);
    // Not even the first line was reported.
    QCOMPARE(progress->count(), 0);

    // The open batch was rolled back: the connection takes the next import.
    errors->clear();
    runImport("produtos.csv");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(rowCount("produto"), 3);
}

// Values too large for the integer columns are stored as 0, never as floats.
void DatabaseImportTest::oversizedNumbersCountAsZero()
{
    // The last price is 2^63, one more than a signed 64-bit number can hold, so it tests the exact
    // limit. The wholesale prices beside the bad values must still be stored.
    writeFile("produtos.csv", "1;Arroz;99999999999999999999;10,00;99999999999999999999;"
                              "99999999999999999999;99999999999999999999\n"
                              "2;Sal;9223372036854775808;1,00;0;1006;0\n");
    runImport("produtos.csv");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(storedProducts(), (QList<QStringList>{{"1", "Arroz", "0", "1000", "0", "0", "0"},
                                                   {"2", "Sal", "0", "100", "0", "1006", "0"}}));
    QSqlQuery types(Database::getConnection());
    // SQLite accepts any type in a column and would keep a number this large as a float, so the
    // stored type is checked as well as the value.
    QVERIFY(types.exec("SELECT COUNT(*) FROM produto WHERE typeof(preco_varejo) <> 'integer' OR "
                       "typeof(pesoqtd) <> 'integer' OR typeof(ncm) <> 'integer' OR "
                       "typeof(origem) <> 'integer'"));
    QVERIFY(types.next());
    QCOMPARE(types.value(0).toInt(), 0);
    // The price must also come back through the normal lookup as a formatted zero.
    std::unique_ptr<Produto> shown(db->getProduct("1"));
    QVERIFY(shown);
    QCOMPARE(shown->varejo, QString("0,00"));
}

// A full disk (no file may grow much) makes a later batch's commit fail: the job stops
// there, with one error and no success, and keeps the batches committed before.
void DatabaseImportTest::failedCommitEndsImport()
{
    // Ten batches, enough for some to be committed before the limit is reached.
    const int lines = 25000;
    writeFile("produtos.csv", csvLines(lines));
    {
        // Room for the working copy, not for the whole catalogue.
        const zuvtest::FileSizeLimit full(rlim_t(QFileInfo("produtos.csv").size() + 300 * 1024));
        // The limit ends with this block, so that the product added at the end can be written.
        runImport("produtos.csv");
    }
    QCOMPARE(errors->count(), 1);
    const QString error = errors->first().at(0).toString();
    // The commit's own text ("disk I/O error" past a size limit, "database or disk is full"
    // on a full file system), not a failing statement's.
    QVERIFY2(!error.startsWith(QString::fromUtf8("Erro na importação")), qPrintable(error));
    QCOMPARE(finished->count(), 0);
    const int stored = rowCount("produto");
    // Whole batches and nothing else: at least one was kept, not all were, and no part of the
    // failed one remains.
    QVERIFY2(stored > 0 && stored < lines && stored % 2500 == 0,
             qPrintable(QString::number(stored)));
    // 100 would tell the user that the import was complete.
    QVERIFY(progress->isEmpty() || progress->last().at(0).toInt() < 100);
    QVERIFY(!log->messages("INFO").contains("Insercao de dados concluida"));
    QCOMPARE(log->count("ERROR", error), 1);
    // The job's connection holds no transaction (no write lock) any more.
    addRow("999999", "Depois", 100);
}

// While an import runs for longer than the busy timeout, a product saved from the window,
// and the terminal rows and lookup of a price answer, each get in between its batches: none
// waits longer than about one batch, none fails.
void DatabaseImportTest::writesGetInBetweenBatches()
{
    // The product that the lookup asks for during the import; its code is not in the file.
    addRow("42", "Existente", 500);
    const int lines = 20000;
    // At least 0.4 ms a line on any machine: some 8 s in all, a second or so a batch.
    connect(
        db, &Database::updateProgress, db, [] { QThread::usleep(400); }, Qt::DirectConnection);
    // Lives on: the pool thread's connection keeps calling it.
    static CommitClock clock;
    // Must come before the import starts, or the first batches would be missing from the
    // measurement.
    clockCommitsOnPoolThread(clock);
    // Codes 1000 to 20999, apart from 42 and 77, so the two products made by hand add exactly two
    // rows to the total.
    writeFile("produtos.csv", csvLines(lines, 1000));
    db->importProducts(urlOf("produtos.csv"));
    // Waits for the first line to be reported, so that the writes below really compete with an
    // open transaction.
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isEmpty(), 60000);

    QList<QPair<QString, qint64>> waits;
    // Measures one operation, notes its time under a name for the failure message and passes on
    // whether it worked.
    const auto timed = [&waits](const QString& what, const std::function<bool()>& write) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = write();
        waits.append({what, timer.elapsed()});
        return ok;
    };
    Terminal terminal;
    terminal.mac = "AA:BB:CC:00:00:01";
    terminal.ip = "10.0.0.5";
    QVERIFY2(timed("product save",
                   [&] {
                       return db->insertProduct(0, "77", "Do formulario", "5,00", "0", "0", 0, 0) >
                              0;
                   }),
             qPrintable(db->lastError()));
    QVERIFY2(timed("terminal row", [&] { return db->insertTerminal(&terminal); }),
             qPrintable(db->lastError()));
    QVERIFY(timed("lookup", [&] {
        std::unique_ptr<Produto> found(db->getProduct("42"));
        return bool(found);
    }));
    terminal.ultimo_codigo_consultado = "42";
    QVERIFY2(timed("terminal update", [&] { return db->updateTerminal(&terminal); }),
             qPrintable(db->lastError()));
    // If the import had already ended, the last writes would have met no lock and their short
    // waits would prove nothing.
    QVERIFY2(!db->importFuture.isFinished(), "the import ended before the last write");

    waitForJob();
    QCOMPARE(errors->count(), 0);
    QCOMPARE(finished->count(), 1);
    QCOMPARE(rowCount("produto"), lines + 2);
    QCOMPARE(rowCount("terminal"), 1);
    const qint64 batch = clock.longestBatchMs();
    // The import must last longer than 5 seconds. Otherwise a writer could simply wait for its end
    // and still succeed.
    QVERIFY2(clock.elapsedMs() > 5000,
             qPrintable(QStringLiteral("the import took %1 ms").arg(clock.elapsedMs())));
    for (const auto& wait : qAsConst(waits)) {
        // The limit is taken from the batches measured in this run plus 250 ms, so a slow machine
        // raises it along with the waits.
        QVERIFY2(wait.second < batch + 250,
                 qPrintable(QStringLiteral("%1 waited %2 ms, a batch takes %3 ms")
                                .arg(wait.first)
                                .arg(wait.second)
                                .arg(batch)));
    }
}

void DatabaseImportTest::ibptaxReplacesTableWithProgress()
{
    // A rate that is not in the file and must be gone after the import.
    addIbptax(1, 1.0, 2.0);
    writeFile("ibptax.csv", "codigo;ex;tipo;descricao;nacional;importado;estadual\n"
                            "1006;;0;Arroz;13.45;15.4;0\n"
                            "2201;;0;Agua;7;9.5;0\n");
    runIbptax("ibptax.csv");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(finished->count(), 1);
    QList<int> reports;
    for (const QList<QVariant>& args : qAsConst(*progress)) {
        reports << args.at(0).toInt();
    }
    // The header counts as a line: one, two and three of three lines give 33, 66 and 100.
    QCOMPARE(reports, (QList<int>{33, 66, 100}));
    // Code, national and import rate come from the first, fifth and sixth columns.
    QCOMPARE(storedRates(), (QList<QStringList>{{"1006", "13.45", "15.4"}, {"2201", "7", "9.5"}}));
}

// A rate written with a decimal comma is the number it says, as one with a dot.
void DatabaseImportTest::ibptaxRatesAreNumbers()
{
    // Covers a decimal comma, a dot with blanks around it and a whole number.
    writeFile("ibptax.csv", "codigo;ex;tipo;descricao;nacional;importado;estadual\n"
                            "1006;;0;Arroz;11,11;2,5;0\n"
                            "2201;;0;Agua; 7.25 ;9;0\n");
    runIbptax("ibptax.csv");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(storedRates(), (QList<QStringList>{{"1006", "11.11", "2.5"}, {"2201", "7.25", "9"}}));
    QSqlQuery types(Database::getConnection());
    // A rate kept as text would look the same in the comparison above, so its type is checked
    // here. The 9 is stored as a float too, though it prints without decimals.
    QVERIFY(types.exec("SELECT COUNT(*) FROM ibptax WHERE typeof(aliqnac) <> 'real' OR "
                       "typeof(aliqimp) <> 'real'"));
    QVERIFY(types.next());
    QCOMPARE(types.value(0).toInt(), 0);
}

void DatabaseImportTest::ibptaxFailingLineKeepsOldTable()
{
    addIbptax(1006, 10.0, 20.0);
    // Refuses the second of three rates, so that one has been read before the failure and one is
    // still to come.
    execOrFail("CREATE TRIGGER recusa BEFORE INSERT ON ibptax WHEN NEW.codigo = 9999 "
               "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    writeFile("ibptax.csv", "codigo;ex;tipo;descricao;nacional;importado;estadual\n"
                            "2201;;0;Agua;7;9.5;0\n"
                            "9999;;0;Falha;1;1;0\n"
                            "3301;;0;Perfume;12;18;0\n");
    runIbptax("ibptax.csv");
    QCOMPARE(finished->count(), 0);
    QCOMPARE(errors->count(), 1);
    QVERIFY(errors->first().at(0).toString().startsWith(QStringLiteral("recusado")));
    QCOMPARE(storedRates(), (QList<QStringList>{{"1006", "10", "20"}}));

    // Nothing was left open: the next import replaces the table.
    execOrFail("DROP TRIGGER recusa");
    runIbptax("ibptax.csv");
    QCOMPARE(finished->count(), 1);
    // The old rate is gone this time and the three from the file are there.
    QCOMPARE(storedRates().size(), 3);
}

void DatabaseImportTest::ibptaxInvalidFileTouchesNothing()
{
    addIbptax(1006, 10.0, 20.0);
    // The data line has six columns where the header has seven.
    writeFile("ibptax.csv", "codigo;ex;tipo;descricao;nacional;importado;estadual\n"
                            "2201;;0;Agua;7;9.5\n");
    runIbptax("ibptax.csv");
    QCOMPARE(finished->count(), 0);
    QCOMPARE(errors->count(), 1);
    QCOMPARE(errors->first().at(0).toString(),
             QStringLiteral("Erro na abertura do arquivo para importacao"));
    QCOMPARE(log->count("ERROR", "Erro: Erro no arquivo"), 1);
    // Here lines are counted from 1 with the header as the first, unlike the product import, which
    // counts from 0.
    QCOMPARE(log->count("ERROR", "Erro linha 2"), 1);
    QCOMPARE(storedRates().size(), 1);
}

// A file with a header and no rates is valid: it replaces the table with nothing and reports 100
// once, for the header.
void DatabaseImportTest::ibptaxHeaderOnlyEmptiesTable()
{
    addIbptax(1006, 10.0, 20.0);
    writeFile("ibptax.csv", "codigo;ex;tipo;descricao;nacional;importado;estadual\n");
    runIbptax("ibptax.csv");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(finished->count(), 1);
    QCOMPARE(progress->count(), 1);
    QCOMPARE(progress->first().at(0).toInt(), 100);
    QCOMPARE(rowCount("ibptax"), 0);
}

void DatabaseImportTest::ibptaxFailedCommitKeepsOldTable()
{
    addIbptax(1006, 10.0, 20.0);
    QByteArray content = "codigo;ex;tipo;descricao;nacional;importado;x\n";
    for (int i = 0; i < 2000; ++i)
        content += QByteArray::number(20000000 + i) + ";0;0;Item;11,5;21,5;x\n";
    writeFile("ibptax.csv", content);
    {
        // Leaves the catalogue room to grow by 4096 bytes, far less than 2000 rates need.
        const zuvtest::FileSizeLimit full(rlim_t(QFileInfo("zuv5000.db").size() + 4096));
        runIbptax("ibptax.csv");
    }
    QCOMPARE(errors->count(), 1);
    QCOMPARE(finished->count(), 0);
    QVERIFY(!log->messages("INFO").contains("Insercao de dados concluida"));
    // The old rate is still there, so replacing the table is undone as a whole.
    QCOMPARE(storedRates(), (QList<QStringList>{{"1006", "10", "20"}}));
}

// A product saved and a terminal removed from the window while an IBPTax file is read wait
// for no more than a batch (here the import is held at its first line until they are done),
// and the old rates stay until every line is read.
void DatabaseImportTest::writesDoNotWaitForAnIbptaxImport()
{
    addIbptax(1006, 10.0, 20.0);
    Terminal terminal;
    terminal.mac = "AA:BB:CC:00:00:02";
    terminal.ip = "10.0.0.6";
    QVERIFY(db->insertTerminal(&terminal));
    QByteArray content = "codigo;ex;tipo;descricao;nacional;importado;estadual\n";
    for (int i = 0; i < 3000; ++i)
        content += QByteArray::number(20000000 + i) + ";0;0;Item;11.5;21.5;0\n";
    writeFile("ibptax.csv", content);

    // Two signals between the threads: the job releases "reading" when it has reached its first
    // line, and the test releases "writesDone" when its own writes are over.
    QSemaphore reading;
    QSemaphore writesDone;
    connect(
        db, &Database::updateProgress, db,
        [&reading, &writesDone] {
            // Runs on the job's thread. At the first report the count is 0, so the job announces
            // itself and waits here; later reports find 1 and pass straight through.
            if (reading.available() == 0) {
                reading.release();
                // The 10 second limit lets the job go on by itself should the release never come.
                writesDone.tryAcquire(1, 10000);
            }
        },
        Qt::DirectConnection);
    db->importIbptax(urlOf("ibptax.csv"));
    QVERIFY(reading.tryAcquire(1, 30000));
    // The acquire above brought the count back to 0. This release sets it to 1 again while the job
    // is still held, so its next report does not stop it a second time.
    reading.release(); // the job goes on after its first line only

    QElapsedTimer save;
    save.start();
    const bool saved = db->insertProduct(0, "77", "Do formulario", "5,00", "0", "0", 0, 0) > 0;
    const qint64 saveMs = save.elapsed();
    QElapsedTimer removal;
    removal.start();
    const bool removed = db->deleteTerminalByIp("10.0.0.6");
    const qint64 removalMs = removal.elapsed();
    // Read while the job is held in the middle of its file, so it shows what a price answer would
    // see during an import.
    const QList<QStringList> ratesMeanwhile = storedRates();
    // Lets the job go before any check, since a failing one would return and leave it waiting.
    writesDone.release();

    waitForJob();
    QVERIFY2(saved, qPrintable(db->lastError()));
    QVERIFY2(removed, qPrintable(db->lastError()));
    // The job is held until both writes are done, so a lock kept by it would make them wait for
    // seconds; 500 ms tells the two cases apart.
    QVERIFY2(saveMs < 500, qPrintable(QStringLiteral("the save waited %1 ms").arg(saveMs)));
    QVERIFY2(removalMs < 500,
             qPrintable(QStringLiteral("the removal waited %1 ms").arg(removalMs)));
    QCOMPARE(ratesMeanwhile, (QList<QStringList>{{"1006", "10", "20"}}));
    QCOMPARE(errors->count(), 0);
    QCOMPARE(finished->count(), 1);
    QCOMPARE(rowCount("ibptax"), 3000);
    QCOMPARE(rowCount("terminal"), 0);
    QCOMPARE(rowCount("produto"), 1);
}

void DatabaseImportTest::exportWritesCsvAndLegacy_data()
{
    QTest::addColumn<int>("formato");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("formatLine");
    // Prices are written as plain cents, 1250 for 12,50, which the import reads back as cents.
    QTest::addRow("csv") << 0
                         << QByteArray("1234;Arroz tipo 1;1250;1000;150;1006;0\n"
                                       "7;Sal grosso;399;0;0;0;1\n")
                         << "Formato: CSV";
    // The code is filled with zeros to 13 digits, the description with blanks to 20 characters and
    // the price with zeros to 12 digits.
    QTest::addRow("legado") << 1
                            << QByteArray("0000000001234Arroz tipo 1        000000001250\n"
                                          "0000000000007Sal grosso          000000000399\n")
                            << "Formato: Legado";
}

void DatabaseImportTest::exportWritesCsvAndLegacy()
{
    QFETCH(int, formato);
    addRow("1234", "Arroz tipo 1", 1250, 1000, 150, 1006, 0);
    // Blanks at the ends are dropped and runs of them become one, so this is exported as "Sal
    // grosso".
    addRow("7", "  Sal   grosso ", 399, 0, 0, 0, 1);
    // The target already exists: its content must be replaced, not added to.
    writeFile("saida.txt", "conteudo antigo que deve sumir\n");
    db->exportProducts(urlOf("saida.txt"), formato);
    QTEST(readFile("saida.txt"), "content");
    QFETCH(QString, formatLine);
    QCOMPARE(log->count("INFO", formatLine), 1);
    QCOMPARE(log->count("INFO", "Gravacao do arquivo finalizada."), 1);
}

void DatabaseImportTest::exportWithoutProducts()
{
    db->exportProducts(urlOf("saida.csv"), 0);
    // An empty catalogue still produces a file, of length 0.
    QVERIFY(QFile::exists("saida.csv"));
    QCOMPARE(readFile("saida.csv"), QByteArray());
    QCOMPARE(log->count("INFO", "Consulta nao encontrou nenhum resultado"), 1);
}

void DatabaseImportTest::exportWithUnknownTableOnlyLogs()
{
    addRow("1", "Arroz", 100);
    Config::instance()->setDatabase("nome_tabela_produto", "nao_existe");
    db->exportProducts(urlOf("saida.csv"), 0);
    restoreDefaultSettings();
    QCOMPARE(log->count("ERROR", "Erro na query"), 1);
    QCOMPARE(readFile("saida.csv"), QByteArray());
    // A failed export is logged and does not use the error signal of the imports.
    QCOMPARE(errors->count(), 0);
}

void DatabaseImportTest::exportFailureKeepsOldFile_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addRow("disk full") << true;
    // Writable, in a folder where nothing can be removed or created.
    QTest::addRow("target cannot be removed") << false;
}

void DatabaseImportTest::exportFailureKeepsOldFile()
{
    QFETCH(bool, diskFull);
    // One transaction around the 2000 rows saves a separate commit for each. It works because
    // execOrFail() and addRow() use the same connection.
    execOrFail("BEGIN");
    for (int i = 0; i < 2000; ++i)
        addRow(QString::number(1000 + i), "Produto com uma descricao longa", 1250, 1000, 150, 1006);
    execOrFail("COMMIT");
    const QByteArray old = QByteArray("1;antigo;100;0;0;0;0\n").repeated(300);
    QVERIFY(QDir().mkdir("pasta"));
    const QString target = "pasta/saida.csv";
    writeFile(target, old);
    if (diskFull) {
        // The old file has 300 lines of 21 bytes, 6300 in all, so the limit is 10396 bytes. The
        // 2000 products need about 58 bytes each, over 100000, so the export breaks off part of
        // the way.
        const zuvtest::FileSizeLimit full(rlim_t(old.size() + 4096));
        db->exportProducts(urlOf(target), 0);
    } else {
        // For owner, group and others alike (an fsuid change keeps the root group).
        const auto all = [](QFileDevice::Permissions p) {
            // Qt keeps the permissions of others, group and user in neighbouring groups of four
            // bits, so shifting by 4 and 8 copies the bits for others to the two above: 0x4
            // becomes 0x444.
            return QFileDevice::Permissions(int(p) | int(p) << 4 | int(p) << 8);
        };
        QVERIFY(
            QFile::setPermissions(target, all(QFileDevice::ReadOther | QFileDevice::WriteOther)));
        // An ordinary user must be able to pass through the current folder to reach "pasta".
        QVERIFY(QFile::setPermissions(".", QFile::permissions(".") | all(QFileDevice::ExeOther)));
        QVERIFY(
            QFile::setPermissions("pasta", all(QFileDevice::ReadOther | QFileDevice::ExeOther)));
        // Root may write anywhere: export as an ordinary user would.
        const bool root = geteuid() == 0;
        // On Linux this changes the identity used for file access on the calling thread alone, and
        // the export runs on this thread.
        if (root)
            setfsuid(65534);
        db->exportProducts(urlOf(target), 0);
        // Root access is needed again for the clean-up and the checks.
        if (root)
            setfsuid(0);
        // Makes the folder writable again, so that it can be removed later.
        QFile::setPermissions("pasta", QFile::permissions(".") | QFileDevice::WriteOwner);
    }
    QCOMPARE(readFile(target), old);
    // No half-written helper file may be left beside the target; hidden files are listed for that
    // reason.
    QCOMPARE(QDir("pasta").entryList(QDir::Files | QDir::Hidden), QStringList{"saida.csv"});
    QCOMPARE(log->count("INFO", "Gravacao do arquivo finalizada."), 0);
    QVERIFY(!log->messages("ERROR").isEmpty());
}

void DatabaseImportTest::exportThenImportGivesSameProducts()
{
    addRow("1234", "Arroz tipo 1", 1250, 1000, 150, 1006, 0);
    addRow("0042", "Feijao", 899, 850, 0, 713, 2);
    // Taken before the export, to compare after the table has been emptied and filled from the
    // file.
    const QList<QStringList> before = storedProducts();
    db->exportProducts(urlOf("produtos.csv"), 0);
    execOrFail("DELETE FROM produto");
    runImport("produtos.csv");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(storedProducts(), before);

    // Legado keeps code and retail price only; leading zeros of the code go.
    db->exportProducts(urlOf("produtos.txt"), 1);
    execOrFail("DELETE FROM produto");
    runImport("produtos.txt");
    // The fields the format lacks come back as 0, and the code "0042" as "42".
    QCOMPARE(storedProducts(),
             (QList<QStringList>{{"1234", "Arroz tipo 1", "1250", "0", "0", "0", "0"},
                                 {"42", "Feijao", "899", "0", "0", "0", "0"}}));
}

void DatabaseImportTest::exportReadsBackAsTheSameProducts_data()
{
    QTest::addColumn<int>("formato");
    QTest::addColumn<QList<QStringList>>("products");
    QTest::addColumn<QList<QStringList>>("readBack");

    // Codes and descriptions with the separator or quotes in them, which a plain split at ";"
    // would tear apart. The same list is stored and expected, so nothing may change on the way.
    const QList<QStringList> csv{
        {"7891000000035", "Feijão; tipo 1", "899", "850", "150", "7133319", "0"},
        {"12\"A;B", "Açúcar ;;; refinado", "1250", "0", "0", "17019900", "1"},
        {"'77'", "a;b;c;d;e;f;g", "5", "0", "0", "0", "2"},
        {"\"", "; Pão", "100000", "0", "0", "0", "0"}};
    QTest::addRow("csv") << 0 << csv << csv;
    // The format holds code, description and retail price.
    QTest::addRow("legado")
        << 1
        << QList<QStringList>{{"7891000000035", "Feijão;a;b;c;d;e;f", "899", "850", "150",
                               "7133319", "1"},
                              {"42", "Pão de queijo; 1 kg", "123456789012", "0", "0", "0", "0"},
                              {"1234567890123", "Café ", "0", "0", "0", "0", "0"}}
        << QList<QStringList>{{"7891000000035", "Feijão;a;b;c;d;e;f", "899", "0", "0", "0", "0"},
                              {"42", "Pão de queijo; 1 kg", "123456789012", "0", "0", "0", "0"},
                              {"1234567890123", "Café", "0", "0", "0", "0", "0"}};
}

// What an export writes, its import reads back as the products it came from.
void DatabaseImportTest::exportReadsBackAsTheSameProducts()
{
    QFETCH(int, formato);
    QFETCH(QList<QStringList>, products);
    for (const QStringList& p : qAsConst(products))
        addRow(p.at(0), p.at(1), p.at(2).toLongLong(), p.at(3).toLongLong(), p.at(4).toLongLong(),
               p.at(5).toInt(), p.at(6).toInt());
    db->exportProducts(urlOf("saida.txt"), formato);
    // No warning means that no product was left out.
    QCOMPARE(log->messages("WARN"), QStringList());
    execOrFail("DELETE FROM produto");
    runImport("saida.txt");
    QCOMPARE(errors->count(), 0);
    QCOMPARE(finished->count(), 1);
    QTEST(storedProducts(), "readBack");
}

void DatabaseImportTest::exportLeavesOutWhatDoesNotFit_data()
{
    QTest::addColumn<int>("formato");
    QTest::addColumn<QStringList>("leftOut");
    // In order: 14 digits where 13 fit, a letter in the code, a code of nothing but zeros, a
    // negative price (given below to "55") and an empty code.
    QTest::addRow("legado") << 1 << QStringList{"78910000000351", "789A", "0000", "55", ""};
    // CSV takes the codes refused above, so just the empty and the blank one are left out.
    QTest::addRow("csv") << 0 << QStringList{"", " "};
}

// A product the format cannot carry is named and left out; the others are exported.
void DatabaseImportTest::exportLeavesOutWhatDoesNotFit()
{
    QFETCH(int, formato);
    QFETCH(QStringList, leftOut);
    addRow("7891000000035", "Cabe", 899);
    for (const QString& code : qAsConst(leftOut))
        addRow(code, "Nao cabe", code == "55" ? -250 : 100);
    // Comes after the products that do not fit, to show that the export goes on past them.
    addRow("7891000000036", "Cabe depois", 1);
    db->exportProducts(urlOf("saida.txt"), formato);
    QStringList warnings;
    const QString name = formato == 0 ? "CSV" : "Legado";
    for (const QString& code : qAsConst(leftOut))
        warnings << QStringLiteral("Produto de codigo %1 nao cabe no formato %2, deixado de fora "
                                   "da exportacao")
                        .arg(code, name);
    warnings
        << QStringLiteral("%1 produto(s) deixado(s) de fora da exportacao").arg(leftOut.size());
    // One warning for each product, in the order they were stored, and the total at the end.
    QCOMPARE(log->messages("WARN"), warnings);
    QCOMPARE(log->count("INFO", "Gravacao do arquivo finalizada."), 1);

    execOrFail("DELETE FROM produto");
    runImport("saida.txt");
    QCOMPARE(errors->count(), 0);
    const QList<QStringList> stored = storedProducts();
    // The file must also be readable afterwards: a product left out leaves no broken or empty line
    // that would make the import refuse it.
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).mid(0, 3), (QStringList{"7891000000035", "Cabe", "899"}));
    QCOMPARE(stored.at(1).mid(0, 3), (QStringList{"7891000000036", "Cabe depois", "1"}));
}

ZUV_TEST_MAIN(DatabaseImportTest)
#include "DatabaseImportTest.moc"
