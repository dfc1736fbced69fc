#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads a text file line by line from its bytes, for the file readers and their validation
// alike: LF, CR LF and a lone CR each end a line, and a UTF-8 byte-order mark at the start
// is skipped. Lines are decoded one by one (decode), so a file mixing encodings keeps the
// positions of its fixed-width fields.
class LineReader
{
public:
    explicit LineReader(QIODevice* device);

    // The next line's bytes without its end; false at the end of the file.
    bool readLine(QByteArray& line);
    bool atEnd() const;
    // To the first line; also the start, once the device is open.
    void rewind();
    // The file starts with a UTF-16 or UTF-32 byte-order mark: its lines are no 8-bit text.
    bool wideEncoding() const { return m_wide; }

    // UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise (what shop systems write
    // as Latin-1 reads the same there).
    static QString decode(const char* bytes, int size);

private:
    bool fill();
    void start();

    QIODevice* m_device;
    QByteArray m_buffer;
    int m_pos = 0;
    bool m_wide = false;
};
