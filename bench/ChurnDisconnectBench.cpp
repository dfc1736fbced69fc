// How soon a real terminal's comings and goings are recorded while many short connections
// come and go: the terminal controller in this process over the real link library, a churn
// of connections from other loopback addresses (each closed at once), and one real terminal
// that joins, stays a while and leaves, over and over. Reports, per leave, the time from its
// close to its record showing it disconnected (goal: within two ticks, 2 s), per join the
// time to its "conectado", the churn connections made, and the resident memory before and
// after.
//
//   ChurnDisconnectBench [--rate 1000] [--seconds 30]
//
// Uses TCP 6500 and UDP 7500 on loopback; run it where no other server holds them.

#include "BenchStats.h"
#include "Database.h"
#include "FakeTerminal.h"
#include "Terminal.h"
#include "TestSockets.h"
#include "ZuvController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

using zuvtest::FakeTerminal;

namespace {

// Runs the event loop until the condition holds; false after the timeout.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

void runFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

long residentKiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// `rate` connections a second for `seconds`, from 127.0.2.1 to 127.0.2.200, each closed at once.
void churn(int rate, int seconds, const std::atomic<bool>& stop, std::atomic<int>& made)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const long total = long(rate) * seconds;
    for (long i = 0; i < total && !stop; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / rate));
        const std::string from = "127.0.2." + std::to_string(1 + i % 200);
        if (zuvtest::briefConnection(from, FakeTerminal::kServerPort))
            ++made;
    }
}

void report(const char* what, const std::vector<double>& ms)
{
    std::printf("%-22s %3zu   p50 %6.0f ms   max %6.0f ms\n", what, ms.size(), percentile(ms, 0.5),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rate = 1000;
    int seconds = 30;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == "--rate")
            rate = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == "--seconds")
            seconds = qMax(5, args.at(i + 1).toInt());
    }
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 2;
    Database catalogue;
    if (!catalogue.initDb())
        return 2;
    ZuvController controller;
    if (!controller.init(WId(0))) {
        std::fprintf(stderr, "the link library could not start (ports 6500/7500 in use?)\n");
        return 2;
    }
    controller.start();
    const long rssBefore = residentKiB();

    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::thread churner(churn, rate, seconds, std::cref(stop), std::ref(made));
    std::vector<double> joins, leaves;
    int unrecorded = 0;
    QElapsedTimer run;
    run.start();
    FakeTerminal real;
    real.setLocalAddress("127.0.0.9");
    auto record = [&controller]() -> Terminal* {
        for (Terminal* terminal : controller.terminalList()) {
            if (terminal->ip == "127.0.0.9")
                return terminal;
        }
        return nullptr;
    };
    while (run.elapsed() < qint64(seconds - 8) * 1000) {
        QElapsedTimer clock;
        clock.start();
        if (!real.connect())
            break;
        // Joined once listed and connected through this connection.
        const QString port = QString::number(real.localPort());
        const bool joined = waitUntil(
            [&] {
                Terminal* t = record();
                return t && !t->desconectado && t->port == port;
            },
            30000);
        if (joined)
            joins.push_back(double(clock.elapsed()));
        runFor(1000);
        real.close();
        clock.restart();
        if (waitUntil([&] { return record() && record()->desconectado; }, 30000))
            leaves.push_back(double(clock.elapsed()));
        else
            ++unrecorded;
        runFor(500);
    }
    stop = true;
    churner.join();
    const double churnSeconds = double(run.elapsed()) / 1000;
    runFor(2000);
    const long rssAfter = residentKiB();

    std::printf("churn: %d connections a second asked, %d made in %.1f s\n", rate, made.load(),
                churnSeconds);
    report("terminal joined", joins);
    report("terminal left", leaves);
    std::printf("leaves not recorded within 30 s: %d\n", unrecorded);
    std::printf("resident memory: %ld KiB before, %ld KiB after\n", rssBefore, rssAfter);
    return 0;
}
