#include "Database.h"

// Import and export jobs (temporary stand-ins until the jobs are written).

void Database::exportProducts(QString path, int formato)
{
    Q_UNUSED(path);
    Q_UNUSED(formato);
}

void Database::importProducts(QString path)
{
    Q_UNUSED(path);
}

void Database::importIbptax(QString path)
{
    Q_UNUSED(path);
}

void Database::importProductsJob(QString path)
{
    Q_UNUSED(path);
}

void Database::importIbptaxJob(QString path)
{
    Q_UNUSED(path);
}
