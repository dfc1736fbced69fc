// Barcode lookup time against catalogue size: the lookup must search, not scan, so the
// time per code should hardly grow from 1,000 to 100,000 products.
#include "Database.h"
#include "Produto.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <cstdio>

namespace {

// Codes looked up per indexed run; the run without the index makes do with 50, since each of its
// lookups reads the whole table.
constexpr int lookups = 2000;

QString codeFor(int i)
{
    // 13-digit codes; every fifth one stored with leading zeros, as some imports do.
    const QString code = QStringLiteral("789%1").arg(1000000000LL + i * 7919LL % 1000000000LL);
    // For i = 5 the code 7891000039595 becomes 0001000039595. The products of 7919 stay below the
    // modulus for the counts used here, so no two codes collide and the UNIQUE codigo column
    // accepts every row.
    return i % 5 == 0 ? QStringLiteral("000") + code.mid(3) : code;
}

void fill(int count)
{
    QSqlDatabase db = Database::getConnection();
    // One transaction around all the rows; otherwise SQLite would commit, and sync the file, once
    // per insert.
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO produto (codigo, descricao, preco_varejo, preco_atacado, pesoqtd, "
                   "ncm, origem) VALUES (?, ?, ?, ?, 0, 0, 0)");
    for (int i = 0; i < count; ++i) {
        insert.addBindValue(codeFor(i));
        insert.addBindValue(QStringLiteral("Produto %1").arg(i));
        insert.addBindValue(100 + i % 5000);
        insert.addBindValue(90 + i % 5000);
        insert.exec();
    }
    db.commit();
}

// Mean microseconds per getProduct over codes spread through the table.
double timeLookups(Database& db, int count, int rounds)
{
    // The fixed seed draws the same codes on every run, which keeps runs comparable.
    QRandomGenerator random(42);
    QStringList codes;
    for (int i = 0; i < rounds; ++i) {
        // The scanner reads the code without the stored leading zeros.
        QString code = codeFor(random.bounded(count));
        while (code.startsWith('0'))
            code.remove(0, 1);
        codes << code;
    }
    int found = 0;
    QElapsedTimer timer;
    // Started only after the codes are built, so the figure covers getProduct and the deletion of
    // its record.
    timer.start();
    for (const QString& code : codes) {
        Produto* prod = db.getProduct(code);
        found += prod != nullptr;
        delete prod;
    }
    const double micros = timer.nsecsElapsed() / 1000.0 / rounds;
    if (found != rounds)
        std::fprintf(stderr, "only %d of %d codes found\n", found, rounds);
    return micros;
}

// The lookup statement alone, prepared once: what the index changes, without the log lines.
double timeStatement(int count, int rounds)
{
    QSqlQuery query(Database::getConnection());
    // The key 1000039595 misses the stored text 0001000039595 in the first test and matches it in
    // the second, through the index on the cast. Both sides of the OR need an index, or SQLite
    // scans the table.
    query.prepare(
        "SELECT codigo, descricao, preco_varejo, preco_atacado, pesoqtd, ncm, origem, id "
        "FROM produto WHERE codigo = ? OR CAST(codigo AS INTEGER) = ? ORDER BY id LIMIT 1");
    QRandomGenerator random(7);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        const qint64 key = codeFor(random.bounded(count)).toLongLong();
        query.addBindValue(key);
        query.addBindValue(key);
        query.exec();
        query.next();
    }
    return timer.nsecsElapsed() / 1000.0 / rounds;
}

struct Figures
{
    double lookup;
    double statement;
};

Figures measure(int count, bool withIndex)
{
    QTemporaryDir dir;
    // The database file name is relative, so this must come before initDb, which closes the
    // thread's connection and reopens it on a new file here.
    QDir::setCurrent(dir.path());
    Database db;
    db.initDb();
    fill(count);
    if (!withIndex)
        QSqlQuery(Database::getConnection()).exec("DROP INDEX produto_codigo_inteiro");
    const int rounds = withIndex ? lookups : 50;
    // Same seed as the timed run, so these are its first 50 codes.
    timeLookups(db, count, qMin(rounds, 50)); // warm the page cache
    const Figures figures{timeLookups(db, count, rounds), timeStatement(count, rounds)};
    // Steps out of dir before its destructor deletes it.
    QDir::setCurrent(QDir::tempPath());
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QDir::setCurrent(home.path());
    const Figures small = measure(1000, true);
    const Figures large = measure(100000, true);
    const Figures scanned = measure(100000, false);
    QTextStream out(stdout);
    const auto line = [&out](const char* what, const Figures& f) {
        out << QStringLiteral("%1 getProduct %2 us per code, statement alone %3 us\n")
                   .arg(QLatin1String(what))
                   .arg(f.lookup, 0, 'f', 1)
                   .arg(f.statement, 0, 'f', 1);
    };
    line("1,000 products:  ", small);
    line("100,000 products:", large);
    // A ratio near 1 means the lookup searches; time growing in step with the rows would push it
    // towards 100.
    out << QStringLiteral("ratio 100,000 / 1,000: getProduct %1, statement %2\n")
               .arg(large.lookup / small.lookup, 0, 'f', 2)
               .arg(large.statement / small.statement, 0, 'f', 2);
    line("100,000 products without the code index (a scan):", scanned);
    return 0;
}
