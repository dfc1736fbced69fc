/*
 * Checks Log from the outside: the text each level sends through newLog and keeps in logLines(),
 * and the line that reaches log.txt by way of LogKit. Qt Test runs the private slots one after
 * another, feeding a slot such as screenLine() from the rows of its _data() partner, where a row
 * picks the level by name through slotNamed(). init() prepares a log folder and logPath before
 * each run, and the destinations of the shared LogKit logger are cleared before and after it.
 * Other slots cover appending, rotation, the cap on kept lines and concurrent writes.
 */
#include "Log.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "platform/LogKit.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using LogSlot = void (Log::*)(const QString&);

using zuvtest::readFile;
using zuvtest::writeFile;

// Maps the text in a data row to the member function to call. A name without its own branch gives
// fatal, so a new level needs a branch here before rows can use it.
LogSlot slotNamed(const QString& name)
{
    if (name == QLatin1String("trace"))
        return &Log::trace;
    if (name == QLatin1String("debug"))
        return &Log::debug;
    if (name == QLatin1String("info"))
        return &Log::info;
    if (name == QLatin1String("warn"))
        return &Log::warn;
    if (name == QLatin1String("error"))
        return &Log::error;
    return &Log::fatal;
}

// Length in UTF-8 bytes of the file line of `message` at Info (the time does not change it).
int infoLineSize(const QString& message)
{
    // The result leaves out the final line break, which is why rotatesAtTheThreshold() adds 1 when
    // it checks the file size.
    return LogKit::formatLine(LogKit::Level::Info, QDateTime::currentDateTime(), message)
        .toUtf8()
        .size();
}

// Pattern for the 23 characters of date and time with milliseconds. It has no anchors, so it can
// be joined into a longer expression.
const QString fileTime = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}");

} // namespace

class LogTest : public QObject
{
    Q_OBJECT

    QString logPath;

private slots:
    void init()
    {
        // The logger outlives each Log, so a destination left by an earlier test would go on
        // receiving lines. It is dropped before the folder is prepared.
        LogKit::Logger::instance().removeAllDestinations();
        QDir dir(zuvtest::freshCurrentDir());
        dir.mkdir("log");
        logPath = dir.filePath("log/log.txt");
    }

    void cleanup() { LogKit::Logger::instance().removeAllDestinations(); }

    void screenLine_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("message");
        // Tells whether the line opens with date and time. Trace, debug and fatal lines do not, so
        // their tail is the whole line.
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("tail");
        QTest::addRow("info") << "info"
                              << "Iniciando programa..." << true
                              << "::INFO :: Iniciando programa...'";
        QTest::addRow("info empty") << "info"
                                    << "" << true << "::INFO :: '";
        QTest::addRow("warn") << "warn"
                              << "aviso" << true << "::WARN :: aviso'";
        QTest::addRow("error") << "error"
                               << "falhou" << true << "::ERROR :: falhou'";
        QTest::addRow("double quote as is")
            << "error"
            << "codigo \"123\"" << true << "::ERROR :: codigo \"123\"'";
        // Guards against the message passing through QString::arg() as part of a format, which
        // would replace its %1 and %2.
        QTest::addRow("placeholder not expanded") << "info"
                                                  << "%1 %2" << true << "::INFO :: %1 %2'";
        QTest::addRow("trace") << "trace"
                               << "t" << false << "TRACE :: t'";
        QTest::addRow("debug") << "debug"
                               << "d" << false << "DEBUG :: d'";
        QTest::addRow("fatal") << "fatal"
                               << "f" << false << "FATAL :: f'";
    }

    void screenLine()
    {
        QFETCH(QString, slot);
        QFETCH(QString, message);
        QFETCH(bool, dated);
        QFETCH(QString, tail);
        Log log;
        QSignalSpy spy(&log, &Log::newLog);
        const QDateTime before = QDateTime::currentDateTime();
        (log.*slotNamed(slot))(message);
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(spy.count(), 1);
        const QString line = spy.at(0).at(0).toString();
        // The signal, the getter and the Qt property must deliver the same string.
        QCOMPARE(log.logLines(), QStringList{line});
        QCOMPARE(log.property("logLines").toStringList(), QStringList{line});
        if (!dated) {
            QCOMPARE(line, tail);
            return;
        }
        auto stamp = [](const QDateTime& t) {
            return t.toString("dd.MM.yyyy") + "::" + t.toString("HH:mm");
        };
        // The minute can change during the call, so the stamp taken before or the one taken after
        // may match. A call that starts at 10:59 and ends at 11:00 is right with either.
        QVERIFY2(line == stamp(before) + tail || line == stamp(after) + tail, qPrintable(line));
    }

    void fileLine_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("message");
        // Levels are right-aligned to five characters in the file, hence the leading space in INFO
        // and WARN. Screen lines have no such padding.
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("quoted");
        QTest::addRow("info") << "info"
                              << "Iniciando programa..."
                              << " INFO"
                              << "\"Iniciando programa...\"";
        QTest::addRow("empty") << "info"
                               << ""
                               << " INFO"
                               << "\"\"";
        QTest::addRow("double quote") << "info"
                                      << "a \"b\""
                                      << " INFO"
                                      << "\"a \\\"b\\\"\"";
        QTest::addRow("backslash") << "warn"
                                   << "c:\\import"
                                   << " WARN"
                                   << "\"c:\\\\import\"";
        // Escaping keeps one message on one physical line: a real line break is stored as a
        // backslash and the letter n.
        QTest::addRow("line break and tab") << "error"
                                            << "a\nb\tc"
                                            << "ERROR"
                                            << "\"a\\nb\\tc\"";
        QTest::addRow("utf-8") << "fatal" << QString::fromUtf8("Importação") << "FATAL"
                               << QString::fromUtf8("\"Importação\"");
    }

    void fileLine()
    {
        QFETCH(QString, slot);
        QFETCH(QString, message);
        QFETCH(QString, level);
        QFETCH(QString, quoted);
        Log log;
        log.setDestination(logPath);
        (log.*slotNamed(slot))(message);
        const QString text = QString::fromUtf8(readFile(logPath));
        const QRegularExpression form("^" + QRegularExpression::escape(level) + " " + fileTime +
                                      " " + QRegularExpression::escape(quoted) + " \n$");
        QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
    }

    void traceAndDebugNeverReachTheFile_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addRow("trace") << "trace";
        QTest::addRow("debug") << "debug";
    }

    void traceAndDebugNeverReachTheFile()
    {
        QFETCH(QString, slot);
        Log log;
        log.setDestination(logPath);
        QSignalSpy spy(&log, &Log::newLog);
        (log.*slotNamed(slot))("oculto");
        // The message still reaches the screen list, so the level is filtered for the file alone.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(log.logLines().size(), 1);
        QCOMPARE(readFile(logPath), QByteArray());
    }

    void fileIsAppendedAcrossRuns()
    {
        writeFile(logPath, "linha antiga\n");
        {
            Log log;
            log.setDestination(logPath);
            log.info("nova");
        }
        const QList<QByteArray> lines = readFile(logPath).split('\n');
        // Two lines, each ending in a line break, split into three pieces, the last one empty.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QByteArray("linha antiga"));
        QVERIFY(lines.at(1).endsWith("\"nova\" "));
    }

    void rotatesAtTheThreshold_data()
    {
        QTest::addColumn<int>("slack");
        QTest::addColumn<bool>("rotates");
        QTest::addRow("line just fits") << 0 << false;
        QTest::addRow("one byte over") << 1 << true;
        QTest::addRow("file already over") << 5000 << true;
    }

    void rotatesAtTheThreshold()
    {
        QFETCH(int, slack);
        QFETCH(bool, rotates);
        const QString message = QStringLiteral("depois");
        // The line for "depois" takes 39 bytes without its line break. With slack 0 the old file
        // has 1048537 bytes, the sum is exactly 1048576 and nothing rotates; one more byte goes
        // over the limit.
        const QByteArray old(1048576 - infoLineSize(message) + slack, 'x');
        writeFile(logPath, old);

        Log log;
        log.setDestination(logPath);
        log.info(message);

        const QByteArray now = readFile(logPath);
        QCOMPARE(QFile::exists(logPath + ".1"), rotates);
        if (rotates) {
            QCOMPARE(readFile(logPath + ".1"), old);
            QVERIFY(now.startsWith(" INFO "));
            QVERIFY(now.endsWith("\"depois\" \n"));
        } else {
            QVERIFY(now.startsWith(old));
            // The line break is not counted against the threshold, so the file may end at 1048577
            // bytes.
            QCOMPARE(now.size(), old.size() + infoLineSize(message) + 1);
        }
    }

    void keepsTenOldFilesAfterElevenRotations()
    {
        // A threshold below one line: every line rotates the file before it is written.
        constexpr qint64 threshold = 5;
        // Writes go straight to the destination, without Log, so the file holds the bare text with
        // no level or time.
        auto file = std::make_shared<LogKit::FileDestination>(logPath, true, threshold, 50);
        for (int i = 0; i <= 11; ++i)
            file->write(QString("linha%1").arg(i, 2, 10, QChar('0')));
        // Drops the sole reference, destroying the destination before its files are read.
        file.reset();

        QCOMPARE(readFile(logPath), QByteArray("linha11\n"));
        for (int n = 1; n <= 10; ++n) {
            // Higher suffixes are older: .1 holds linha10 and .10 holds linha01, while linha00 is
            // already gone.
            const QByteArray expected = "linha" + QByteArray::number(11 - n).rightJustified(2, '0');
            QCOMPARE(readFile(logPath + "." + QString::number(n)), expected + "\n");
        }
        QVERIFY(!QFile::exists(logPath + ".11"));
        // The first file rotated (empty log.txt) fell off the end.
        QStringList all = QDir(QFileInfo(logPath).path()).entryList(QDir::Files);
        QCOMPARE(all.size(), 11);
    }

    void unwritableFileKeepsScreenLines()
    {
        Log log;
        // init() creates just the log folder, so the parent folders of this path do not exist.
        log.setDestination(QDir::current().filePath("nao/existe/log.txt"));
        log.info("ainda aparece");
        QCOMPARE(log.logLines().size(), 1);
        QVERIFY(!QFile::exists("nao/existe/log.txt"));
    }

    void keepsTheNewestLines()
    {
        Log log;
        const int total = Log::maxLogLines + 25;
        // Debug lines carry no time, so they can be compared exactly. Numbers 0 to 24 are pushed
        // out and 25 becomes the oldest.
        for (int i = 0; i < total; ++i)
            log.debug(QString::number(i));
        const QStringList lines = log.logLines();
        QCOMPARE(lines.size(), Log::maxLogLines);
        QCOMPARE(lines.first(), QString("DEBUG :: 25'"));
        QCOMPARE(lines.last(), QString("DEBUG :: %1'").arg(total - 1));
    }

    void linesFromManyThreadsStayWhole()
    {
        Log log;
        log.setDestination(logPath);
        std::atomic<int> emitted{0}; // QSignalSpy itself is not safe across threads
        // A direct connection counts in the emitting thread. A queued one would wait for this
        // thread's event loop, which does not run before the count is checked.
        connect(
            &log, &Log::newLog, this, [&emitted]() { ++emitted; }, Qt::DirectConnection);
        constexpr int threads = 4;
        constexpr int perThread = 200;
        std::vector<std::unique_ptr<QThread>> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back(QThread::create([&log, t]() {
                for (int i = 0; i < perThread; ++i)
                    log.info(QString("t%1 n%2").arg(t).arg(i));
            }));
            pool.back()->start();
        }
        // The workers use log by reference, so they must finish before the results are read and
        // log is destroyed.
        for (auto& thread : pool)
            QVERIFY(thread->wait(20000));

        QCOMPARE(emitted.load(), threads * perThread);
        // Holds only while Log::maxLogLines is at least 800, the number of lines written here.
        QCOMPARE(log.logLines().size(), threads * perThread);
        const QList<QByteArray> lines = readFile(logPath).split('\n');
        QCOMPARE(lines.size(), threads * perThread + 1);
        const QRegularExpression form("^ INFO " + fileTime + " \"t\\d n\\d+\" $");
        // Order between threads is left open; what matters is that no line is mixed with another.
        for (int i = 0; i < threads * perThread; ++i)
            QVERIFY2(form.match(QString::fromUtf8(lines.at(i))).hasMatch(),
                     lines.at(i).constData());
    }

    void instanceIsOne()
    {
        Log* first = Log::instance();
        QVERIFY(first);
        QCOMPARE(Log::instance(), first);
        QCOMPARE(first->parent(), nullptr);
    }
};

ZUV_TEST_MAIN(LogTest)
#include "LogTest.moc"
