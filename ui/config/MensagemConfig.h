/*
 * Declares a settings tab with four template rows and one check box; load() and save() carry their
 * contents from and to the store, row by row.
 */
#pragma once

#include "widgets/CustomWidget.h"

#include <array>

class CheckBoxRow;
class TextEditRow;
class ViewController;

// Display-line templates, group custom_display of config.ini.
class MensagemConfig : public CustomWidget
{
    Q_OBJECT
public:
    explicit MensagemConfig(ViewController* viewController, QWidget* parent = nullptr);
    ~MensagemConfig() override;

    static const QString helpText;

public slots:
    void save();

private:
    void load();

    ViewController* viewController;
    std::array<TextEditRow*, 4> linhas;
    CheckBoxRow* exibirSemValor;
};
