#pragma once

#include <QString>
#include <QStringList>

class Produto;
class QLocale;
class QObject;
class QSqlQuery;

// What the topic files of Database share: the class keeps one interface, so its private
// helpers live here rather than in Database.h. Each is defined in the file of its topic.
namespace DatabaseShared {

// Database.cpp
extern const QString noResults;
void logInfo(const QString& text);
void logError(const QString& text);
QObject* ownerOnThisThread(QObject* wanted);

// DatabaseProducts.cpp: the product statements, their texts and rows.
extern const QString duplicateCodeError;
QLocale brazil();
QStringList productColumns();
// descriptionChars > 0: the description column cut to its first that many characters.
QString productSelect(int descriptionChars = 0);
QString productInsert();
QString productUpdate(const QString& keyColumn);
QString codeExists();
Produto* productFromRow(const QSqlQuery& query, QObject* owner);

} // namespace DatabaseShared
