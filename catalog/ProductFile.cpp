/*
 * Reads product lists in five line formats, three separated by ';' and two of fixed width, into
 * lists of field texts, and writes records back. Construction does the whole check: it copies the
 * source to a working file if asked, opens it, takes the format from the first non-blank line if
 * none was given, validates the lines and rewinds. After that the records come one by one from
 * readCsvRecord or readFixedRecord, depending on the format, until atEnd. m_format steers
 * detection, validation, reading and writing, so a change to a layout has to be made in each of
 * them.
 */
#include "ProductFile.h"

#include "Log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegExp>
#include <QTextStream>
#include <QUrl>

#include <cstring>

// A relative name: the file lies in the current directory, and every ProductFile that works on a
// copy uses this same one.
const QString ProductFile::workingCopyName = QStringLiteral("temp");

namespace {

const QString kPluHeader = QStringLiteral("PLUB0007");
// 13 characters of code, 20 of description and 12 of price, the widths legacyLine writes.
const int kLegadoLength = 45;
const int kPluMinLength = 270;

// True for an empty text, so a field that must not be empty needs a check of its own.
bool digitsOnly(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isDigit()) {
            return false;
        }
    }
    return true;
}

// A whole Legado line: its code and price fields hold digits only.
bool isLegadoLine(const QString& line)
{
    return line.length() == kLegadoLength && digitsOnly(line.left(13)) &&
           digitsOnly(line.right(12));
}

} // namespace

ProductFile::ProductFile(const QString& path, bool useWorkingCopy, int format, QObject* parent)
    : QObject(parent), m_format(format), m_useWorkingCopy(useWorkingCopy)
{
    QString fileName = localPath(path);
    if (m_useWorkingCopy && isWorkingCopy(fileName)) {
        // The file to import has the working copy's name: read it where it is and keep it.
        m_useWorkingCopy = false;
    }
    if (m_useWorkingCopy) {
        if (!makeWorkingCopy(fileName)) {
            return;
        }
        fileName = workingCopyName;
    }
    if (open(fileName)) {
        detectAndValidate();
    }
}

ProductFile::~ProductFile()
{
    // Closed before the removal, as Windows refuses to delete an open file. The flag is off when
    // the source itself is the file named temp, which keeps that source.
    m_file.close();
    if (m_useWorkingCopy) {
        QFile::remove(workingCopyName);
    }
}

QString ProductFile::formatName() const
{
    return formatName(m_format);
}

QString ProductFile::formatName(int format)
{
    switch (format) {
    case Csv:
        return QStringLiteral("CSV");
    case Legado:
        return QStringLiteral("Legado");
    case Generico:
        return QStringLiteral("Generico");
    case CsvSemPeso:
        return QStringLiteral("CSV SEM PESO");
    case PluBase:
        return QStringLiteral("PLU Base");
    default:
        return QStringLiteral("Desconhecido");
    }
}

bool ProductFile::makeWorkingCopy(const QString& fileName)
{
    // QFile::copy does not overwrite, so a leftover copy would make it fail.
    QFile::remove(workingCopyName);
    QFile source(fileName);
    // QFileInfo reads the file's state when first asked: ask before the copy.
    const QFileInfo info(fileName);
    const qint64 sizeBefore = info.size();
    const QDateTime changedBefore = info.lastModified();
    const bool copied = source.copy(workingCopyName);
    // A new QFileInfo, because info may answer from cached values.
    const QFileInfo after(fileName);
    // A file that changed while it was copied gives a copy of no whole file.
    const bool whole = copied && after.size() == sizeBefore &&
                       after.lastModified() == changedBefore &&
                       QFileInfo(workingCopyName).size() == sizeBefore;
    if (whole) {
        return true;
    }
    // A missing, unreadable or half-copied file is an error, not an empty file.
    QFile::remove(workingCopyName);
    // A copy that went through but does not match leaves no error in source, so CopyError is
    // reported for it.
    m_errorText = fileErrorText(copied ? QFileDevice::CopyError : source.error());
    return false;
}

// makeWorkingCopy starts by deleting temp, so importing that very file through a copy would
// destroy it. Canonical paths see through links and relative parts. A missing file has an empty
// canonical path, and the first test keeps two missing files from counting as the same one.
bool ProductFile::isWorkingCopy(const QString& fileName)
{
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(workingCopyName).canonicalFilePath();
}

bool ProductFile::open(const QString& fileName)
{
    m_file.setFileName(fileName);
    // Read-write: an export names a file that does not exist yet.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Text)) {
        m_ok = false;
        m_errorText = fileErrorText(m_file.error());
        return false;
    }
    // Lines are split from the raw bytes: text mode would drop every CR, and a file whose
    // lines end in a lone CR would read as one line.
    m_file.setTextModeEnabled(false);
    // The reader can start only now that the device is open; this also fetches its first line.
    m_reader.rewind();
    m_ok = true;
    return true;
}

// A format given to the constructor is kept and the lines are judged by it; only Desconhecido lets
// the first non-blank line decide. An empty file, such as a new export, passes with m_lineCount 0
// and m_ok still true.
void ProductFile::detectAndValidate()
{
    if (m_reader.wideEncoding()) {
        // UTF-16 or UTF-32: no format of ours, and it would read as something else.
        setError(QStringLiteral("Formato de arquivo desconhecido"));
        return;
    }
    int validated = 0;
    bool first = true;
    QByteArray raw;
    while (m_reader.readLine(raw)) {
        const QString line = LineReader::decode(raw.constData(), raw.size());
        if (first && m_format == Desconhecido) {
            first = false;
            if (!detect(line)) {
                setError(QStringLiteral("Formato de arquivo desconhecido"));
                return;
            }
            if (m_format == PluBase && line.startsWith(kPluHeader)) {
                m_headerLines = m_reader.lineNumber();
                continue;
            }
        }
        first = false;
        validateLine(raw, line, lineNumber());
        ++validated;
    }
    m_lineCount = validated;
    // Back to the very first line, a PLU header included, for which readFixedRecord then gives an
    // empty record.
    m_reader.rewind();
}

int ProductFile::lineNumber() const
{
    // From 0, a PLU header not counted; blank lines keep their place.
    return m_reader.lineNumber() - 1 - m_headerLines;
}

// The tests overlap, so their order decides: a line of 45 characters with seven columns is Legado
// only if its code and price are digits, otherwise Csv.
bool ProductFile::detect(const QString& line)
{
    const int columns = columnsOf(line);
    if (line.startsWith(kPluHeader)) {
        m_format = PluBase;
    } else if (isLegadoLine(line)) {
        // Before the column count: a description may hold six ';' of its own.
        m_format = Legado;
    } else if (columns == 7) {
        m_format = Csv;
    } else if (line.length() == kLegadoLength) {
        // 45 characters, but something other than digits in the code or the price: still taken as
        // Legado, so that validateLine reports bad data for the line.
        m_format = Legado;
    } else if (columns == 3) {
        m_format = Generico;
    } else if (columns == 6) {
        m_format = CsvSemPeso;
    } else {
        return false;
    }
    return true;
}

void ProductFile::validateLine(const QByteArray& raw, const QString& line, int lineNumber)
{
    const QString badColumns = QStringLiteral("Número de colunas inválido");
    const QString badData = QStringLiteral("Formato de dados inválido");
    if (memchr(raw.constData(), '\0', size_t(raw.size()))) {
        // Read only up to the NUL, the line would give other values than it holds.
        setError(badData, lineNumber);
        return;
    }
    // Lets the code check at the end run only on a line without an error so far, since codeOf
    // relies on the layout being right.
    const int errorsBefore = m_errorCount;
    const int columns = columnsOf(line);
    switch (m_format) {
    case Csv:
        if (columns != 7) {
            setError(badColumns, lineNumber);
        }
        break;
    case Legado:
        if (line.length() != kLegadoLength) {
            setError(badColumns, lineNumber);
        } else if (!digitsOnly(line.left(13)) || !digitsOnly(line.right(12))) {
            setError(badData, lineNumber);
        }
        break;
    case Generico:
        if (columns != 3) {
            setError(badColumns, lineNumber);
        }
        break;
    case CsvSemPeso:
        if (columns != 6) {
            setError(badColumns, lineNumber);
        }
        break;
    case PluBase:
        if (line.length() < kPluMinLength) {
            setError(badData, lineNumber);
        }
        // Positions count from 0: the code is at 7 to 19, the price at 60 to 69, ncm at 217 to 224
        // and origem at 225 to 226, the same cuts as in readFixedRecord.
        if (!digitsOnly(line.mid(7, 13)) || !digitsOnly(line.mid(217, 8)) ||
            !digitsOnly(line.mid(225, 2)) || !digitsOnly(line.mid(60, 10))) {
            setError(badData, lineNumber);
        }
        break;
    default:
        setError(badColumns, lineNumber);
        return;
    }
    if (m_errorCount == errorsBefore && codeOf(line).trimmed().isEmpty()) {
        // A product without a code would answer scans it does not belong to.
        setError(badData, lineNumber);
    }
}

// The code the reader takes from a line that passed the checks of its format.
QString ProductFile::codeOf(const QString& line) const
{
    // Trimmed because readDecodedLine trims too: both must cut the same characters.
    const QString trimmed = line.trimmed();
    QString code;
    switch (m_format) {
    case Legado:
        code = trimmed.left(13);
        break;
    case PluBase:
        code = trimmed.mid(7, 13);
        break;
    default:
        if (trimmed.contains(QLatin1Char('"'))) {
            return splitFields(trimmed).constFirst();
        }
        return trimmed.left(trimmed.indexOf(QLatin1Char(';')));
    }
    // Only the fixed-width formats get here and lose their zeros: 0007891234567 becomes
    // 7891234567, and thirteen zeros leave an empty code, which validateLine refuses. A separated
    // line has returned above with its zeros kept.
    int zeros = 0;
    while (zeros < code.size() && code.at(zeros) == QLatin1Char('0')) {
        ++zeros;
    }
    return code.mid(zeros);
}

int ProductFile::columnsOf(const QString& line)
{
    // Without quotes, counting separators is enough and builds no list. A line like a;"b;c";d has
    // three columns, not four, and needs the full split.
    if (!line.contains(QLatin1Char('"'))) {
        return line.count(QLatin1Char(';')) + 1;
    }
    return splitFields(line).size();
}

// Each pass takes one field, starting at the index at. A quoted field counts only if its closing
// quote is followed by ';' or the end of the line; otherwise the text gathered so far is dropped
// and the same place is read again as a plain field. So "a""b";c gives a"b and c, while "a"b;c
// gives "a"b and c.
QStringList ProductFile::splitFields(const QString& line)
{
    const QChar separator = QLatin1Char(';');
    const QChar quote = QLatin1Char('"');
    if (!line.contains(quote)) {
        return line.split(separator, Qt::KeepEmptyParts);
    }
    QStringList fields;
    const int size = line.size();
    int at = 0;
    for (;;) {
        QString field;
        int next = -1;
        if (at < size && line.at(at) == quote) {
            // "..." with "" for a quote inside: the way the export writes a field that holds
            // a separator or a quote.
            int i = at + 1;
            bool closed = false;
            while (i < size) {
                if (line.at(i) != quote) {
                    field.append(line.at(i++));
                } else if (i + 1 < size && line.at(i + 1) == quote) {
                    field.append(quote);
                    i += 2;
                } else {
                    closed = i + 1 == size || line.at(i + 1) == separator;
                    break;
                }
            }
            if (closed) {
                // Steps over the closing quote and the separator. After "a"; this equals size, and
                // the next pass adds the empty last field.
                next = i + 1 < size ? i + 2 : -1;
                fields.append(field);
                if (next < 0) {
                    return fields;
                }
                at = next;
                continue;
            }
        }
        // A plain field; a quote that opens no whole quoted field is text.
        const int end = line.indexOf(separator, at);
        fields.append(line.mid(at, end < 0 ? -1 : end - at));
        if (end < 0) {
            return fields;
        }
        at = end + 1;
    }
}

QString ProductFile::quoteField(const QString& text)
{
    const QChar quote = QLatin1Char('"');
    // Outer blanks need quotes too, since readDecodedLine trims the line and would take them off
    // its first or last field. The text 5";x is written as "5"";x".
    const bool plain = !text.contains(QLatin1Char(';')) && !text.contains(quote) &&
                       text.trimmed().size() == text.size();
    if (plain) {
        return text;
    }
    QString quoted = text;
    quoted.replace(quote, QStringLiteral("\"\""));
    return quote + quoted + quote;
}

void ProductFile::setError(const QString& message, int line)
{
    // The first message stays; later errors add only their line. A negative line stands for the
    // file as a whole and leaves the list and the count as they are.
    m_ok = false;
    if (m_errorText.isEmpty()) {
        m_errorText = message;
    }
    if (line >= 0) {
        m_errorLines.append(line);
        ++m_errorCount;
    }
}

// Gives a null string when no line is left. Trimming works on the whole line, so blanks around the
// separators inside it stay in the fields.
QString ProductFile::readDecodedLine()
{
    if (!m_reader.readLine(m_line))
        return QString();
    int size = m_line.size();
    const void* nul = memchr(m_line.constData(), '\0', size_t(size));
    if (nul)
        size = int(static_cast<const char*>(nul) - m_line.constData());
    return LineReader::decode(m_line.constData(), size).trimmed();
}

QStringList ProductFile::readCsvRecord()
{
    QStringList record = splitFields(readDecodedLine());
    if (m_format == Generico) {
        // Each insert makes the list one longer, so the bound holds for the next position as well:
        // three fields grow to seven, with 0 at positions 3 to 6. A record of fewer than three is
        // left alone.
        for (int position = 3; position <= 6 && position <= record.size(); ++position) {
            record.insert(position, QStringLiteral("0"));
        }
    } else if (m_format == CsvSemPeso) {
        Log::instance()->info(QStringLiteral("Adicionou a coluna de peso!"));
        if (record.size() >= 4) {
            // Position 4 is pesoqtd in the seven-column order of recordLine; ncm and origem move
            // on to 5 and 6.
            record.insert(4, QStringLiteral("0"));
        }
    }
    return record;
}

// The record has six fields, with ncm at 4 and origem at 5, one place earlier than in the
// seven-field records of readCsvRecord. A caller that handles both has to tell them apart.
QStringList ProductFile::readFixedRecord()
{
    const QString line = readDecodedLine();
    QString codigo;
    QString descricao;
    QString preco;
    QString ncm = QStringLiteral("0");
    QString origem = QStringLiteral("0");
    if (m_format == PluBase) {
        if (line.startsWith(kPluHeader)) {
            // To the reader the header is a line like any other, so this empty list marks it as no
            // product.
            return {};
        }
        codigo = line.mid(7, 13);
        // Cut by position first and filtered afterwards: dropping characters from the whole line
        // would shift the fields behind them.
        descricao = asciiOnly(line.mid(20, 20));
        preco = line.mid(60, 10);
        ncm = line.mid(217, 8);
        bool isNumber = false;
        // 05 becomes 5; two characters that are no number give 0.
        const int value = line.mid(225, 2).toInt(&isNumber);
        origem = QString::number(isNumber ? value : 0);
    } else {
        codigo = line.mid(0, 13);
        descricao = line.mid(13, 20);
        preco = line.mid(33, 12);
    }
    static const QRegExp leadingZeros(QStringLiteral("^[0]*"));
    codigo.remove(leadingZeros);
    // Two implied decimals: the field holds cents.
    const double cents = preco.toDouble();
    const QString price = QString::number(cents / 100.0, 'f', 2);
    return {codigo, descricao.trimmed(), price, QStringLiteral("0"), ncm, origem};
}

bool ProductFile::writeRecord(const QString& codigo, const QString& descricao,
                              const QString& varejo, const QString& atacado, const QString& pesoqtd,
                              const QString& ncm, const QString& origem)
{
    const QString line =
        recordLine(m_format, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
    // recordLine returns a null string only for Desconhecido; nothing has been written then.
    if (line.isNull()) {
        m_errorText = noFormatText();
        return false;
    }
    // Text mode turns the \n into the platform's line end. The flush has to come before it is
    // switched off, because QTextStream holds the text back until then; the reader in turn needs
    // the raw bytes, so the mode must not stay on.
    m_file.setTextModeEnabled(true);
    QTextStream stream(&m_file);
    stream << line << "\n";
    stream.flush();
    m_file.setTextModeEnabled(false);
    if (stream.status() != QTextStream::Ok || m_file.error() != QFileDevice::NoError) {
        m_errorText = fileErrorText(m_file.error());
        return false;
    }
    return true;
}

QString ProductFile::recordLine(int format, const QString& codigo, const QString& descricao,
                                const QString& varejo, const QString& atacado,
                                const QString& pesoqtd, const QString& ncm, const QString& origem)
{
    switch (format) {
    case Desconhecido:
        return QString();
    case Csv:
    case Generico:
    case CsvSemPeso:
        // The three separated formats write the same seven columns, so by its column count such a
        // line reads back as Csv.
        return QStringList{quoteField(codigo),  quoteField(descricao), quoteField(varejo),
                           quoteField(atacado), quoteField(pesoqtd),   quoteField(ncm),
                           quoteField(origem)}
            .join(QLatin1Char(';'));
    default:
        // Legado and PluBase both come here: a PluBase record is written as a 45-character line,
        // and atacado, pesoqtd, ncm and origem are left out.
        return legacyLine(codigo, descricao, varejo);
    }
}

// A separated line only needs a code, as quoteField can carry separators and quotes. In a
// fixed-width line the limits matter, because padLeftZeros would cut a longer code or price
// without notice.
bool ProductFile::fitsFormat(int format, const QString& codigo, const QString& varejo)
{
    switch (format) {
    case Desconhecido:
        return false;
    case Csv:
    case Generico:
    case CsvSemPeso:
        return !codigo.trimmed().isEmpty();
    default: {
        // The reader drops the padding zeros; a code of zeros only would read as no code.
        const bool code = !codigo.isEmpty() && codigo.size() <= 13 && digitsOnly(codigo) &&
                          codigo.count(QLatin1Char('0')) != codigo.size();
        return code && varejo.size() <= 12 && digitsOnly(varejo);
    }
    }
}

QString ProductFile::noFormatText()
{
    return QStringLiteral("Formato nao especificado;");
}

// Blank lines at the end do not count, as the reader has already looked past them.
bool ProductFile::atEnd() const
{
    return m_reader.atEnd();
}

void ProductFile::close()
{
    m_file.close();
}

// The codes are the values of QFileDevice::FileError, such as 5 for OpenError and 14 for
// CopyError. NoError has a text as well, so the result is never empty.
QString ProductFile::fileErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("No error ocurred");
    case 1:
        return QStringLiteral("An error occurred when reading from the file");
    case 2:
        return QStringLiteral("An error ocurred when writing to the file");
    case 3:
        return QStringLiteral("A fatal error ocurred");
    case 4:
        return QStringLiteral("Out of resources (e.g., too many open files, out of memory, etc.)");
    case 5:
        return QStringLiteral("The file could not be opened");
    case 6:
        return QStringLiteral("The operation was aborted");
    case 7:
        return QStringLiteral("A timeout ocurred");
    case 8:
        return QStringLiteral("An unspecified error ocurred");
    case 9:
        return QStringLiteral("The file could not be removed");
    case 10:
        return QStringLiteral("The file could not be renamed");
    case 11:
        return QStringLiteral("The position in the file could not be changed");
    case 12:
        return QStringLiteral("The file could not be resized");
    case 13:
        return QStringLiteral("The file could not be accessed");
    case 14:
        return QStringLiteral("The file could not be copied");
    default:
        return QStringLiteral("Unknown error");
    }
}

// A file URL becomes a path with its percent escapes decoded; any other text, a plain path
// included, comes back unchanged.
QString ProductFile::localPath(const QString& path)
{
    const QUrl url(path);
    return url.isLocalFile() ? url.toLocalFile() : path;
}

QString ProductFile::asciiOnly(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Characters from 128 up are dropped, not replaced: CAFÉ becomes CAF.
        if (c.unicode() < 128) {
            out.append(c);
        }
    }
    return out;
}

// The last argument cuts a text longer than width, and it cuts on the right: 12345 at width 3
// gives 123. The line keeps its length, but an overlong number loses its last digits.
QString ProductFile::padLeftZeros(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'), true);
}

QString ProductFile::padRightSpaces(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

// The separator goes and the digits stay, so price has to carry two decimals: 12,99 gives 1299 and
// reads back as 12.99, while 12,5 gives 125 and reads back as 1.25.
QString ProductFile::priceDigits(const QString& price, int width)
{
    QString digits = price;
    digits.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    return padLeftZeros(digits, width);
}

QString ProductFile::legacyLine(const QString& codigo, const QString& descricao,
                                const QString& varejo)
{
    // The counterpart of the Legado branch in readFixedRecord, 45 characters for any input.
    // simplified turns line breaks and runs of blanks into single spaces, which keeps the record
    // on one line and saves room in the 20 characters.
    return padLeftZeros(codigo, 13) + padRightSpaces(descricao.simplified(), 20) +
           priceDigits(varejo, 12);
}
