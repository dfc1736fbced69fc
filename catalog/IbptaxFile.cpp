#include "IbptaxFile.h"

#include "ProductFile.h"

#include <QRegularExpression>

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
    // Raw lines, as the product files: LF and CR LF end a line, a lone CR only without LF.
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
    bool header = true;
    while (m_reader.readLine(raw)) {
        const bool enoughFields = raw.count(';') >= kMinSeparators;
        if (header && !enoughFields) {
            m_ok = false;
            m_errorText = unknown;
            return;
        }
        // A NUL would cut the line short, an empty NCM code names no product's rates.
        const bool bad = !enoughFields || raw.contains('\0') ||
                         (!header && raw.left(raw.indexOf(';')).trimmed().isEmpty());
        header = false;
        if (bad) {
            m_ok = false;
            m_errorText = QStringLiteral("Erro no arquivo");
            m_errorLines.append(m_reader.lineNumber());
        }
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
    return {fields.value(0), rateText(fields.value(4)), rateText(fields.value(5))};
}

QString IbptaxFile::rateText(const QString& field)
{
    // 11,11 and 11.11 alike: the rate column stores the number, not the text.
    static const QRegularExpression number(QStringLiteral("\\A\\s*[0-9]+(?:[.,][0-9]+)?\\s*\\z"));
    if (!number.match(field).hasMatch()) {
        return field;
    }
    return field.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
}

bool IbptaxFile::atEnd() const
{
    return m_reader.atEnd();
}

void IbptaxFile::close()
{
    m_file.close();
}
