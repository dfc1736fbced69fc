#pragma once

#include "LineReader.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The IBPTax tax table file: ';'-separated, a header line first. Hands the import the
// NCM code and the national and import rates (fields 0, 4 and 5) of each line.
class IbptaxFile : public QObject
{
    Q_OBJECT

public:
    // path is a URL text. Opens, counts, validates and rewinds.
    explicit IbptaxFile(const QString& path, QObject* parent = nullptr);
    ~IbptaxFile() override;

    bool ok() const { return m_ok; }
    int lineCount() const { return m_lineCount; }
    // Counted from 1.
    QList<int> errorLines() const { return m_errorLines; }
    QString errorText() const { return m_errorText; }

    // Fields 0, 4 and 5 of the next line; a rate that is a number comes with a decimal dot.
    QStringList readRecord();
    static QString rateText(const QString& field);
    bool atEnd() const;
    void close();

private:
    void validate();

    QFile m_file;
    LineReader m_reader{&m_file};
    bool m_ok = false;
    int m_lineCount = 0;
    QList<int> m_errorLines;
    QString m_errorText;
};
