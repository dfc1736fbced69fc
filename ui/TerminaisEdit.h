/*
 * Declares a form with a pointer for each row and a header for the commands. TerminaisPage feeds
 * loadTerminal() from the list and connects removerTerminal to the model, which takes the terminal
 * off the list.
 */
#pragma once

#include "CustomWidget.h"
#include "Terminal.h"

#include <QString>
#include <QStringList>

#include <array>

class CheckBoxRow;
class ComboBoxRow;
class IpEditRow;
class PasswordRow;
class SpinBoxRow;
class TerminaisEditHeader;
class TextEditRow;
class ViewController;

// Form of one terminal configuration: read from a terminal or from the stored
// defaults, edited, and sent to one terminal or to all.
class TerminaisEdit : public CustomWidget
{
    Q_OBJECT
public:
    explicit TerminaisEdit(ViewController* viewController, QWidget* parent = nullptr);
    ~TerminaisEdit() override;

signals:
    void removerTerminal(QString ip);

public slots:
    // TerminaisList emits a Terminal on its stack: read it during the call and keep no pointer.
    void loadTerminal(Terminal* terminal);
    void sendToTerminal(QString ip, QString port);
    void sendToAllTerminal();
    QStringList getConfigs();
    void loadFromConfig();

private:
    void createRows();
    void buildLayout();
    void setRows(const QStringList& values, bool olderGeneration);

    ViewController* viewController;
    IpEditRow* ipTerminal;
    IpEditRow* ipServidor;
    IpEditRow* gateway;
    IpEditRow* netmask;
    ComboBoxRow* interfaceRede;
    SpinBoxRow* contraste;
    SpinBoxRow* tempoExibicao;
    CheckBoxRow* quieto;
    TextEditRow* ssid;
    ComboBoxRow* seguranca;
    PasswordRow* senha;
    // No initialiser here: all eight pointers must be set before use.
    std::array<TextEditRow*, 8> linhas;
    TerminaisEditHeader* header;
};
