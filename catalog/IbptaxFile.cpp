#include "IbptaxFile.h"

#include "ProductFile.h"

#include <QTextStream>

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
    validate();
}

IbptaxFile::~IbptaxFile()
{
    m_file.close();
}

void IbptaxFile::validate()
{
    QTextStream stream(&m_file);
    while (!stream.atEnd()) {
        stream.readLine();
        ++m_lineCount;
    }
    stream.seek(0);
    if (m_lineCount < 1) {
        m_errorText = QStringLiteral("Arquivo vazio");
        return;
    }
    m_ok = true;
    int lineNumber = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        ++lineNumber;
        if (line.count(QLatin1Char(';')) >= kMinSeparators) {
            continue;
        }
        m_ok = false;
        if (lineNumber == 1) {
            m_errorText = QStringLiteral("Formato de arquivo desconhecido");
            return;
        }
        m_errorText = QStringLiteral("Erro no arquivo");
        m_errorLines.append(lineNumber);
    }
    stream.seek(0);
}

QStringList IbptaxFile::readRecord()
{
    QByteArray bytes = m_file.readLine();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    const QStringList fields = QString::fromUtf8(bytes).split(QLatin1Char(';'), Qt::KeepEmptyParts);
    return {fields.value(0), fields.value(4), fields.value(5)};
}

bool IbptaxFile::atEnd() const
{
    return m_file.atEnd();
}

void IbptaxFile::close()
{
    m_file.close();
}
