/*
 * Declares a settings tab whose rows are created in the constructor and reached through the
 * pointers kept here. buildLayout() arranges them once, and load() and save() then use them to
 * exchange values with the store.
 */
#pragma once

#include "widgets/CustomWidget.h"

#include <array>

class Button;
class CheckBoxRow;
class ComboBoxRow;
class IpEditRow;
class PasswordRow;
class SpinBoxRow;
class TextEditRow;
class ViewController;

// Defaults of the terminal configuration, group zuv of config.ini.
class ZuvConfig : public CustomWidget
{
    Q_OBJECT
public:
    explicit ZuvConfig(ViewController* viewController, QWidget* parent = nullptr);
    ~ZuvConfig() override;

public slots:
    void save();

private:
    void load();
    // Called once from the constructor, when the row pointers and salvar are already set.
    void buildLayout();

    IpEditRow* ipServidor;
    IpEditRow* gateway;
    IpEditRow* netmask;
    SpinBoxRow* contraste;
    SpinBoxRow* tempoExibicao;
    CheckBoxRow* quieto;
    ComboBoxRow* interfaceRede;
    TextEditRow* ssid;
    ComboBoxRow* seguranca;
    PasswordRow* senha;
    std::array<TextEditRow*, 8> linhas;
    Button* salvar;
    ViewController* viewController;
};
