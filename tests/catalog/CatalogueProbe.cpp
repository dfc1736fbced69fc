// Opens the catalogue of the current folder as the program does and answers the codes given
// on the command line, one line each: the display lines joined by "|", "nfound" for a code
// that is not there, or "falhou: " and the error of a lookup that failed. Tests run it where
// they cannot run themselves (another mount namespace).
#include "Database.h"
#include "Produto.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Database db;
    db.initDb();
    QTextStream out(stdout);
    const QStringList codes = app.arguments().mid(1);
    for (const QString& code : codes) {
        bool failed = false;
        std::unique_ptr<Produto> produto(db.findProduct(code, &failed));
        if (failed)
            out << "falhou: " << db.lastError() << "\n";
        else if (!produto)
            out << "nfound\n";
        else
            out << db.getDisplayText(produto.get()).join(QLatin1Char('|')) << "\n";
    }
    return 0;
}
