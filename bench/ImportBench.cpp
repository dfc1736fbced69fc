// Import, model and filter figures for a large catalogue:
//  - a 100,000-line CSV product file imported by the import job, and by the sqlite3 tool;
//  - the product model loaded from that catalogue;
//  - a filter and a sort on a 200,000-product model behind the proxy, with a view attached;
//  - the process's memory per product in the model.
// The import figures are the best of three runs each, since the machine may be shared.
//  - a 600,000-line import while the GUI thread saves a product every 0.25 s;
//  - a 200,000-line IBPTax import while the GUI thread does the same.
// Goals: import within 4 times the sqlite3 tool, filter under 300 ms, sort under 2 s,
// at most 1 KiB per product, a save during either import waits under 0.5 s.
//   ImportBench [--no-model] [--ibptax-only]

#include "BenchStats.h"
#include "Database.h"
#include "DbController.h"
#include "Produto.h"
#include "ProdutoModel.h"
#include "ProdutoSortFilterProxyModel.h"
#include "Terminal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const int kImportLines = 100000;
const int kModelProducts = 200000;

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * sysconf(_SC_PAGESIZE);
}

void writeProductFile(const QString& name, int lines)
{
    QFile file(name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray out;
    for (int i = 1; i <= lines; ++i) {
        out += QByteArray::number(7890000000000LL + i) + ";Produto " + QByteArray::number(i) +
               " tipo " + QByteArray::number(i % 10) + ";" + QByteArray::number(i % 9973 + 1) +
               ",50;" + QByteArray::number(i % 997) + ",25;1,50;" +
               QByteArray::number(10063021 + i % 500) + ";" + QByteArray::number(i % 2) + "\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

// Each run imports into a fresh catalogue in a fresh folder; pool threads are let go so
// that the job's thread opens its connection there.
double ourImportSeconds(const QString& file, QList<std::shared_ptr<QTemporaryDir>>& folders)
{
    QThreadPool::globalInstance()->waitForDone();
    folders.append(std::make_shared<QTemporaryDir>());
    QDir::setCurrent(folders.last()->path());
    Database db;
    db.initDb();
    QEventLoop loop;
    QObject::connect(&db, &Database::importFinished, &loop, &QEventLoop::quit);
    QObject::connect(&db, &Database::importError, &loop, [&loop](const QString& error) {
        std::printf("import error: %s\n", qPrintable(error));
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    db.importProducts(QUrl::fromLocalFile(file).toString());
    loop.exec();
    return timer.nsecsElapsed() / 1e9;
}

double sqliteImportSeconds(const QString& file)
{
    const QString script =
        QStringLiteral(
            "create table produto(    id INTEGER UNIQUE PRIMARY KEY AUTOINCREMENT,    codigo "
            "TEXT UNIQUE NOT NULL,     descricao TEXT NOT NULL,     preco_varejo INTEGER NOT "
            "NULL,     preco_atacado INTEGER,     pesoqtd INTEGER,     ncm INT,     origem INT "
            ");\n"
            "create temp table entrada(codigo, descricao, preco_varejo, preco_atacado, pesoqtd, "
            "ncm, origem);\n"
            ".mode csv\n.separator ;\n.import %1 entrada\n"
            "insert into produto(codigo, descricao, preco_varejo, preco_atacado, pesoqtd, ncm, "
            "origem) select * from entrada;\n")
            .arg(file);
    QFile::remove(QStringLiteral("sqlite3.db"));
    QFile::remove(QStringLiteral("sqlite3.db-journal"));
    QProcess sqlite;
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("sqlite3.db")});
    if (!sqlite.waitForStarted()) {
        std::printf("sqlite3 not found (apt package sqlite3)\n");
        return -1;
    }
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(600000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray errors = sqlite.readAllStandardError();
    if (!errors.isEmpty()) {
        std::printf("sqlite3: %s\n", errors.constData());
    }
    return seconds;
}

QList<Produto*> makeProducts(int count)
{
    QList<Produto*> list;
    list.reserve(count);
    for (int i = 1; i <= count; ++i) {
        auto* p = new Produto;
        p->id = i;
        p->codigo = QString::number(7890000000000LL + i);
        p->descricao = QStringLiteral("Produto %1 tipo %2").arg(i).arg(i % 10);
        p->varejo = QStringLiteral("%1,50").arg(i % 97 + 1);
        p->atacado = QStringLiteral("%1,25").arg(i % 89);
        p->pesoqtd = QStringLiteral("1,50");
        p->ncm = QStringLiteral("10063021");
        p->origem = QString::number(i % 2);
        list.append(p);
    }
    return list;
}

double secondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e9;
}

// A 200,000-product model behind the proxy with a view attached. Runs first, so that
// the resident size it adds is not hidden by memory that earlier phases freed.
void modelFigures()
{
    const long before = residentBytes();
    ProdutoModel model;
    model.setList(makeProducts(kModelProducts));
    ProdutoSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QTableView view;
    view.setModel(&proxy);
    view.resize(1000, 700);
    view.show();
    QCoreApplication::processEvents();
    const long after = residentBytes();

    proxy.setSortColumn(ProdutoModel::DescricaoColumn);
    const double filter = secondsOf([&proxy] { proxy.setFilterFixedString("tipo 3"); });
    const int shown = proxy.rowCount();
    const double unfilter = secondsOf([&proxy] { proxy.setFilterFixedString(QString()); });
    const double sort = secondsOf([&proxy] { proxy.sort(ProdutoModel::DescricaoColumn); });
    const double sortFiltered = secondsOf([&proxy] {
        proxy.setFilterFixedString("tipo 7");
        proxy.sort(ProdutoModel::CodigoColumn, Qt::DescendingOrder);
    });

    std::printf("filter on the description, %d products, view attached: %.3f s (%d rows "
                "shown; goal < 0.3 s)\n",
                kModelProducts, filter, shown);
    std::printf("filter cleared: %.3f s\n", unfilter);
    std::printf("sort by the description, %d products: %.3f s (goal < 2 s)\n", kModelProducts,
                sort);
    std::printf("filter and sort by the code: %.3f s\n", sortFiltered);
    std::printf("memory per product in the model: %.0f bytes (goal <= 1024)\n",
                double(after - before) / kModelProducts);
}

void importFigures()
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("produtos.csv"));
    writeProductFile(file, kImportLines);

    // The machine may be shared: the best of three runs of each.
    QList<std::shared_ptr<QTemporaryDir>> folders;
    double ours = 1e9;
    double theirs = 1e9;
    for (int run = 0; run < 3; ++run) {
        ours = qMin(ours, ourImportSeconds(file, folders));
        theirs = qMin(theirs, sqliteImportSeconds(file));
    }
    DbController controller(nullptr, false);
    const double load = secondsOf([&controller] { controller.loadData(); });

    // The same file again through the controller: every record updates, and every progress
    // report is relayed on this thread, then the model reloads.
    int reports = 0;
    QObject::connect(&controller, &DbController::updateProgress, [&reports] { ++reports; });
    QEventLoop loop;
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        if (!controller.isImportRunning() && !controller.isReloadRunning()) {
            loop.quit();
        }
    });
    idle.start(1);
    QElapsedTimer timer;
    timer.start();
    controller.importProducts(QUrl::fromLocalFile(file).toString());
    loop.exec();
    const double throughController = timer.nsecsElapsed() / 1e9;
    std::printf("import of %d lines (import job): %.3f s\n", kImportLines, ours);
    std::printf("import of %d lines (sqlite3 tool): %.3f s\n", kImportLines, theirs);
    if (theirs > 0) {
        std::printf("ratio import job / sqlite3: %.2f (goal <= 4)\n", ours / theirs);
    }
    std::printf("loadData of %d products: %.3f s\n", controller.getProxyModel()->rowCount(), load);
    std::printf("re-import through the controller, %d progress reports, with reload: %.3f s\n",
                reports, throughController);
    QThreadPool::globalInstance()->waitForDone();
    QDir::setCurrent(QDir::tempPath());
}

std::unique_ptr<Produto> insertSavedProduct(DbController& controller)
{
    controller.insertProduct(0, QStringLiteral("555"), QStringLiteral("Salvo"),
                             QStringLiteral("1,00"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("0"), QStringLiteral("0"));
    return std::unique_ptr<Produto>(controller.getProduct(QStringLiteral("555")));
}

struct SavesRun
{
    std::vector<double> saves; // ms each save waited
    int failures = 0;
    double seconds = 0; // the whole import
};

// Starts an import and, until it ends, saves `saved` every 250 ms from this (the GUI) thread.
// `afterSave` is the rest of a tick's work, given the save's number; it returns its failures.
SavesRun savesUntilImportEnds(DbController& controller, const Produto& saved,
                              const char* errorLabel, const std::function<void()>& startImport,
                              const std::function<int(int)>& afterSave = {})
{
    SavesRun run;
    bool done = false;
    QEventLoop loop;
    QObject::connect(&controller, &DbController::importFinished, &loop, [&] { done = true; });
    QObject::connect(&controller, &DbController::importError, &loop, [&](const QString& e) {
        std::printf("%s: %s\n", errorLabel, qPrintable(e));
        done = true;
    });
    QTimer tick;
    int n = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done) {
            loop.quit();
            return;
        }
        QElapsedTimer timer;
        timer.start();
        run.failures += controller.updateProduct(
                            saved.id, QStringLiteral("555"), QStringLiteral("Salvo %1").arg(++n),
                            QStringLiteral("1,00"), QStringLiteral("0"), QStringLiteral("0"),
                            QStringLiteral("0"), QStringLiteral("0"))
                            ? 0
                            : 1;
        run.saves.push_back(timer.nsecsElapsed() / 1e6);
        if (afterSave)
            run.failures += afterSave(n);
    });
    QElapsedTimer importTime;
    importTime.start();
    startImport();
    tick.start(250);
    loop.exec();
    run.seconds = importTime.nsecsElapsed() / 1e9;
    return run;
}

// A 600,000-line import through the controller while this (the GUI) thread saves a product
// every 250 ms, and answers a price the way the terminal controller does (lookup, then the
// terminal row). Goal: a save waits under 0.5 s; nothing fails.
void savesDuringImport()
{
    const int lines = 600000;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("grande.csv"));
    writeProductFile(file, lines);
    QThreadPool::globalInstance()->waitForDone();
    {
        DbController controller(nullptr, false);
        std::unique_ptr<Produto> saved = insertSavedProduct(controller);
        Terminal terminal;
        terminal.mac = QStringLiteral("AA:BB:CC:DD:EE:FF");
        terminal.ip = QStringLiteral("10.0.0.1");
        controller.insertTerminal(&terminal);

        std::vector<double> answers;
        const SavesRun run = savesUntilImportEnds(
            controller, *saved, "import error",
            [&] { controller.importProducts(QUrl::fromLocalFile(file).toString()); },
            [&](int n) {
                QElapsedTimer timer;
                timer.start();
                bool failed = false;
                std::unique_ptr<Produto> found(
                    controller.findProduct(QStringLiteral("555"), &failed));
                terminal.ultimo_codigo_consultado = QString::number(n);
                const int failures =
                    (found && !failed && controller.updateTerminal(&terminal)) ? 0 : 1;
                answers.push_back(timer.nsecsElapsed() / 1e6);
                return failures;
            });
        std::printf("import of %d lines through the controller, saving every 0.25 s: %.1f s\n",
                    lines, run.seconds);
        std::printf("product saves on the GUI thread: %zu, wait ms p50 %.0f, max %.0f "
                    "(goal < 500)\n",
                    run.saves.size(), percentile(run.saves, 0.5), percentile(run.saves, 1.0));
        std::printf("price answers (lookup and terminal row): %zu, ms p50 %.0f, max %.0f; "
                    "failed saves or answers: %d\n",
                    answers.size(), percentile(answers, 0.5), percentile(answers, 1.0),
                    run.failures);
        QThreadPool::globalInstance()->waitForDone();
    }
    QDir::setCurrent(QDir::tempPath());
}

void writeIbptaxFile(const QString& name, int lines)
{
    QFile file(name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray out = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual\n";
    for (int i = 1; i < lines; ++i) {
        out += QByteArray::number(10000000 + i) + ";;0;Produto tributado " + QByteArray::number(i) +
               ";" + QByteArray::number(i % 30) + "." + QByteArray::number(i % 100) + ";" +
               QByteArray::number(i % 40) + ".5;18\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

// A 200,000-line IBPTax import through the controller while this (the GUI) thread saves a
// product every 250 ms. Goal: a save waits under 0.5 s; nothing fails.
void savesDuringIbptaxImport()
{
    const int lines = 200000;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("ibptax.csv"));
    writeIbptaxFile(file, lines);
    QThreadPool::globalInstance()->waitForDone();
    {
        DbController controller(nullptr, false);
        std::unique_ptr<Produto> saved = insertSavedProduct(controller);
        const SavesRun run =
            savesUntilImportEnds(controller, *saved, "IBPTax import error", [&] {
                controller.importIbptax(QUrl::fromLocalFile(file).toString());
            });
        std::printf("IBPTax import of %d lines through the controller, saving every 0.25 s: "
                    "%.1f s\n",
                    lines, run.seconds);
        std::printf("product saves during the IBPTax import: %zu, wait ms p50 %.0f, max %.0f "
                    "(goal < 500); failed saves: %d\n",
                    run.saves.size(), percentile(run.saves, 0.5), percentile(run.saves, 1.0),
                    run.failures);
        QThreadPool::globalInstance()->waitForDone();
    }
    QDir::setCurrent(QDir::tempPath());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--ibptax-only"))) {
        savesDuringIbptaxImport();
        return 0;
    }
    if (!args.contains(QStringLiteral("--no-model"))) {
        modelFigures();
    }
    importFigures();
    savesDuringImport();
    savesDuringIbptaxImport();
    return 0;
}
