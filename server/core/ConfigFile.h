#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// config.ini read as people write it, by hand or copied from another machine. Each line is
// decoded on its own: UTF-8 when it is valid UTF-8, else Latin-1. A value is taken whole,
// as written, from its line unless it is in the form QSettings writes (see readValue). What
// could not be read is told apart, so that the file is kept before it is written over.
class ConfigFile
{
public:
    // A missing file reads as an empty one.
    explicit ConfigFile(const QString& path);

    // False when something of the file was left out: its encoding is no 8-bit one (UTF-16,
    // UTF-32), it could not be opened, or some lines are neither section, key, comment nor
    // blank.
    bool readWhole() const;
    // Nothing of the file was read (unknown encoding, or it could not be opened).
    bool readNothing() const { return unknownEncoding || unopenable; }
    // What was left out, for the log ("linhas 3, 9 ignoradas").
    QString problem() const;

    // Sections in the order they first appear; keys before any section (and those of
    // [General]) are in section "". Keys in the order they first appear; the last line
    // of a key gives its value.
    QStringList sections() const { return sectionOrder; }
    QStringList keys(const QString& section) const { return keyOrder.value(section); }
    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key) const;

    // The value a line's text after '=' stands for. The whole text in double quotes with
    // QSettings' escapes inside, or a text without ';', ',' or a bare '"' whose every '\'
    // starts one of those escapes, is unescaped as QSettings does; any other text is the
    // value as it stands.
    static QString readValue(const QString& text);

private:
    void parse(const QByteArray& bytes);
    void parseLine(const QString& line, int number, QString& section);

    bool unknownEncoding = false;
    bool unopenable = false;
    QList<int> droppedLines;
    QStringList sectionOrder;
    QMap<QString, QStringList> keyOrder;
    QMap<QString, QMap<QString, QString>> values;
};
