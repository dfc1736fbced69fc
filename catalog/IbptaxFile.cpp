#include "IbptaxFile.h"

#include "ProductFile.h"

namespace {

// Fields 0 to 6 at least: six separators.
const int kMinSeparators = 6;

} // namespace

IbptaxFile::IbptaxFile(const QString& path, QObject* parent) : QObject(parent)
{
    m_file.setFileName(ProductFile::localPath(path));
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Text)) {
        m_errorText = ProductFile::fileErrorText(m_file.error());
        return;
    }
    // Raw lines, as the product files: a lone CR ends a line too.
    m_file.setTextModeEnabled(false);
    m_reader.rewind();
    validate();
}

IbptaxFile::~IbptaxFile()
{
    m_file.close();
}

void IbptaxFile::validate()
{
    const QString unknown = QStringLiteral("Formato de arquivo desconhecido");
    if (m_reader.wideEncoding()) {
        // UTF-16 or UTF-32 would be read as junk rows.
        m_errorText = unknown;
        return;
    }
    QByteArray raw;
    while (m_reader.readLine(raw))
        ++m_lineCount;
    m_reader.rewind();
    if (m_lineCount < 1) {
        m_errorText = QStringLiteral("Arquivo vazio");
        return;
    }
    m_ok = true;
    int lineNumber = 0;
    while (m_reader.readLine(raw)) {
        ++lineNumber;
        if (raw.count(';') >= kMinSeparators) {
            continue;
        }
        m_ok = false;
        if (lineNumber == 1) {
            m_errorText = unknown;
            return;
        }
        m_errorText = QStringLiteral("Erro no arquivo");
        m_errorLines.append(lineNumber);
    }
    m_reader.rewind();
}

QStringList IbptaxFile::readRecord()
{
    QByteArray bytes;
    m_reader.readLine(bytes);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    const QStringList fields = LineReader::decode(bytes.constData(), bytes.size())
                                   .split(QLatin1Char(';'), Qt::KeepEmptyParts);
    return {fields.value(0), fields.value(4), fields.value(5)};
}

bool IbptaxFile::atEnd() const
{
    return m_reader.atEnd();
}

void IbptaxFile::close()
{
    m_file.close();
}
