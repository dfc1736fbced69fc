#pragma once

#include "TestFiles.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class Database;

namespace catalogtest {

// Collects the log's messages (level and text, without the screen decoration) from any thread.
class LogCapture : public QObject
{
    Q_OBJECT
public:
    LogCapture();
    QStringList messages(const QString& level) const;
    QStringList all() const;
    int count(const QString& level, const QString& text) const;
    void clear();

private slots:
    void take(const QString& screenLine);

private:
    mutable QMutex lock;
    QList<QPair<QString, QString>> lines;
};

// Switches to a fresh folder and opens a new catalogue there on the calling thread.
void freshCatalogue(Database& db);

// Puts the settings the catalogue reads (table and column names, scale and display
// settings) back to their defaults.
void restoreDefaultSettings();

// Inserts one product row directly, cents as stored; returns its id.
int addRow(const QString& codigo, const QString& descricao, qint64 varejo, qint64 atacado = 0,
           qint64 pesoqtd = 0, int ncm = 0, int origem = 0);
void addIbptax(int codigo, double aliqnac, double aliqimp);
int rowCount(const QString& table);

// Files the import and export tests read and write.
using zuvtest::readFile;
using zuvtest::writeFile;
QString urlOf(const QString& name);

} // namespace catalogtest
