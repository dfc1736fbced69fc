#pragma once

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class Produto;
class Terminal;

// The catalogue's one gateway to zuv5000.db: products, IBPTax rates and terminals.
// Holds no connection of its own: every thread works through its own connection
// (getConnection), so one object serves the GUI thread and pool threads at once.
class Database : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError)

public:
    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    // The calling thread's connection, opened on first use and removed when the thread ends.
    static QSqlDatabase getConnection();
    // Clean-up of the per-thread storage: drops the named connection from the registry.
    static void removeConnection(const QString& name);

    // Takes the write lock for a batch: up to four attempts, 500 ms apart. On failure the
    // driver's text of the last attempt goes to errorText.
    static bool beginImmediate(QSqlDatabase db, QString* errorText = nullptr);
    // Reports a failure (log and importError) and returns false.
    bool commitTransaction(QSqlDatabase db);

    // Price texts: "15,50" -> "1550"; anything that does not fit gives "0".
    static QString priceToCents(const QString& valor);
    static QString removeQuotes(const QString& valor);
    // A price text typed in, or shown by, the product form with two decimals and no
    // separator, for priceToCents: "1.899,00" -> "189900", "15" -> "1500".
    QString formPriceText(const QString& typed);
    // Cents as shown to people: 123456 -> "1.234,56".
    static QString formatMoney(qint64 cents);
    // Every product, as new records owned by the caller (parent: this object's parent).
    QList<Produto*> getProducts();

    // getProduct, telling a failed lookup (a database error, already logged) from a code
    // that is not in the catalogue: both give null, only the first sets failed.
    Produto* findProduct(const QString& codigo, bool* failed);
    bool productExists(const QString& codigo);
    static QString extractMaskField(const QString& mask, const QString& codigo,
                                    const QString& letter);
    static QString replacePlaceholder(const QString& line, const QString& placeholder,
                                      const QString& value);

    // The configured table or column name of the database group (key such as
    // "nome_tabela_produto"), read anew and quoted as an SQL identifier.
    static QString sqlName(const QString& key);
    // Logs each configured table or column name the file does not have, with its key.
    static void checkConfiguredNames();
    // Text from outside (files, terminals, the catalogue) as a log line carries it: cut to a
    // few KiB, with a mark that it was cut.
    static QString outsideText(const QString& text);

    QFuture<void> importFuture;

signals:
    void ok();
    void error();
    void produtosChanged();
    void timeOk(bool);
    void importStarted();
    void importFinished();
    void updateProgress(int percent);
    void importError(QString error);

public slots:
    bool initDb();
    bool initDb(QString dbtype, QString hostname, QString username, QString password,
                QString dbname);
    int insertProduct(int id, QString codigo, QString descricao, QString varejo, QString atacado,
                      QString pesoqtd, int ncm, int origem);
    bool updateProduct(int id, QString codigo, QString descricao, QString varejo, QString atacado,
                       QString pesoqtd, int ncm, int origem);
    bool deleteProduct(int id);
    bool deleteProducts(QList<int> idList);
    QList<Terminal*> getTerminais();
    bool updateTerminal(const Terminal* terminal);
    bool insertTerminal(const Terminal* terminal);
    bool deleteTerminal(const Terminal* terminal);
    bool deleteTerminalByIp(QString ip);
    QStringList getDisplayText(Produto* prod);
    void setPrecoBalanca(Produto* prod, QString codigo, int pesoqtd);
    bool hasProduct(QString codigo);
    QString corrigirCasasDecimais(QString valor, int casas);
    Produto* getProduct(QString codigo);
    Produto* getProductById(int id);
    QStringList getIbptax(QString ncm);
    QString lastError();
    void exportProducts(QString path, int formato);
    void importProducts(QString path);
    void importIbptax(QString path);

private:
    // Shared by every thread that uses this object, hence the lock.
    void setLastError(const QString& text);
    // The two numbered failure lines of a product or IBPTax statement.
    void reportPrepareFailure(int number, const QString& errorText);
    void reportExecFailure(int number, const QString& errorText);
    void reportTerminalFailure(const QString& operation, const QString& errorText);
    // Scale price from the product's stored cents, so prices of 1.000,00 and more work.
    // False, logged, when weight times price does not fit: no price is set then.
    bool applyScalePrice(Produto* prod, const QString& codigo, int pesoqtd, qint64 varejoCents,
                         qint64 atacadoCents);

    void importProductsJob(QString path);
    void importIbptaxJob(QString path);
    bool replaceRates(QSqlDatabase db, const std::function<void(const QString&)>& fail);

    mutable QMutex m_lastErrorLock;
    QString m_lastError;
};
