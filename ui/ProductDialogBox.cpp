/*
 * Edits one product in a form and saves or deletes it through the hub's DbController.
 * fillProductForm() stores the id beside the field texts; addProduct() and deleteProduct() act on
 * that id and emit finished on success, while a failure opens a message and leaves the form
 * filled. A change in a required row decides anew whether Ok is enabled, and clear() takes the
 * form back to id 0 and clears the rows.
 */
#include "ProductDialogBox.h"

#include "Button.h"
#include "CurrencyEditRow.h"
#include "IntEditRow.h"
#include "Log.h"
#include "RadioButtonRow.h"
#include "TextAreaRow.h"
#include "TextEditRow.h"
#include "ViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Counts every Unicode decimal digit, not only 0-9: the catalogue reads them all.
int decimalDigits(const QString& text)
{
    // Separators and signs are skipped, so "1.234,56" counts 6.
    int count = 0;
    for (const QChar c : text)
        if (c.category() == QChar::Number_DecimalDigit)
            ++count;
    return count;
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
    // The list order is the order on screen. The element type is written out because the pointers
    // differ in type and a plain braced list could not deduce one.
    for (BaseEditRow* row : std::initializer_list<BaseEditRow*>{codigo, descricao, varejo, atacado,
                                                                pesoqtd, ncm, origem})
        layout->addWidget(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (Button* button : {ok, limpar, cancelar, deletar}) {
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        button->setMinimumSize(80, 30);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    // No row has reported a change yet, so both buttons get their first state here.
    toggleOk();
    toggleDelete();
    connect(ok, &QPushButton::clicked, this, &ProductDialogBox::addProduct);
    connect(limpar, &QPushButton::clicked, this, &ProductDialogBox::clear);
    connect(cancelar, &QPushButton::clicked, this, &ProductDialogBox::cancelClicked);
    connect(deletar, &QPushButton::clicked, this, &ProductDialogBox::deleteProduct);
    // Only the rows that toggleOk() tests are connected; a new required row belongs in both
    // places.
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
    // Kept apart from the rows because no row shows it; a later Ok or Deletar passes this id on.
    id = productId;
    codigo->setText(codigoText);
    descricao->setText(descricaoText);
    varejo->setText(varejoText);
    atacado->setText(atacadoText);
    pesoqtd->setText(pesoqtdText);
    ncm->setText(ncmText);
    origem->setText(origemText);
}

void ProductDialogBox::addProduct()
{
    const int digits = decimalDigits(varejo->text());
    Log::instance()->info(QString::number(digits));
    // Checked before the database is touched. Cents count too: "999.999,99" has 8 digits and
    // passes, "1.000.000,00" has 9 and is refused.
    if (digits > 8) {
        emit viewController->openDialog(
            QStringLiteral("Erro: Preco Varejo deve ter no maximo 8 digitos."), false);
        return;
    }
    DbController& db = viewController->dbController;
    // origem goes in as the id of the checked button in text form, not as its caption; the other
    // rows pass their text.
    const bool saved =
        db.insertProduct(id, codigo->text(), descricao->text(), varejo->text(), atacado->text(),
                         pesoqtd->text(), ncm->text(), QString::number(origem->checkedId()));
    if (!saved) {
        emit viewController->openDialog(QStringLiteral("Erro: ") + db.lastError(), false);
        return;
    }
    // Runs before finished goes out, so listeners find id 0 and cleared rows.
    clear();
    emit finished();
}

void ProductDialogBox::clear()
{
    // Limpar and the hub's clearProduct both land here, so an Ok after Limpar sends id 0, not the
    // id that was loaded.
    id = 0;
    codigo->clear();
    descricao->clear();
    varejo->clear();
    atacado->clear();
    pesoqtd->clear();
    ncm->clear();
    origem->clear();
}

void ProductDialogBox::deleteProduct()
{
    if (!viewController->dbController.deleteProduct(id)) {
        emit viewController->openDialog(QStringLiteral("Falha na deleção do produto"), false);
        return;
    }
    emit finished();
}

void ProductDialogBox::toggleOk()
{
    ok->setEnabled(!codigo->text().isEmpty() && !descricao->text().isEmpty() &&
                   !varejo->text().isEmpty());
}

void ProductDialogBox::toggleDelete()
{
    deletar->setEnabled(!codigo->text().isEmpty());
}
