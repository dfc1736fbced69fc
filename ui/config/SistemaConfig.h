#pragma once

#include "rows/CheckBoxRow.h"
#include "rows/FilePickerRow.h"
#include "rows/SpinBoxRow.h"
#include "widgets/CustomWidget.h"

class ViewController;

// Automatic product import, group sistema of config.ini; saving switches the
// hub's catalogue controller at once.
class SistemaConfig : public CustomWidget
{
    Q_OBJECT
public:
    explicit SistemaConfig(ViewController* viewController, QWidget* parent = nullptr);
    ~SistemaConfig() override;

public slots:
    void save();

private:
    void load();

    CheckBoxRow importacaoAutomatica;
    CheckBoxRow exclusaoAutomatica;
    SpinBoxRow intervalo;
    FilePickerRow caminho;
    ViewController* viewController;
};
