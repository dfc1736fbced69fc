#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads a text file line by line from its bytes, for the file readers and their validation
// alike. LF and CR LF end a line and any other CR is dropped (a CR LF file converted twice
// ends its lines in CR CR LF); only a file without any LF ends its lines at CR. Lines that
// hold nothing but blanks are skipped. A UTF-8 byte-order mark at the start is skipped.
// Lines are decoded one by one (decode), so a file mixing encodings keeps the positions of
// its fixed-width fields.
class LineReader
{
public:
    explicit LineReader(QIODevice* device);

    // The next line's bytes without its end; false at the end of the file.
    bool readLine(QByteArray& line);
    // No line is left to read.
    bool atEnd() const { return !m_hasNext; }
    // The number in the file of the line readLine gave last, from 1, blank lines counted.
    int lineNumber() const { return m_number; }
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
    bool hasLineFeed();
    bool fetch(QByteArray& line);
    void prefetch();

    QIODevice* m_device;
    QByteArray m_buffer;
    int m_pos = 0;
    bool m_wide = false;
    char m_end = '\n';
    QByteArray m_next;
    bool m_hasNext = false;
    int m_fetched = 0;
    int m_nextNumber = 0;
    int m_number = 0;
};
