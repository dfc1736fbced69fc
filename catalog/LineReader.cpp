/*
 * Splits a device's bytes into lines through a 64 KB buffer, staying one non-blank line ahead of
 * the caller so that atEnd is known before the next read. rewind must come first, once the device
 * is open: it clears the buffer and the counters, lets start settle the byte-order mark and the
 * line end, and prefetches the first line. From then on readLine hands over the waiting line, and
 * prefetch gets the next through fetch and fill.
 */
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
        // The second byte's range rules out the special cases: E0 80 would be an overlong form, ED
        // A0 a surrogate, F4 90 a code point past U+10FFFF.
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
        // A sequence cut off by the end of the line is invalid; the test also keeps the reads
        // below inside the array.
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
    // FF FE also begins the UTF-32 little-endian mark. The big-endian one holds NUL bytes, so its
    // length is given.
    m_wide = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") ||
             head.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
    if (head.startsWith("\xEF\xBB\xBF"))
        m_device->read(3);
    m_end = hasLineFeed() ? '\n' : '\r';
}

// Looks ahead for an LF; most files have one in their first block.
bool LineReader::hasLineFeed()
{
    const qint64 from = m_device->pos();
    bool found = false;
    QByteArray block;
    for (;;) {
        block = m_device->read(kBlock);
        if (block.isEmpty())
            break;
        if (block.contains('\n')) {
            found = true;
            break;
        }
    }
    // Back to just after any byte-order mark; the blocks read here do not go into m_buffer.
    m_device->seek(from);
    return found;
}

bool LineReader::fill()
{
    m_buffer.resize(int(kBlock));
    const qint64 got = m_device->read(m_buffer.data(), kBlock);
    // A failed read returns -1 and counts as the end of the file.
    m_buffer.resize(int(qMax<qint64>(got, 0)));
    m_pos = 0;
    return !m_buffer.isEmpty();
}

bool LineReader::fetch(QByteArray& line)
{
    line.resize(0);
    bool any = false;
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill())
            break;
        // A lone line end is still a line, but a final LF brings no extra empty one.
        any = true;
        const char* begin = m_buffer.constData() + m_pos;
        const int left = m_buffer.size() - m_pos;
        const char* end = static_cast<const char*>(memchr(begin, m_end, size_t(left)));
        if (!end) {
            line.append(begin, left);
            m_pos = m_buffer.size();
            continue;
        }
        line.append(begin, int(end - begin));
        m_pos += int(end - begin) + 1;
        break;
    }
    // Done on the joined line, since a block may end between CR and LF.
    if (m_end == '\n' && memchr(line.constData(), '\r', size_t(line.size())))
        line.replace("\r", "");
    return any;
}

bool LineReader::readLine(QByteArray& line)
{
    if (!m_hasNext) {
        line.resize(0);
        return false;
    }
    line.swap(m_next);
    // Taken before prefetch overwrites m_nextNumber.
    m_number = m_nextNumber;
    prefetch();
    return true;
}

void LineReader::prefetch()
{
    while ((m_hasNext = fetch(m_next))) {
        // Blank lines are counted here too: of a first line, a blank one and a third, the numbers
        // given are 1 and 3.
        m_nextNumber = ++m_fetched;
        for (const char c : qAsConst(m_next)) {
            if (c != ' ' && c != '\t' && c != '\v' && c != '\f')
                return;
        }
    }
}

void LineReader::rewind()
{
    m_device->seek(0);
    m_buffer.resize(0);
    m_pos = 0;
    m_fetched = 0;
    m_number = 0;
    start();
    prefetch();
}

QString LineReader::decode(const char* bytes, int size)
{
    // The lone byte E9 is not valid UTF-8 and becomes é through Windows-1252; C3 A9 gives the same
    // letter as UTF-8.
    if (isUtf8(reinterpret_cast<const unsigned char*>(bytes), size))
        return QString::fromUtf8(bytes, size);
    static QTextCodec* const windows1252 = QTextCodec::codecForName("Windows-1252");
    return windows1252->toUnicode(bytes, size);
}
