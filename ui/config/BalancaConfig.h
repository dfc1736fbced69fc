/*
 * Declares a settings tab that keeps pointers to its input rows: the constructor creates them,
 * load() fills them from the store and save() reads them back.
 */
#pragma once

#include "widgets/CustomWidget.h"

#include <array>

class CheckBoxRow;
class TextEditRow;
class ViewController;

// Scale barcodes and their display lines, group balanca of config.ini.
class BalancaConfig : public CustomWidget
{
    Q_OBJECT
public:
    explicit BalancaConfig(ViewController* viewController, QWidget* parent = nullptr);
    ~BalancaConfig() override;

    static const QString helpText;

public slots:
    void save();

private:
    void load();

    ViewController* viewController;
    TextEditRow* bandeira;
    TextEditRow* mascara;
    CheckBoxRow* exibirBalanca;
    std::array<TextEditRow*, 4> linhas;
};
