// Price-answer latency of the running program: the real zuvserver (offscreen) with the real
// link library, N fake terminals connected and listed first, each scanning a known code once
// a second. Reports latency from scan to answer (p50, p99, max), the share of scans answered
// and the CPU time the program used meanwhile.
//
//   ControllerLatencyBench [--terminals 25] [--seconds 60]
//                          [--run steady|joining|busy|editor|load|crowd|churn|lock] [--churn 1000]
//   ControllerLatencyBench --import 600000
//
// Runs, all measuring the N terminals' answers:
//   steady   the N terminals alone;
//   joining  a new terminal joins every 10 s and scans at once;
//   busy     two more terminals, in the lowest slots, scan again the moment they are answered;
//   editor   the controller and the terminal editor in this process, the editor reading the
//            configuration of a terminal that never answers it, again whenever a read ends.
//
// Service runs, each scan once a second with +-0.2 s of jitter (--terminals counts the
// scanning ones); they report answers, answers that named a scan the terminal had replaced
// 100 ms or more before (goal 0), terminals never answered (goal 0), latency, the longest
// wait from a scan to an answer for it or a later scan (goal <= 2.2 s), the program's RSS,
// and its shutdown time after SIGTERM:
//   load     50 terminals, after 2 greedy ones in the lowest slots and 1 that never answers
//            its version;
//   crowd    512 connections (every slot), 100 of them scanning;
//   churn    1,000 connections a second (--churn) for the run, a real terminal joining at
//            5 s, scanning, and leaving at 15 s: its first answer, and how long after it left
//            its disconnect was recorded;
//   lock     50 terminals while another connection holds the catalogue's write lock for the
//            run and 20 terminals join; the terminal rows after the release; then the lock
//            again, 20 more joining, and the shutdown time under it (goal < 5 s).
//
// With --import, one terminal scans every 0.25 s, first with the program idle, then while
// the program's automatic import reads a product file of that many lines; both phases
// report scans, answers and latency. Goal: every scan answered, each within 1.6 s.
//
// Uses TCP 6500 and UDP 7500 on loopback; run it where no other server holds them.

#include "BenchStats.h"
#include "Database.h"
#include "FakeTerminal.h"
#include "Log.h"
#include "Terminal.h"
#include "ViewController.h"
#include "terminals/TerminaisEdit.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using zuvtest::FakeTerminal;
using Fakes = std::vector<std::unique_ptr<FakeTerminal>>;

namespace {

// Each scan asks for one of these products, so every answer names the scan it answers.
constexpr int productCount = 100;
constexpr int firstCode = 1000;

// In the log and its rotated files: a busy run fills more than one.
int countInLog(const QString& programDir, const QString& text)
{
    int count = 0;
    for (const QString& name : QDir(programDir + "/log").entryList({"log.txt*"}, QDir::Files)) {
        QFile file(programDir + "/log/" + name);
        if (file.open(QIODevice::ReadOnly))
            count += QString::fromUtf8(file.readAll()).count(text);
    }
    return count;
}

bool waitForLog(const QString& programDir, const QString& text, int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (countInLog(programDir, text) < count) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// User plus system time of a process, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QString stat = QString::fromLatin1(file.readAll());
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QStringList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// Takes the answers that arrived since the last call; each names its product and so its scan
// (the latest scan of that product, scans of one product being 100 s apart).
void collectAnswers(FakeTerminal& fake, size_t& consumed, const std::vector<qint64>& scannedAt,
                    qint64 now, std::vector<double>& latencies)
{
    const std::string received = fake.received();
    size_t at = received.find("#P", consumed);
    while (at != std::string::npos) {
        const size_t bar = received.find('|', at);
        if (bar == std::string::npos)
            break;
        const int product = std::stoi(received.substr(at + 2, bar - at - 2)) - firstCode;
        for (size_t k = scannedAt.size(); k-- > 0;) {
            if (int(k) % productCount == product) {
                latencies.push_back(double(now - scannedAt[k]));
                break;
            }
        }
        consumed = bar;
        at = received.find("#P", consumed);
    }
}

// Every line of the log, its rotated files oldest first, until take returns false.
void forEachLogLine(const QString& programDir, const std::function<bool(const QString&)>& take)
{
    QStringList files = QDir(programDir + "/log").entryList({"log.txt*"}, QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.section('.', 2).toInt() > b.section('.', 2).toInt(); // oldest first
    });
    for (const QString& name : files) {
        QFile file(programDir + "/log/" + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            if (!take(QString::fromUtf8(file.readLine())))
                return;
        }
    }
}

// The wall-clock time (ms since the epoch) a log line was written.
qint64 loggedAt(const QString& line)
{
    return QDateTime::fromString(line.mid(6, 23), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Intervals between the polling ticks that took barcodes, from the log's time stamps: the
// first barcode line after a pause of more than 300 ms starts a tick.
std::vector<double> tickIntervals(const QString& programDir)
{
    std::vector<qint64> starts;
    qint64 last = -1;
    forEachLogLine(programDir, [&](const QString& line) {
        if (!line.contains("Leitura de codigo de barras"))
            return true;
        const qint64 ms = loggedAt(line);
        if (last < 0 || ms - last > 300)
            starts.push_back(ms);
        last = ms;
        return true;
    });
    std::vector<double> intervals;
    for (size_t i = 1; i < starts.size(); ++i)
        intervals.push_back(double(starts[i] - starts[i - 1]));
    return intervals;
}

int argument(const QStringList& args, const QString& name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

bool prepareProgram(const QString& programDir, const QString& workDir)
{
    const QString built = QCoreApplication::applicationDirPath();
    if (!QFile::copy(built + "/zuvserver", programDir + "/zuvserver") ||
        !QFile::copy(built + "/libzuvLorvo.so", programDir + "/libzuvLorvo.so"))
        return false;
    QDir::setCurrent(workDir);
    Database catalogue;
    if (!catalogue.initDb())
        return false;
    for (int i = 0; i < productCount; ++i) {
        const QString code = QString::number(firstCode + i);
        if (catalogue.insertProduct(0, code, "P" + code, "12,50", "11,00", "0", 0, 0) == -1)
            return false;
    }
    return true;
}

void writeImportFile(const QString& name, int lines)
{
    QFile file(name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray out;
    for (int i = 1; i <= lines; ++i) {
        out += QByteArray::number(7890000000000LL + i) + ";Produto " + QByteArray::number(i) + ";" +
               QByteArray::number(i % 9973 + 1) + ",50;" + QByteArray::number(i % 997) +
               ",25;1,50;" + QByteArray::number(10063021 + i % 500) + ";0\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

// The program's automatic import, looking every minute for a file that is not there yet.
void writeAutoImportConfig(const QString& workDir, const QString& importFile)
{
    QSettings config(workDir + "/config.ini", QSettings::IniFormat);
    config.beginGroup("sistema");
    config.setValue("importacao_automatica", "1");
    config.setValue("importacao_automatica_intervalo", "1");
    config.setValue("importacao_automatica_dir", importFile);
    config.setValue("exclusao_automatica", "0");
    config.endGroup();
    config.sync();
}

struct Phase
{
    int scans = 0;
    std::vector<double> latencies;

    void print(const char* name) const
    {
        const double max =
            latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
        std::printf("%s: %d scans, %zu answered; latency ms p50 %.0f, p99 %.0f, max %.0f\n", name,
                    scans, latencies.size(), percentile(latencies, 0.5),
                    percentile(latencies, 0.99), max);
    }
};

// The wall-clock time of the first log line holding text, in ms since the epoch; -1 if none.
qint64 loggedAt(const QString& programDir, const QString& text)
{
    QFile file(programDir + "/log/log.txt");
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        if (line.contains(text))
            return QDateTime::fromString(line.mid(6, 23), Qt::ISODateWithMs).toMSecsSinceEpoch();
    }
    return -1;
}

// One terminal scanning like a shop assistant in a hurry: the next scan 250 ms after the
// last one, once its answer is there (a scan unanswered after 5 s counts as lost). Idle
// first, then while the program imports, then while it reloads its product list. Scans
// are put in their phase afterwards by the program's own log times.
int importRun(const QString& programDir, const QString& workDir, int lines)
{
    auto fake = std::make_unique<FakeTerminal>();
    if (!fake->connect() || !waitForLog(programDir, "Leitura de versao bem sucedida", 1, 60000)) {
        std::fprintf(stderr, "the terminal was not listed\n");
        return 1;
    }
    // In place before the next tick of the automatic import, in one step.
    const QString importFile = workDir + "/import.csv";
    writeImportFile(importFile + ".part", lines);
    QFile::rename(importFile + ".part", importFile);

    struct Scan
    {
        qint64 wall;
        double latency; // -1: lost
    };
    std::vector<Scan> scans;
    QElapsedTimer clock;
    clock.start();
    qint64 reloaded = -1;
    qint64 nextLogCheck = 0;
    qint64 scannedAt = -1; // of the scan awaiting its answer
    qint64 lastScan = -1000;
    std::string awaited; // the answer's first line names the product: "#P<code>|"
    int answersBefore = 0;
    const qint64 giveUp = 15 * 60 * 1000;
    while (clock.elapsed() < giveUp) {
        const qint64 now = clock.elapsed();
        if (now >= nextLogCheck && reloaded < 0) {
            nextLogCheck = now + 500;
            if (countInLog(programDir, "Quantidade de produtos: ") > 1 ||
                countInLog(programDir, "ERROR :: Erro na import") > 0)
                reloaded = now;
        }
        if (scannedAt >= 0 && fake->count(awaited) > answersBefore) {
            scans.back().latency = double(now - scannedAt);
            scannedAt = -1;
        } else if (scannedAt >= 0 && now - scannedAt > 5000) {
            scannedAt = -1; // lost
        }
        if (scannedAt < 0) {
            if (reloaded >= 0 && now > reloaded + 5000)
                break;
            if (now >= lastScan + 250) {
                const std::string code =
                    std::to_string(firstCode + int(scans.size()) % productCount);
                awaited = "#P" + code + "|";
                answersBefore = fake->count(awaited);
                scans.push_back({QDateTime::currentMSecsSinceEpoch(), -1});
                lastScan = scannedAt = clock.elapsed();
                fake->scan(code);
            }
        }
        QThread::msleep(1);
    }
    const qint64 importStart = loggedAt(programDir, "Arquivo encontrado, iniciando");
    const qint64 importEnd = loggedAt(programDir, "Insercao de dados concluida");
    Phase phases[3];
    for (const Scan& scan : scans) {
        Phase& phase = phases[scan.wall < importStart ? 0 : scan.wall < importEnd ? 1 : 2];
        ++phase.scans;
        if (scan.latency >= 0)
            phase.latencies.push_back(scan.latency);
    }
    std::printf("import of %d lines: %.1f s (from the program's log)\n", lines,
                double(importEnd - importStart) / 1000.0);
    phases[0].print("without import");
    phases[1].print("during import");
    phases[2].print("after it, while the program reloads its product list");
    return 0;
}

// Scans spread over each second, terminal i at i * (1000 / N) ms; scan k asks for product
// k % 100, so a scan whose code the library replaced is seen as unanswered. each runs once per
// loop with the elapsed time.
struct Measured
{
    int scans = 0;
    std::vector<double> latencies;
    std::vector<double> lateness; // of our own scans against their schedule
    double seconds = 0;
};

Measured measure(Fakes& fakes, int seconds, const std::function<void(qint64)>& each)
{
    const size_t terminals = fakes.size();
    Measured result;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::vector<qint64>> scannedAt{terminals};
    std::vector<size_t> consumed(terminals, 0);
    const qint64 end = qint64(seconds) * 1000;
    while (clock.elapsed() < end + 3000) {
        const qint64 now = clock.elapsed();
        for (size_t i = 0; i < terminals; ++i) {
            FakeTerminal& fake = *fakes[i];
            auto& times = scannedAt[i];
            const qint64 due = qint64(times.size()) * 1000 + qint64(i) * 1000 / qint64(terminals);
            if (due < end && now >= due) {
                const int product = int(times.size()) % productCount;
                times.push_back(clock.elapsed());
                result.lateness.push_back(double(times.back() - due));
                fake.scan(std::to_string(firstCode + product));
                ++result.scans;
            }
            collectAnswers(fake, consumed[i], times, clock.elapsed(), result.latencies);
        }
        each(now);
        if (now >= end && int(result.latencies.size()) == result.scans)
            break;
        QThread::msleep(1);
    }
    result.seconds = double(clock.elapsed()) / 1000.0;
    return result;
}

void report(const Measured& m, double cpu, const QString& programDir)
{
    std::printf("%d scans, %zu answered (%.1f %%)\n", m.scans, m.latencies.size(),
                m.scans ? 100.0 * double(m.latencies.size()) / m.scans : 0.0);
    std::printf("latency ms: p50 %.0f, p99 %.0f, max %.0f\n", percentile(m.latencies, 0.5),
                percentile(m.latencies, 0.99),
                m.latencies.empty() ? 0.0
                                    : *std::max_element(m.latencies.begin(), m.latencies.end()));
    std::printf("program CPU: %.2f s in %.1f s (%.1f %% of one core)\n", cpu, m.seconds,
                100.0 * cpu / m.seconds);
    std::printf("scan lateness ms (this program): p99 %.0f, max %.0f\n",
                percentile(m.lateness, 0.99), percentile(m.lateness, 1.0));
    if (programDir.isEmpty())
        return;
    const std::vector<double> ticks = tickIntervals(programDir);
    std::printf("tick intervals ms (from the log): %zu, min %.0f, max %.0f\n", ticks.size(),
                percentile(ticks, 0.0), percentile(ticks, 1.0));
}

bool connectAll(Fakes& fakes, int count, const std::string& prefix)
{
    for (int i = 0; i < count; ++i) {
        fakes.push_back(std::make_unique<FakeTerminal>());
        if (!prefix.empty())
            fakes.back()->setLocalAddress(prefix + std::to_string(i + 1));
        if (!fakes.back()->connect()) {
            std::fprintf(stderr, "terminal %d could not connect\n", i);
            return false;
        }
    }
    return true;
}

// Debug traces of the in-process run would cost this process more than the program pays.
void dropDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The editor run: controller, catalogue and editor in this process, on this thread.
int runEditor(int terminals, int seconds)
{
    qInstallMessageHandler(dropDebug);
    ViewController hub;
    TerminaisEdit edit(&hub);
    ZuvController& controller = hub.zuvController;
    if (!controller.init(0)) {
        std::fprintf(stderr, "the terminal server did not start (ports in use?)\n");
        return 1;
    }
    controller.start();
    std::atomic<int> versions{0};
    std::atomic<int> failedReads{0};
    QObject::connect(Log::instance(), &Log::newLog, &edit, [&](const QString& line) {
        versions += line.contains("Leitura de versao bem sucedida") ? 1 : 0;
        failedReads += line.contains("Falha na leitura de configuracao") ? 1 : 0;
    }, Qt::DirectConnection);

    FakeTerminal silent;
    silent.setLocalAddress("127.0.4.1");
    silent.setConfig2Answer("");
    Fakes fakes;
    if (!silent.connect() || !connectAll(fakes, terminals, "127.0.5."))
        return 1;
    QElapsedTimer listing;
    listing.start();
    while (versions < terminals + 1 && listing.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    if (versions < terminals + 1) {
        std::fprintf(stderr, "not every terminal was listed\n");
        return 1;
    }
    Terminal record;
    record.ip = "127.0.4.1";
    record.port = QString::number(silent.localPort());
    int reads = 0;
    const double cpuBefore = cpuSeconds(QCoreApplication::applicationPid());
    const Measured m = measure(fakes, seconds, [&](qint64) {
        if (failedReads >= reads) { // the last read has ended: select the silent one again
            ++reads;
            edit.loadTerminal(&record);
        }
        QCoreApplication::processEvents();
    });
    const double cpu = cpuSeconds(QCoreApplication::applicationPid()) - cpuBefore;
    std::printf("run editor: terminals %d, %d s, %d reads of a silent terminal started\n",
                terminals, seconds, reads);
    report(m, cpu, QString());
    return 0;
}

// ---- The service runs: load, crowd, churn and lock ----------------------------------------

double rssMiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QString& line : QString::fromLatin1(file.readAll()).split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.section(' ', 1, -1, QString::SectionSkipEmpty).section(' ', 0, 0).toDouble() /
                   1024.0;
    }
    return 0;
}

// One terminal scanning about once a second (±0.2 s), scan k asking for product k % 100.
struct Scanner
{
    FakeTerminal* fake = nullptr;
    std::vector<qint64> scans; // when, on the run's clock
    qint64 next = 0;
    size_t consumed = 0;
    struct Answer
    {
        qint64 at;
        int product;
    };
    std::vector<Answer> answers;

    void takeAnswers(qint64 now)
    {
        const std::string received = fake->received();
        size_t at = received.find("#P", consumed);
        while (at != std::string::npos) {
            const size_t bar = received.find('|', at);
            if (bar == std::string::npos)
                break;
            answers.push_back({now, std::stoi(received.substr(at + 2, bar - at - 2)) - firstCode});
            consumed = bar;
            at = received.find("#P", consumed);
        }
    }
};

struct ServiceFigures
{
    int scans = 0;
    int answers = 0;
    int older = 0; // answers naming a scan the terminal had replaced 100 ms or more before
    int neverAnswered = 0;
    std::vector<double> latencies;
    double longestTurn = 0; // from a scan to the first answer naming it or a later scan
};

ServiceFigures figuresOf(const std::vector<Scanner>& scanners)
{
    ServiceFigures f;
    for (const Scanner& s : scanners) {
        f.scans += int(s.scans.size());
        f.answers += int(s.answers.size());
        f.neverAnswered += s.answers.empty() ? 1 : 0;
        std::vector<std::pair<qint64, size_t>> named; // answer time, scan index
        for (const Scanner::Answer& a : s.answers) {
            size_t j = s.scans.size();
            for (size_t k = s.scans.size(); k-- > 0;) {
                if (int(k) % productCount == a.product && s.scans[k] <= a.at) {
                    j = k;
                    break;
                }
            }
            if (j == s.scans.size())
                continue;
            f.latencies.push_back(double(a.at - s.scans[j]));
            if (j + 1 < s.scans.size() && s.scans[j + 1] + 100 <= a.at)
                ++f.older;
            named.push_back({a.at, j});
        }
        for (size_t j = 0; j < s.scans.size(); ++j) {
            for (const auto& answer : named) {
                if (answer.second >= j && answer.first >= s.scans[j]) {
                    f.longestTurn = std::max(f.longestTurn, double(answer.first - s.scans[j]));
                    break;
                }
            }
        }
    }
    return f;
}

void printFigures(const char* name, const ServiceFigures& f, size_t terminals)
{
    const double max =
        f.latencies.empty() ? 0.0 : *std::max_element(f.latencies.begin(), f.latencies.end());
    std::printf("%s: %d scans, %d answers, %d named an older scan, %d of %zu terminals never "
                "answered\n",
                name, f.scans, f.answers, f.older, f.neverAnswered, terminals);
    std::printf("%s: latency ms p50 %.0f, p99 %.0f, max %.0f; longest wait for a turn %.0f ms\n",
                name, percentile(f.latencies, 0.5), percentile(f.latencies, 0.99), max,
                f.longestTurn);
}

// Scans until seconds have passed, then takes answers for 3 s more; each runs once per loop.
std::vector<Scanner> scanFor(const std::vector<FakeTerminal*>& fakes, int seconds,
                             const std::function<void(qint64)>& each)
{
    std::vector<Scanner> scanners(fakes.size());
    QElapsedTimer clock;
    clock.start();
    for (size_t i = 0; i < fakes.size(); ++i) {
        scanners[i].fake = fakes[i];
        scanners[i].next = qint64(i) * 1000 / qint64(fakes.size());
    }
    const qint64 end = qint64(seconds) * 1000;
    while (clock.elapsed() < end + 3000) {
        const qint64 now = clock.elapsed();
        for (Scanner& s : scanners) {
            if (now < end && now >= s.next) {
                s.scans.push_back(clock.elapsed());
                s.fake->scan(std::to_string(firstCode + int(s.scans.size() - 1) % productCount));
                s.next += 1000 + qint64(QRandomGenerator::global()->bounded(401)) - 200;
            }
            s.takeAnswers(clock.elapsed());
        }
        each(now);
        QThread::msleep(1);
    }
    return scanners;
}

std::vector<FakeTerminal*> pointers(const Fakes& fakes, size_t from = 0, size_t count = SIZE_MAX)
{
    std::vector<FakeTerminal*> list;
    for (size_t i = from; i < fakes.size() && list.size() < count; ++i)
        list.push_back(fakes[i].get());
    return list;
}

bool connectFrom(Fakes& fakes, int count, int firstNet)
{
    for (int i = 0; i < count; ++i) {
        fakes.push_back(std::make_unique<FakeTerminal>());
        fakes.back()->setLocalAddress("127.0." + std::to_string(firstNet + i / 250) + "." +
                                      std::to_string(i % 250 + 1));
        if (!fakes.back()->connect()) {
            std::fprintf(stderr, "terminal %d could not connect\n", i);
            return false;
        }
    }
    return true;
}

// SIGTERM and the time to the program's exit.
double shutdownSeconds(QProcess& server)
{
    QElapsedTimer clock;
    clock.start();
    server.terminate();
    if (!server.waitForFinished(120000)) {
        server.kill();
        server.waitForFinished(10000);
        return -1;
    }
    return double(clock.elapsed()) / 1000.0;
}

// The wall-clock time (ms since the epoch) of the first log line holding text at or after
// since; -1 if none.
qint64 loggedAfter(const QString& programDir, const QString& text, qint64 since)
{
    qint64 found = -1;
    forEachLogLine(programDir, [&](const QString& line) {
        if (line.contains(text) && loggedAt(line) >= since)
            found = loggedAt(line);
        return found < 0;
    });
    return found;
}

// 50 terminals (--terminals) scanning each second with jitter, after two greedy ones in the
// lowest slots and one that never answers its version.
int loadRun(QProcess& server, const QString& programDir, int terminals, int seconds)
{
    Fakes greedy, silent, fakes;
    if (!connectFrom(greedy, 2, 3))
        return 1;
    silent.push_back(std::make_unique<FakeTerminal>());
    silent.back()->setLocalAddress("127.0.4.1");
    silent.back()->setVersion("");
    if (!silent.back()->connect() || !connectFrom(fakes, terminals, 5))
        return 1;
    if (!waitForLog(programDir, "Leitura de versao bem sucedida", terminals + 3, 60000)) {
        std::fprintf(stderr, "not every terminal was listed\n");
        return 1;
    }
    for (auto& g : greedy) {
        g->setRescanOnAnswer(std::to_string(firstCode));
        g->scan(std::to_string(firstCode));
    }
    const double rssBefore = rssMiB(server.processId());
    const std::vector<Scanner> scanners = scanFor(pointers(fakes), seconds, [](qint64) {});
    const double rssAfter = rssMiB(server.processId());
    std::printf("run load: %d terminals scanning, 2 greedy, 1 silent, %d s\n", terminals, seconds);
    printFigures("load", figuresOf(scanners), fakes.size());
    for (size_t i = 0; i < greedy.size(); ++i)
        std::printf("load: greedy terminal %zu: %d answers\n", i + 1, greedy[i]->count("#P"));
    std::printf("load: RSS MiB %.1f before, %.1f after\n", rssBefore, rssAfter);
    greedy.clear();
    std::printf("load: shutdown %.1f s\n", shutdownSeconds(server));
    return 0;
}

// Every slot taken (512 connections, --terminals of them scanning).
int crowdRun(QProcess& server, const QString& programDir, int scanning, int seconds)
{
    constexpr int slotCount = 512;
    Fakes fakes;
    if (!connectFrom(fakes, slotCount, 10))
        return 1;
    if (!waitForLog(programDir, "Leitura de versao bem sucedida", slotCount, 120000)) {
        std::fprintf(stderr, "not every terminal was listed\n");
        return 1;
    }
    // The scanning ones spread over the slotCount, the highest included.
    std::vector<FakeTerminal*> chosen;
    for (int i = 0; i < scanning; ++i)
        chosen.push_back(fakes[size_t(i) * slotCount / size_t(scanning) + slotCount / size_t(scanning) - 1].get());
    const double rssBefore = rssMiB(server.processId());
    const std::vector<Scanner> scanners = scanFor(chosen, seconds, [](qint64) {});
    const double rssAfter = rssMiB(server.processId());
    std::printf("run crowd: %d connections, %d scanning, %d s\n", slotCount, scanning, seconds);
    printFigures("crowd", figuresOf(scanners), chosen.size());
    std::printf("crowd: RSS MiB %.1f before, %.1f after\n", rssBefore, rssAfter);
    std::printf("crowd: shutdown %.1f s\n", shutdownSeconds(server));
    return 0;
}

// Short connections opened and reset at a steady rate, from many loopback addresses.
void churn(std::atomic<bool>& stop, int perSecond, std::atomic<long>& made)
{
    QElapsedTimer clock;
    clock.start();
    long n = 0;
    while (!stop) {
        const long due = long(clock.elapsed()) * perSecond / 1000;
        for (; n < due && !stop; ++n) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0)
                continue;
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl((127u << 24) | (0u << 16) | (uint32_t(20 + n % 20) << 8) |
                                          uint32_t(n / 20 % 250 + 1));
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(FakeTerminal::kServerPort);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
                ++made;
            linger abortive{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            ::close(fd);
        }
        QThread::msleep(1);
    }
}

// 1,000 connections a second (--churn) for the run; a real terminal joins at 5 s, scans
// each second and leaves at 15 s.
int churnRun(QProcess& server, const QString& programDir, int perSecond, int seconds)
{
    std::atomic<bool> stop{false};
    std::atomic<long> made{0};
    const double rssBefore = rssMiB(server.processId());
    std::thread churner([&] { churn(stop, perSecond, made); });
    QThread::msleep(5000);
    auto real = std::make_unique<FakeTerminal>();
    real->setLocalAddress("127.0.5.1");
    const qint64 joined = QDateTime::currentMSecsSinceEpoch();
    if (!real->connect()) {
        stop = true;
        churner.join();
        std::fprintf(stderr, "the real terminal could not connect\n");
        return 1;
    }
    const std::string where = real->localIp() + ":" + std::to_string(real->localPort());
    const std::vector<Scanner> scanners = scanFor({real.get()}, 10, [](qint64) {});
    const qint64 left = QDateTime::currentMSecsSinceEpoch();
    real->close();
    QThread::msleep(ulong(std::max(0, seconds - 18)) * 1000);
    const double rssDuring = rssMiB(server.processId());
    stop = true;
    churner.join();
    // The disconnect as the program logs it, waited for up to 60 s after the churn.
    const QString gone = QStringLiteral("Terminal desconectado: %1").arg(QString::fromStdString(where));
    qint64 recorded = -1;
    QElapsedTimer wait;
    wait.start();
    while ((recorded = loggedAfter(programDir, gone, left - 1000)) < 0 && wait.elapsed() < 60000)
        QThread::msleep(200);
    const qint64 firstAnswer = loggedAfter(programDir, "Envio de dados: 1", joined);
    std::printf("run churn: %d connections a second for %d s (%ld made), one real terminal\n",
                perSecond, seconds, long(made));
    printFigures("churn", figuresOf(scanners), 1);
    if (firstAnswer > 0)
        std::printf("churn: first answer sent %.1f s after the real terminal joined\n",
                    double(firstAnswer - joined) / 1000.0);
    if (recorded >= 0)
        std::printf("churn: disconnect recorded %.1f s after it left\n",
                    double(recorded - left) / 1000.0);
    else
        std::printf("churn: disconnect not recorded within %.0f s of the churn's end\n",
                    double(wait.elapsed()) / 1000.0);
    std::printf("churn: RSS MiB %.1f before, %.1f at the end of the churn, %.1f after\n",
                rssBefore, rssDuring, rssMiB(server.processId()));
    std::printf("churn: shutdown %.1f s\n", shutdownSeconds(server));
    return 0;
}

// The catalogue's write lock, taken as another program would.
struct CatalogueLock
{
    QSqlDatabase db;
    std::unique_ptr<QSqlQuery> query;

    bool take(const QString& file)
    {
        db = QSqlDatabase::addDatabase("QSQLITE", "bench-lock");
        db.setDatabaseName(file);
        if (!db.open())
            return false;
        query = std::make_unique<QSqlQuery>(db);
        return query->exec("BEGIN IMMEDIATE");
    }
    void release()
    {
        if (query)
            query->exec("ROLLBACK");
        query.reset();
    }
    void close()
    {
        release();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("bench-lock");
    }
};

int terminalRows(const QString& file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-count");
    db.setDatabaseName(file);
    int rows = -1;
    if (db.open()) {
        QSqlQuery query(db);
        if (query.exec("SELECT COUNT(*) FROM terminal") && query.next())
            rows = query.value(0).toInt();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("bench-count");
    return rows;
}

// The write lock held for --seconds by another connection while the terminals scan and 20
// new ones join; then the rows; then the lock again, 20 more joining, and SIGTERM.
int lockRun(QProcess& server, const QString& programDir, const QString& dbFile, int terminals,
            int seconds)
{
    Fakes fakes, joiners;
    if (!connectFrom(fakes, terminals, 5))
        return 1;
    if (!waitForLog(programDir, "Leitura de versao bem sucedida", terminals, 60000)) {
        std::fprintf(stderr, "not every terminal was listed\n");
        return 1;
    }
    QThread::msleep(2000);
    CatalogueLock lock;
    if (!lock.take(dbFile)) {
        std::fprintf(stderr, "could not take the write lock\n");
        return 1;
    }
    const double rssBefore = rssMiB(server.processId());
    int joined = 0;
    const std::vector<Scanner> scanners = scanFor(pointers(fakes), seconds, [&](qint64 now) {
        if (joined < 20 && now >= qint64(joined + 1) * 1000 * seconds / 25) {
            joiners.push_back(std::make_unique<FakeTerminal>());
            joiners.back()->setLocalAddress("127.0.6." + std::to_string(++joined));
            joiners.back()->connect();
        }
    });
    const double rssAfter = rssMiB(server.processId());
    lock.release();
    QElapsedTimer clock;
    clock.start();
    int rows = 0;
    while ((rows = terminalRows(dbFile)) < terminals + joined && clock.elapsed() < 30000)
        QThread::msleep(100);
    std::printf("run lock: %d terminals scanning, write lock held %d s, %d joining\n", terminals,
                seconds, joined);
    printFigures("lock", figuresOf(scanners), fakes.size());
    std::printf("lock: RSS MiB %.1f before, %.1f after\n", rssBefore, rssAfter);
    std::printf("lock: %d of %d terminal rows %.1f s after the release\n", rows,
                terminals + joined, double(clock.elapsed()) / 1000.0);

    lock.close();
    if (!lock.take(dbFile))
        return 1;
    const int failedBefore = countInLog(programDir, "Falha em insertTerminal");
    for (int i = 1; i <= 20; ++i) {
        joiners.push_back(std::make_unique<FakeTerminal>());
        joiners.back()->setLocalAddress("127.0.7." + std::to_string(i));
        joiners.back()->connect();
    }
    // Their connects are done and their rows wait for the lock.
    waitForLog(programDir, "Terminal conectado: 127.0.7.", 20, 30000);
    waitForLog(programDir, "Falha em insertTerminal", failedBefore + 1, 30000);
    QThread::msleep(2000);
    const double shutdown = shutdownSeconds(server);
    std::printf("lock: shutdown under the lock %.1f s, %d error lines naming rows not written\n",
                shutdown, countInLog(programDir, "Terminais nao gravados no banco de dados ao encerrar"));
    lock.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int importLines = argument(args, "--import", 0);
    const int terminals = argument(args, "--terminals", 25);
    const int seconds = argument(args, "--seconds", 60);
    const int at = args.indexOf("--run");
    const QString run = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : "steady";

    QTemporaryDir programDir;
    QTemporaryDir workDir;
    if (args.contains("--keep")) { // leave the program's log for a look afterwards
        programDir.setAutoRemove(false);
        std::printf("program folder %s\n", qPrintable(programDir.path()));
    }
    if (!prepareProgram(programDir.path(), workDir.path())) {
        std::fprintf(stderr, "could not set up the program folder or the catalogue\n");
        return 1;
    }
    if (run == "editor")
        return runEditor(terminals, seconds);
    if (importLines > 0)
        writeAutoImportConfig(workDir.path(), workDir.path() + "/import.csv");

    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    server.setProcessEnvironment(env);
    server.setWorkingDirectory(workDir.path());
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(programDir.path() + "/zuvserver", QStringList());
    if (!server.waitForStarted(10000) ||
        !waitForLog(programDir.path(), "Servidor de ZUV iniciado com sucesso", 1, 15000)) {
        std::fprintf(stderr, "the program did not start its terminal server (ports in use?)\n");
        return 1;
    }

    if (importLines > 0) {
        const int rc = importRun(programDir.path(), workDir.path(), importLines);
        server.terminate();
        server.waitForFinished(30000);
        return rc;
    }

    if (run == "load")
        return loadRun(server, programDir.path(), argument(args, "--terminals", 50), seconds);
    if (run == "crowd")
        return crowdRun(server, programDir.path(), argument(args, "--terminals", 100), seconds);
    if (run == "churn")
        return churnRun(server, programDir.path(), argument(args, "--churn", 1000), seconds);
    if (run == "lock")
        return lockRun(server, programDir.path(), workDir.path() + "/zuv5000.db",
                       argument(args, "--terminals", 50), seconds);

    // The busy ones connect first and so take the lowest slots.
    Fakes busy;
    if (run == "busy" && !connectAll(busy, 2, "127.0.3."))
        return 1;
    Fakes fakes;
    if (!connectAll(fakes, terminals, std::string()))
        return 1;
    const int listed = terminals + int(busy.size());
    // Listed first: every connect task has read the version after its wait.
    if (!waitForLog(programDir.path(), "Leitura de versao bem sucedida", listed, 60000)) {
        std::fprintf(stderr, "not every terminal was listed\n");
        return 1;
    }
    QThread::msleep(500);
    for (auto& terminal : busy) {
        terminal->setRescanOnAnswer(std::to_string(firstCode));
        terminal->scan(std::to_string(firstCode));
    }

    Fakes joiners;
    std::vector<qint64> joinedAt;
    QElapsedTimer sinceStart;
    sinceStart.start();
    const double cpuBefore = cpuSeconds(server.processId());
    const Measured m = measure(fakes, seconds, [&](qint64 now) {
        if (run != "joining" || now >= qint64(seconds) * 1000 ||
            now < qint64(joiners.size()) * 10000 + 5000)
            return;
        joiners.push_back(std::make_unique<FakeTerminal>());
        joiners.back()->setLocalAddress("127.0.2." + std::to_string(joiners.size()));
        joinedAt.push_back(sinceStart.elapsed());
        if (joiners.back()->connect())
            joiners.back()->scan(std::to_string(firstCode));
    });
    const double cpu = cpuSeconds(server.processId()) - cpuBefore;

    std::printf("run %s: terminals %d, %d s\n", qPrintable(run), terminals, seconds);
    report(m, cpu, programDir.path());
    if (!joiners.empty()) {
        int answered = 0;
        for (auto& joiner : joiners)
            answered += joiner->count("#P") > 0 ? 1 : 0;
        std::printf("joining terminals: %zu, answered %d (their first answer follows their "
                    "connect)\n", joiners.size(), answered);
    }
    for (size_t i = 0; i < busy.size(); ++i)
        std::printf("busy terminal %zu: %d answers\n", i + 1, busy[i]->count("#P"));

    busy.clear();
    joiners.clear();
    fakes.clear();
    server.terminate();
    server.waitForFinished(30000);
    return 0;
}
