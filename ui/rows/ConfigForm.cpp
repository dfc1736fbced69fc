/*
 * Stacks the given rows above a save button and follows them with a help panel, or with empty
 * space when there is no help text. It also supplies the message shown after a save and the "true"
 * or "false" form of a tick box.
 */
#include "ConfigForm.h"

#include "rows/BaseEditRow.h"
#include "widgets/Button.h"
#include "widgets/HelpPanel.h"

#include <QVBoxLayout>

ConfigForm::ConfigForm(const QList<QWidget*>& rows, const QString& help) : salvar(newSaveButton())
{
    auto* column = new QVBoxLayout;
    QList<BaseEditRow*> editRows;
    for (QWidget* row : rows) {
        column->addWidget(row);
        // Widgets of other types still get their place in the column but take no part in lining up
        // the captions.
        if (auto* editRow = qobject_cast<BaseEditRow*>(row))
            editRows << editRow;
    }
    BaseEditRow::lineUp(editRows);
    column->addWidget(salvar);
    column->addStretch();
    addLayout(column, 0);
    if (help.isEmpty())
        addStretch();
    else
        addWidget(new HelpPanel(help), 0);
}

ConfigForm::~ConfigForm() = default;

Button* ConfigForm::newSaveButton()
{
    auto* button = new Button("Salvar", "#F2F5A9");
    button->setMinimumSize(100, 40);
    return button;
}

QString ConfigForm::saveMessage(bool saved)
{
    return saved ? "Configuração salva" : "Erro: a configuração não foi salva (veja o log)";
}

// Relies on the row giving "1" when ticked, as CheckBoxRow does; any other text becomes "false".
QString ConfigForm::trueFalse(const BaseEditRow* checkBox)
{
    return checkBox->text() == "1" ? "true" : "false";
}
