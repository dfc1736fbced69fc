#pragma once

namespace zuvtest {

// Rows of ways to make a product lookup fail, for a table whose columns are the statements
// that break the catalogue (QStringList), those that mend it (QStringList) and the log line
// the failure writes (QString): once while the statement is prepared, once while it runs.
void addFailingLookupRows();

} // namespace zuvtest
