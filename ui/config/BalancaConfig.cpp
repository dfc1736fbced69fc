/*
 * Builds a form with two text fields, a check box and four display lines, and moves their contents
 * between the widgets and the configuration store. The constructor creates the rows, hands them
 * with the help text to a ConfigForm, connects its save button and then loads the stored values.
 * load() and save() name the same keys, so a key changed in one has to change in the other. The
 * outcome of a save goes out as a dialog request through the ViewController.
 */
#include "BalancaConfig.h"

#include "Config.h"
#include "ViewController.h"
#include "rows/CheckBoxRow.h"
#include "rows/ConfigForm.h"
#include "rows/TextEditRow.h"
#include "widgets/Button.h"

const QString BalancaConfig::helpText = QString::fromUtf8(
    "<b>Código de barras de balança:</b><br></br><br></br>O texto contido no campo "
    "<b>bandeira</b> é usado para determinar se o código de barras lido é originado de uma "
    "balança.<br></br>O campo <b>máscara</b> descreve o formato do código de barras de balança. "
    "O formato pode conter os seguintes símbolos:<br></br><br></br><b>B</b> - Bandeira. Se o "
    "código de barras iniciar com a bandeira, significa que foi gerado por uma "
    "balança.<br></br><b>C</b> - Código do produto.<br></br><b>P</b> - Preço total da "
    "mercadoria.<br></br><b>K</b> - Peso total da mercadoria.<br></br><b>D</b> - Dígito "
    "verificador, gerado pela balança.<br></br><br></br><br></br><br></br><br></br><b>OBS:</b> "
    "Ao selecionar 'Exibir mensagens de balança', as mensagens dessa aba irão substituir as "
    "mensagens da aba de 'Customização de mensagens' quando um código de barras de balança for "
    "lido pelo ZUV. Mensagens com informações do produto seguem a mesma formatação das aba de "
    "Customização de mensagens. Por exemplo: <b>[preco_balanca]</b> - Valor do peso "
    "referencia.<br></br>");

BalancaConfig::BalancaConfig(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), viewController(viewController)
{
    setStyleSheet("BalancaConfig{background-color:\"#BECBF8\";}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    bandeira = new TextEditRow("Bandeira");
    mascara = new TextEditRow("Máscara");
    exibirBalanca = new CheckBoxRow("Exibir mensagens da balança");
    // Captions count from 1 while the array counts from 0: linhas[0] shows "Linha 1" and linhas[3]
    // shows "Linha 4".
    for (int i = 0; i < 4; ++i)
        linhas[i] = new TextEditRow(QString("Linha %1").arg(i + 1));

    QList<QWidget*> rows{bandeira, mascara, exibirBalanca};
    for (TextEditRow* linha : linhas)
        rows << linha;
    auto* form = new ConfigForm(rows, helpText);
    setLayout(form);

    connect(form->saveButton(), &Button::clicked, this, &BalancaConfig::save);
    // Comes after the rows are created, because load() writes into them through their pointers.
    load();
}

BalancaConfig::~BalancaConfig() = default;

void BalancaConfig::load()
{
    Config* config = Config::instance();
    bandeira->setText(config->balanca("bandeira"));
    mascara->setText(config->balanca("formato_balanca"));
    exibirBalanca->setText(config->balanca("custom_exibir_balanca"));
    // The key takes the same shift as the caption, so linhas[0] reads custom_balanca1 and
    // linhas[3] reads custom_balanca4.
    for (int i = 0; i < 4; ++i)
        linhas[i]->setText(config->balanca(QString("custom_balanca%1").arg(i + 1)));
}

void BalancaConfig::save()
{
    Config* config = Config::instance();
    bool saved = true;
    // The &= operator does not short-circuit: after a failed key the later ones are still
    // attempted, and one false is enough to make the final result false.
    saved &= config->setBalanca("bandeira", bandeira->text());
    saved &= config->setBalanca("formato_balanca", mascara->text());
    saved &= config->setBalanca("custom_exibir_balanca", ConfigForm::trueFalse(exibirBalanca));
    for (int i = 0; i < 4; ++i)
        saved &= config->setBalanca(QString("custom_balanca%1").arg(i + 1), linhas[i]->text());
    emit viewController->openDialog(ConfigForm::saveMessage(saved), false);
}
