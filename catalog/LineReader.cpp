#include "LineReader.h"

#include <QIODevice>
#include <QTextCodec>

#include <cstring>

namespace {

const qint64 kBlock = 64 * 1024;

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points
// past U+10FFFF.
bool isUtf8(const unsigned char* s, int size)
{
    int i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (i + extra >= size)
            return false;
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace

LineReader::LineReader(QIODevice* device) : m_device(device)
{
    m_buffer.reserve(int(kBlock));
}

void LineReader::start()
{
    const QByteArray head = m_device->peek(4);
    m_wide = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") ||
             head.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
    if (head.startsWith("\xEF\xBB\xBF"))
        m_device->read(3);
}

bool LineReader::fill()
{
    m_buffer.resize(int(kBlock));
    const qint64 got = m_device->read(m_buffer.data(), kBlock);
    m_buffer.resize(int(qMax<qint64>(got, 0)));
    m_pos = 0;
    return !m_buffer.isEmpty();
}

bool LineReader::readLine(QByteArray& line)
{
    line.resize(0);
    bool any = false;
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill())
            return any;
        any = true;
        const char* begin = m_buffer.constData() + m_pos;
        const int left = m_buffer.size() - m_pos;
        const char* end = begin;
        const char* stop = begin + left;
        while (end < stop && *end != '\n' && *end != '\r')
            ++end;
        line.append(begin, int(end - begin));
        if (end == stop) {
            m_pos = m_buffer.size();
            continue;
        }
        m_pos += int(end - begin) + 1;
        if (*end == '\r') {
            // CR LF counts as one end, also when the LF starts the next block.
            if (m_pos >= m_buffer.size())
                fill();
            if (m_pos < m_buffer.size() && m_buffer.at(m_pos) == '\n')
                ++m_pos;
        }
        return true;
    }
}

bool LineReader::atEnd() const
{
    return m_pos >= m_buffer.size() && m_device->atEnd();
}

void LineReader::rewind()
{
    m_device->seek(0);
    m_buffer.resize(0);
    m_pos = 0;
    start();
}

QString LineReader::decode(const char* bytes, int size)
{
    if (isUtf8(reinterpret_cast<const unsigned char*>(bytes), size))
        return QString::fromUtf8(bytes, size);
    static QTextCodec* const windows1252 = QTextCodec::codecForName("Windows-1252");
    return windows1252->toUnicode(bytes, size);
}
