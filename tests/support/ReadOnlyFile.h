#pragma once

#include <QString>

namespace zuvtest {

// Makes a file read-only for this thread while the object lives. Root writes through any
// file rights, so for root the thread also gives up that override until the end.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the file could not be made read-only for this thread.
    bool active() const { return ok; }

private:
    QString path;
    unsigned int savedEffective = 0;
    bool overrideDropped = false;
    bool ok = false;
};

} // namespace zuvtest
