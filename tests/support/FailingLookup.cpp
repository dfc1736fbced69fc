/*
 * Supplies test rows that break a product lookup by renaming the product table, and in one case by
 * putting a view in its place.
 */
#include "FailingLookup.h"

#include <QStringList>
#include <QTest>

namespace zuvtest {

// The smallest 64-bit integer, -9223372036854775808, has no positive counterpart, so abs()
// overflows. Mending drops the view first to free the name.
void addFailingLookupRows()
{
    QTest::addRow("product table missing")
        << QStringList{"ALTER TABLE produto RENAME TO produto_fora"}
        << QStringList{"ALTER TABLE produto_fora RENAME TO produto"}
        << QString("7 Preparo da query falhou:");
    // Prepared like the table; a value that overflows fails once the statement runs.
    QTest::addRow("column fails while the lookup runs")
        << QStringList{"ALTER TABLE produto RENAME TO produto_fora",
                       "CREATE VIEW produto AS SELECT id, codigo, descricao, "
                       "abs(-9223372036854775807 - 1 + 0 * preco_varejo) AS preco_varejo, "
                       "preco_atacado, pesoqtd, ncm, origem FROM produto_fora"}
        << QStringList{"DROP VIEW produto", "ALTER TABLE produto_fora RENAME TO produto"}
        << QString("Execucao 7 da query falhou:");
}

} // namespace zuvtest
