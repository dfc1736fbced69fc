#include "ProductFile.h"

const QString ProductFile::workingCopyName = QStringLiteral("temp");

ProductFile::ProductFile(const QString& path, bool useWorkingCopy, int format, QObject* parent)
    : QObject(parent), m_format(format), m_useWorkingCopy(useWorkingCopy)
{
    Q_UNUSED(path);
}

ProductFile::~ProductFile() = default;

QString ProductFile::formatName() const
{
    return formatName(m_format);
}

QString ProductFile::formatName(int format)
{
    Q_UNUSED(format);
    return QStringLiteral("Desconhecido");
}

QStringList ProductFile::readCsvRecord()
{
    return {};
}

QStringList ProductFile::readFixedRecord()
{
    return {};
}

bool ProductFile::writeRecord(const QString&, const QString&, const QString&, const QString&,
                              const QString&, const QString&, const QString&)
{
    return false;
}

bool ProductFile::atEnd() const
{
    return m_file.atEnd();
}

void ProductFile::close()
{
    m_file.close();
}

QString ProductFile::fileErrorText(int)
{
    return QStringLiteral("Unknown error");
}

QString ProductFile::asciiOnly(const QString& text)
{
    return text;
}

QString ProductFile::padLeftZeros(const QString& text, int)
{
    return text;
}

QString ProductFile::padRightSpaces(const QString& text, int)
{
    return text;
}

QString ProductFile::priceDigits(const QString& price, int)
{
    return price;
}

QString ProductFile::legacyLine(const QString& codigo, const QString&, const QString&)
{
    return codigo;
}

bool ProductFile::open(const QString&)
{
    return false;
}

void ProductFile::detectAndValidate() {}

bool ProductFile::detect(const QString&)
{
    return false;
}

void ProductFile::validateLine(const QString&, int) {}

void ProductFile::setError(const QString& message, int)
{
    m_errorText = message;
}

QString ProductFile::readDecodedLine()
{
    return {};
}
