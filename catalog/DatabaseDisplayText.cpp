// Database: the display lines a terminal shows for a product.
#include "Database.h"

#include "Config.h"
#include "DatabaseShared.h"
#include "Produto.h"

#include <QLocale>
#include <QPair>

using DatabaseShared::brazil;

namespace {

const QString notFoundLine = QStringLiteral("Produto nao encontrado");
const QString emptyMarker = QStringLiteral("[[]]");

// The link sends a line of up to 40 characters whole and cuts a longer one to its first 20:
// a name of 41 characters keeps that outcome, and no more is ever needed.
const int kLongestShownName = 41;

// The description simplified (blanks at the ends gone, inner runs of white space one
// blank), as much of it as a display line can show; reads no further than that.
QString shownName(const QString& descricao)
{
    QString name;
    bool blank = false;
    for (const QChar c : descricao) {
        if (name.size() >= kLongestShownName)
            break;
        if (c.isSpace()) {
            blank = !name.isEmpty();
            continue;
        }
        if (blank)
            name += QLatin1Char(' ');
        blank = false;
        if (name.size() < kLongestShownName)
            name += c;
    }
    return name;
}

} // namespace

QString Database::replacePlaceholder(const QString& line, const QString& placeholder,
                                     const QString& value)
{
    QString result = line;
    return result.replace(placeholder, value.isEmpty() ? emptyMarker : value);
}

QStringList Database::getDisplayText(Produto* prod)
{
    if (!prod)
        return {notFoundLine};
    const QLocale locale = brazil();
    QString rateText;
    QString taxAtacado;
    QString taxVarejo;
    const QStringList rates = getIbptax(prod->ncm);
    if (!rates.isEmpty()) {
        const QString rate = prod->origem == QLatin1String("0") ? rates.value(0) : rates.value(1);
        rateText = locale.toString(rate.toDouble(), 'f', 2);
        const double f = locale.toDouble(rateText) / 100.0;
        taxAtacado = locale.toString(locale.toDouble(prod->atacado) * f, 'f', 2);
        taxVarejo = locale.toString(f * locale.toDouble(prod->varejo), 'f', 2);
    }
    Config* config = Config::instance();
    const bool keepEmpty =
        config->custom_display(QStringLiteral("custom_exibir_sem_valor")) != QLatin1String("false");
    const bool scale =
        prod->isBalanca &&
        config->balanca(QStringLiteral("custom_exibir_balanca")) != QLatin1String("false");
    QStringList templates;
    QStringList emptyTemplates;
    for (int i = 1; i <= 4; ++i) {
        const QString line = scale
                                 ? config->balanca(QStringLiteral("custom_balanca%1").arg(i))
                                 : config->custom_display(QStringLiteral("custom_linha%1").arg(i));
        if (keepEmpty && line.isEmpty())
            emptyTemplates << line;
        else
            templates << line;
    }
    templates << emptyTemplates;
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("[nome]"), shownName(prod->descricao)},
        {QStringLiteral("[preco_atacado]"), prod->atacado},
        {QStringLiteral("[preco_varejo]"), prod->varejo},
        {QStringLiteral("[preco_balanca]"), prod->precoBalanca},
        {QStringLiteral("[ibptax_atacado]"), taxAtacado},
        {QStringLiteral("[ibptax_varejo]"), taxVarejo},
        {QStringLiteral("[ibptax]"), rateText},
    };
    QStringList lines;
    for (QString line : templates) {
        for (const auto& value : values)
            line = replacePlaceholder(line, value.first, value.second);
        if (line.contains(emptyMarker) && keepEmpty)
            line.clear();
        else
            line.remove(emptyMarker);
        lines << line;
    }
    return lines;
}
