#pragma once

#include <QHBoxLayout>
#include <QList>

class BaseEditRow;
class Button;

// Layout of a configuration tab: its rows in a column with the save button
// under them, and beside the column the help text or, without one, free room.
class ConfigForm : public QHBoxLayout
{
public:
    explicit ConfigForm(const QList<QWidget*>& rows, const QString& help = QString());
    ~ConfigForm() override;

    Button* saveButton() const { return salvar; }

    // The save button every configuration tab shows.
    static Button* newSaveButton();
    // What "Salvar" tells the operator; a failed save leaves the page as it was typed.
    static QString saveMessage(bool saved);
    // config.ini keeps some switches as the words true and false.
    static QString trueFalse(const BaseEditRow* checkBox);

private:
    Button* salvar;
};
