#include "IbptaxFile.h"

IbptaxFile::IbptaxFile(const QString& path, QObject* parent) : QObject(parent)
{
    Q_UNUSED(path);
}

IbptaxFile::~IbptaxFile() = default;

QStringList IbptaxFile::readRecord()
{
    return {};
}

bool IbptaxFile::atEnd() const
{
    return m_file.atEnd();
}

void IbptaxFile::close()
{
    m_file.close();
}

void IbptaxFile::validate() {}
