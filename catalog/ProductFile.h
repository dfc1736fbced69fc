#pragma once

#include "LineReader.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Knows the product file formats: detects and validates a file, reads it one record at
// a time for the import and appends one line per product for the export.
// Never touches the database.
class ProductFile : public QObject
{
    Q_OBJECT

public:
    enum Format {
        Desconhecido = -1,
        Csv = 0,
        Legado = 1,
        Generico = 2,
        CsvSemPeso = 3,
        PluBase = 4,
    };

    // path is a URL text; format -1 asks for detection. With useWorkingCopy the file is
    // copied to "temp" in the current directory and the copy is read (and removed later).
    ProductFile(const QString& path, bool useWorkingCopy, int format = Desconhecido,
                QObject* parent = nullptr);
    ~ProductFile() override;

    bool ok() const { return m_ok; }
    int format() const { return m_format; }
    bool useWorkingCopy() const { return m_useWorkingCopy; }
    QString errorText() const { return m_errorText; }
    int lineCount() const { return m_lineCount; }
    int errorCount() const { return m_errorCount; }
    QList<int> errorLines() const { return m_errorLines; }
    // The line the last record came from, numbered as errorLines.
    int lineNumber() const;

    QString formatName() const;
    static QString formatName(int format);

    QStringList readCsvRecord();
    QStringList readFixedRecord();
    bool writeRecord(const QString& codigo, const QString& descricao, const QString& varejo,
                     const QString& atacado, const QString& pesoqtd, const QString& ncm,
                     const QString& origem);
    // The line writeRecord writes for a format, without its end; a null text for -1.
    static QString recordLine(int format, const QString& codigo, const QString& descricao,
                              const QString& varejo, const QString& atacado, const QString& pesoqtd,
                              const QString& ncm, const QString& origem);
    static QString noFormatText();
    // Whether the line recordLine writes for a product reads back as that product: a
    // fixed-width field too short for the code or price cuts it to another one.
    static bool fitsFormat(int format, const QString& codigo, const QString& varejo);
    bool atEnd() const;
    void close();

    static QString fileErrorText(int code);
    // The local file of a URL text; a plain path is taken as it stands.
    static QString localPath(const QString& path);

    // The ';' fields of a line; a field in double quotes may hold ';' and, doubled, '"'.
    static QStringList splitFields(const QString& line);
    static int columnsOf(const QString& line);
    // A text as a ';' field that splitFields gives back unchanged.
    static QString quoteField(const QString& text);

    static QString asciiOnly(const QString& text);
    static QString padLeftZeros(const QString& text, int width);
    static QString padRightSpaces(const QString& text, int width);
    static QString priceDigits(const QString& price, int width);
    static QString legacyLine(const QString& codigo, const QString& descricao,
                              const QString& varejo);

    static const QString workingCopyName;

private:
    static bool isWorkingCopy(const QString& fileName);
    bool makeWorkingCopy(const QString& fileName);
    bool open(const QString& fileName);
    void detectAndValidate();
    bool detect(const QString& line);
    void validateLine(const QByteArray& raw, const QString& line, int lineNumber);
    QString codeOf(const QString& line) const;
    void setError(const QString& message, int line = -1);
    QString readDecodedLine();

    QFile m_file;
    LineReader m_reader{&m_file};
    QByteArray m_line; // the raw line being read, kept to spare an allocation per line
    bool m_ok = false;
    int m_format = Desconhecido;
    bool m_useWorkingCopy = false;
    QString m_errorText;
    int m_lineCount = 0;
    int m_headerLines = 0; // lines up to the PLU header
    int m_errorCount = 0;
    QList<int> m_errorLines;
};
