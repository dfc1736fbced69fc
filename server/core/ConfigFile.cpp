/*
 * Reads an INI file in one go when the object is built and answers lookups from memory afterwards.
 * parse() cuts the bytes into lines, and parseLine() passes the current section on from line to
 * line and stores each key with what readValue() makes of its text. Two flags and a list of line
 * numbers record what was left out; Config asks for them through readWhole() before it writes over
 * the file.
 */
#include "ConfigFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

namespace {

QString decodeLine(const QByteArray& bytes)
{
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    // The state counts invalid and cut-off sequences, which would otherwise turn into replacement
    // characters unnoticed. Latin-1 maps every byte, so the fallback cannot fail: byte E7 followed
    // by an "o" is no UTF-8 and becomes "ço".
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(bytes);
}

// UTF-16 and UTF-32 text: a byte-order mark of theirs, or NUL bytes between the letters.
bool wideText(const QByteArray& bytes)
{
    // The length 4 is given because a plain C string would end at its first NUL and, being empty,
    // match every file.
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
           bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)) || bytes.contains('\0');
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Digits of one numeric escape, as many as follow (QSettings reads them so too).
int readNumber(const QString& text, int& i, int base, uint& value)
{
    int digits = 0;
    while (i < text.size()) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0 || digit >= base)
            break;
        // For \x41 the value goes 4, then 4 * 16 + 1 = 65, the letter A. In octal an 8 or 9 ends
        // the number and stays as text.
        value = value * base + digit;
        ++i;
        ++digits;
    }
    return digits;
}

bool unescapeOne(const QString& text, int& i, QString& out)
{
    // On entry i stands just behind the backslash; on success it stands behind the whole escape.
    if (i >= text.size())
        return false; // a lone '\' at the end
    const ushort c = text.at(i++).unicode();
    static const char simple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                     {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                     {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    for (const auto& escape : simple) {
        if (c == static_cast<uchar>(escape[0])) {
            out += QLatin1Char(escape[1]);
            return true;
        }
    }
    uint value = 0;
    if (c == 'x') {
        if (readNumber(text, i, 16, value) == 0)
            return false;
    } else if (c >= '0' && c <= '7') {
        // The first octal digit is already taken, so no further digit need follow and the count is
        // ignored.
        value = c - '0';
        readNumber(text, i, 8, value);
    } else {
        return false;
    }
    out += QChar(static_cast<ushort>(value & 0xFFFF));
    return true;
}

// False when the text holds a bare '"' or a '\' that starts no escape of QSettings'.
bool unescape(const QString& text, QString& out)
{
    // On false, out keeps what came before the bad spot; readValue() then drops it and returns the
    // raw text, so a path such as c:\dados stays as typed.
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i++);
        if (c == QLatin1Char('"'))
            return false;
        if (c != QLatin1Char('\\'))
            out += c;
        else if (!unescapeOne(text, i, out))
            return false;
    }
    return true;
}

// QSettings writes a text that begins with '@' with a second one in front.
QString withoutAtMark(const QString& text)
{
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    // The prefix has 8 characters and the bracket 1: "@String(abc)" has 12, so mid(8, 3) gives
    // "abc".
    if (text.startsWith(QLatin1String("@String(")) && text.endsWith(QLatin1Char(')')))
        return text.mid(8, text.size() - 9);
    return text;
}

} // namespace

ConfigFile::ConfigFile(const QString& path)
{
    QFile file(path);
    // Tested before opening, so that a missing file sets no flag and still counts as read whole.
    if (!QFileInfo(path).isFile())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        unopenable = true;
        return;
    }
    parse(file.readAll());
}

bool ConfigFile::readWhole() const
{
    return !readNothing() && droppedLines.isEmpty();
}

QString ConfigFile::problem() const
{
    // Makes sense only when readWhole() is false: with nothing dropped the text would name no
    // lines.
    if (unopenable)
        return QStringLiteral("não pôde ser aberto");
    if (unknownEncoding)
        return QStringLiteral("codificação desconhecida");
    QStringList numbers;
    for (int number : droppedLines)
        numbers.append(QString::number(number));
    return (numbers.size() == 1 ? QStringLiteral("linha %1 ignorada")
                                : QStringLiteral("linhas %1 ignoradas"))
        .arg(numbers.join(QStringLiteral(", ")));
}

bool ConfigFile::contains(const QString& section, const QString& key) const
{
    // Tells an absent key from one with an empty value, for which value() gives an empty text
    // alike.
    return values.value(section).contains(key);
}

QString ConfigFile::value(const QString& section, const QString& key) const
{
    return values.value(section).value(key);
}

void ConfigFile::parse(const QByteArray& bytes)
{
    if (wideText(bytes)) {
        unknownEncoding = true;
        return;
    }
    // If a first line fell back to Latin-1, the mark would become three letters in front of its
    // '['.
    const int start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString section;
    int number = 0;
    // LF, CR LF and a lone CR each end a line.
    for (int pos = start; pos < bytes.size();) {
        int end = pos;
        while (end < bytes.size() && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        // Blank lines and comments are counted too, so the numbers in the log match those in an
        // editor.
        parseLine(decodeLine(bytes.mid(pos, end - pos)), ++number, section);
        // In "a\r\nb" end stops at 1, moves on to 2, and the next line starts at 3; otherwise an
        // empty line would be counted in between.
        if (end < bytes.size() && bytes.at(end) == '\r' && end + 1 < bytes.size() &&
            bytes.at(end + 1) == '\n')
            ++end;
        pos = end + 1;
    }
}

void ConfigFile::parseLine(const QString& raw, int number, QString& section)
{
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
        return;
    if (line.startsWith(QLatin1Char('['))) {
        const int close = line.indexOf(QLatin1Char(']'));
        // For "[zuv]" close is 4 and mid(1, 3) gives "zuv"; without a ']' the length -1 takes the
        // rest of the line.
        section = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
        if (section == QLatin1String("General"))
            section.clear();
        if (!sectionOrder.contains(section))
            sectionOrder.append(section);
        return;
    }
    // Only the first '=' separates, so "a=b=c" gives key "a" and value "b=c".
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
        droppedLines.append(number);
        return;
    }
    const QString key = line.left(equals).trimmed();
    if (key.isEmpty())
        return; // QSettings carries such a line on as it is
    if (!sectionOrder.contains(section))
        sectionOrder.append(section);
    QStringList& order = keyOrder[section];
    // A repeated key keeps its first place in the order, while the insert below replaces its
    // value.
    if (!order.contains(key))
        order.append(key);
    values[section].insert(key, readValue(line.mid(equals + 1)));
}

QString ConfigFile::readValue(const QString& raw)
{
    const QString text = raw.trimmed();
    QString plain;
    // The size test keeps a lone '"' from counting as both the opening and the closing quote.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        if (unescape(text.mid(1, text.size() - 2), plain))
            return withoutAtMark(plain);
        return text;
    }
    // QSettings puts quotes round a single string with either sign, so here backslashes are kept
    // as typed.
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char(',')))
        return text;
    return unescape(text, plain) ? withoutAtMark(plain) : text;
}
