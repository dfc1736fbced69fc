/*
 * Edits four text templates and a check box for lines without a value, and keeps them in the
 * configuration store. The rows are created first, then collected into a ConfigForm with the help
 * text, and filled by load() once the save button is connected. save() runs on a click, writes the
 * fields one after another and sends a single combined result to the ViewController as a dialog
 * request.
 */
#include "MensagemConfig.h"

#include "Config.h"
#include "ViewController.h"
#include "rows/CheckBoxRow.h"
#include "rows/ConfigForm.h"
#include "rows/TextEditRow.h"
#include "widgets/Button.h"

const QString MensagemConfig::helpText = QString::fromUtf8(
    "<b>Customização de texto de display:</b><br></br><br></br>Customize nos campos à esquerda o "
    "texto a ser exibido no ZUV como resultado das consultas. As variáveis com os dados do "
    "produto consultado são:<br></br><br></br><b>[nome]</b> - Nome do "
    "produto.<br></br><b>[ibptax]</b> - Valor da alíquota para o "
    "produto.<br></br><b>[preco_atacado]</b> - Valor do preço de atacado do "
    "produto.<br></br><b>[preco_varejo]</b> - Valor do preço de varejo do "
    "produto.<br></br><b>[ibptax_atacado]</b> - Valor do imposto, para o preço de "
    "atacado.<br></br><b>[ibptax_varejo]</b> - Valor do imposto, para o preço de "
    "varejo.<br></br><br></br>A opção de exibir linhas vazias determina se o ZUV deve exibir "
    "linhas que contém variáveis sem valor.");

MensagemConfig::MensagemConfig(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), viewController(viewController)
{
    setStyleSheet("MensagemConfig{background-color: #BECBF8;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    for (int i = 0; i < 4; ++i)
        linhas[i] = new TextEditRow(QString("Linha %1").arg(i + 1));
    exibirSemValor = new CheckBoxRow("Exibir linhas vazias");

    QList<QWidget*> rows;
    for (TextEditRow* linha : linhas)
        rows << linha;
    // Appended last, so the check box stands below the four text lines in the list given to the
    // form.
    rows << exibirSemValor;
    auto* form = new ConfigForm(rows, helpText);
    setLayout(form);

    connect(form->saveButton(), &Button::clicked, this, &MensagemConfig::save);
    load();
}

MensagemConfig::~MensagemConfig() = default;

void MensagemConfig::load()
{
    Config* config = Config::instance();
    // Index and key differ by one: linhas[0] takes custom_linha1 and linhas[3] takes
    // custom_linha4. save() must keep the same shift, or texts would move to another line at the
    // next load.
    for (int i = 0; i < 4; ++i)
        linhas[i]->setText(config->custom_display(QString("custom_linha%1").arg(i + 1)));
    exibirSemValor->setText(config->custom_display("custom_exibir_sem_valor"));
}

void MensagemConfig::save()
{
    Config* config = Config::instance();
    // Starts true and can only turn false, so the message reports success only if none of the five
    // writes failed.
    bool saved = true;
    for (int i = 0; i < 4; ++i)
        saved &= config->setCustomDisplay(QString("custom_linha%1").arg(i + 1), linhas[i]->text());
    saved &=
        config->setCustomDisplay("custom_exibir_sem_valor", ConfigForm::trueFalse(exibirSemValor));
    emit viewController->openDialog(ConfigForm::saveMessage(saved), false);
}
