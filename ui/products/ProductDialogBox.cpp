/*
 * Edits one product: the rows are filled from outside or typed in, Ok saves them through the
 * database controller and Deletar removes the product by its id. The id decides what a save means,
 * with 0 standing for a new product, so it is set and reset together with the rows. A refused or
 * failed operation opens an error dialog and leaves the form as it is, while a successful one
 * emits finished. Edits to the required rows switch the buttons on and off.
 */
#include "ProductDialogBox.h"

#include "Log.h"
#include "ViewController.h"
#include "rows/CurrencyEditRow.h"
#include "rows/IntEditRow.h"
#include "rows/RadioButtonRow.h"
#include "rows/TextAreaRow.h"
#include "rows/TextEditRow.h"
#include "widgets/Button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

bool isDigit(QChar c)
{
    return c.category() == QChar::Number_DecimalDigit;
}

// The digits it takes to write the amount: every Unicode decimal digit, not only 0-9 (the
// catalogue reads them all), less the leading zeros of the whole part and the trailing
// zeros of the fraction, so that 12.345.678,00, as the form shows a price typed 12345678,
// counts 8 like the typed text. The fraction follows the last comma, or a single dot.
int decimalDigits(const QString& text)
{
    // With any comma present, dots are mere grouping. Without one, a single dot splits 12.50 into
    // 12 and 50, while the two dots of 1.234.567 leave it a whole number of 7 digits.
    int point = text.lastIndexOf(QLatin1Char(','));
    if (point < 0 && text.count(QLatin1Char('.')) == 1)
        point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    int count = 0;
    for (const QChar c : whole) {
        // Once one digit has counted, later zeros count too: 0105 gives 3, and a whole part of 0
        // gives none.
        if (isDigit(c) && (count > 0 || c.digitValue() != 0))
            ++count;
    }
    int fractionDigits = 0;
    // Holds the position of the last non-zero fraction digit, so zeros before it count and zeros
    // after it do not: 050 gives 2, 500 gives 1.
    int significant = 0;
    for (const QChar c : fraction) {
        if (!isDigit(c))
            continue;
        ++fractionDigits;
        if (c.digitValue() != 0)
            significant = fractionDigits;
    }
    return count + significant;
}

} // namespace

ProductDialogBox::ProductDialogBox(ViewController* hub, QWidget* parent)
    : CustomWidget(parent), viewController(hub), codigo(new TextEditRow(QStringLiteral("Código"))),
      descricao(new TextAreaRow(QStringLiteral("Descrição"))),
      varejo(new CurrencyEditRow(QStringLiteral("Preço varejo"))),
      atacado(new CurrencyEditRow(QStringLiteral("Preço atacado"))),
      pesoqtd(new CurrencyEditRow(QStringLiteral("Peso"))),
      ncm(new IntEditRow(QStringLiteral("NCM"))),
      origem(new RadioButtonRow(QStringLiteral("Origem"),
                                {QStringLiteral("Nacional"), QStringLiteral("Importado")})),
      ok(new Button(QStringLiteral("Ok"), QStringLiteral("#F2F5A9"))),
      limpar(new Button(QStringLiteral("Limpar"), QStringLiteral("#F2F5A9"))),
      cancelar(new Button(QStringLiteral("Cancelar"), QStringLiteral("#F2F5A9"))),
      deletar(new Button(QStringLiteral("Deletar"), QStringLiteral("#FA5858")))
{
    setStyleSheet(
        QStringLiteral("ProductDialogBox{background-color: #BECBF8;border-radius: 10px;}"));
    setMinimumWidth(260);
    setMaximumWidth(400);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(this);
    // The element type is spelled out because the rows are pointers to different classes, from
    // which a bare braced list could not deduce one type.
    for (BaseEditRow* row : std::initializer_list<BaseEditRow*>{codigo, descricao, varejo, atacado,
                                                                pesoqtd, ncm, origem})
        layout->addWidget(row);
    // The description row is left out, so its caption neither widens the shared caption column nor
    // is widened by it.
    BaseEditRow::lineUp({codigo, varejo, atacado, pesoqtd, ncm, origem});
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (Button* button : {ok, limpar, cancelar, deletar}) {
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        button->setMinimumSize(80, 30);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    // Both toggles run once here to set the buttons' first state, because the connections below
    // react only to later edits.
    toggleOk();
    toggleDelete();
    connect(ok, &QPushButton::clicked, this, &ProductDialogBox::addProduct);
    connect(limpar, &QPushButton::clicked, this, &ProductDialogBox::clear);
    connect(cancelar, &QPushButton::clicked, this, &ProductDialogBox::cancelClicked);
    connect(deletar, &QPushButton::clicked, this, &ProductDialogBox::deleteProduct);
    // These are the three rows toggleOk reads; a further required field needs its row added here
    // as well, or Ok would not follow its edits.
    for (BaseEditRow* row : std::initializer_list<BaseEditRow*>{codigo, descricao, varejo})
        connect(row, &BaseEditRow::textChanged, this, &ProductDialogBox::toggleOk);
    connect(codigo, &BaseEditRow::textChanged, this, &ProductDialogBox::toggleDelete);
    if (viewController)
        connect(viewController, &ViewController::clearProduct, this, &ProductDialogBox::clear);
}

ProductDialogBox::~ProductDialogBox() = default;

void ProductDialogBox::fillProductForm(int productId, QString codigoText, QString descricaoText,
                                       QString varejoText, QString atacadoText, QString pesoqtdText,
                                       QString ncmText, QString origemText)
{
    id = productId;
    codigo->setText(codigoText);
    descricao->setText(descricaoText);
    varejo->setText(varejoText);
    // Taken from the argument, not read back from the row; addProduct compares it with the row's
    // text to recognise a price nobody has touched.
    shownVarejo = varejoText;
    atacado->setText(atacadoText);
    pesoqtd->setText(pesoqtdText);
    ncm->setText(ncmText);
    origem->setText(origemText);
}

// Saves the form in two stages, the length check on the retail price and then the database call.
// Either one can end the method early, before clear, so the operator's input stays in place to be
// corrected.
void ProductDialogBox::addProduct()
{
    const int digits = decimalDigits(varejo->text());
    Log::instance()->info(QString::number(digits));
    // A stored product's price, shown and left as it was, is saved however long it is
    // (an import may store more digits): refusing it would make the product uneditable.
    const bool storedPrice = id != 0 && varejo->text() == shownVarejo;
    // For a new product, 1.234.567,89 counts 7 + 2 = 9 and is refused, while 1.234.567,80 counts 8
    // and passes.
    if (digits > 8 && !storedPrice) {
        emit viewController->openDialog(
            QStringLiteral("Erro: Preco Varejo deve ter no maximo 8 digitos."), false);
        return;
    }
    DbController& db = viewController->dbController;
    // The origin is saved as the number of the checked button, not as its caption.
    const bool saved =
        db.insertProduct(id, codigo->text(), descricao->text(), varejo->text(), atacado->text(),
                         pesoqtd->text(), ncm->text(), QString::number(origem->checkedId()));
    if (!saved) {
        emit viewController->openDialog(QStringLiteral("Erro: ") + db.lastError(), false);
        return;
    }
    // Clearing comes before the signal, so whoever handles finished already finds an empty form
    // with id 0.
    clear();
    emit finished();
}

// Besides emptying the rows, this turns the form back into one for a new product. If id survived,
// the next Ok would be saved under the previous product's id. It serves the Limpar button, the
// hub's clearProduct signal and a successful save.
void ProductDialogBox::clear()
{
    id = 0;
    shownVarejo.clear();
    codigo->clear();
    descricao->clear();
    varejo->clear();
    atacado->clear();
    pesoqtd->clear();
    ncm->clear();
    origem->clear();
}

// Goes by the stored id, so an edited code in the form does not change which product is removed.
// On failure finished is not emitted.
void ProductDialogBox::deleteProduct()
{
    if (!viewController->dbController.deleteProduct(id)) {
        emit viewController->openDialog(QStringLiteral("Falha na deleção do produto"), false);
        return;
    }
    emit finished();
}

// Tests only that the three required rows hold some text; the length of the price is checked
// later, in addProduct.
void ProductDialogBox::toggleOk()
{
    ok->setEnabled(!codigo->text().isEmpty() && !descricao->text().isEmpty() &&
                   !varejo->text().isEmpty());
}

void ProductDialogBox::toggleDelete()
{
    deletar->setEnabled(!codigo->text().isEmpty());
}
