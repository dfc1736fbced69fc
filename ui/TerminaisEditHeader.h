/*
 * Declares a header that shows one terminal in labels and reports its commands as signals, with
 * the shown ip and port where the command needs them.
 */
#pragma once

#include "CustomWidget.h"

#include <QLabel>
#include <QString>

class Terminal;
class ViewController;

// Facts of the chosen terminal and the editor's four commands.
class TerminaisEditHeader : public CustomWidget
{
    Q_OBJECT
public:
    explicit TerminaisEditHeader(ViewController* viewController, QWidget* parent = nullptr);
    ~TerminaisEditHeader() override;

    void setTerminal(Terminal* terminal);

signals:
    void enviarClicked(QString ip, QString porta);
    void removerTerminalClicked(QString ip);
    void enviarTodosClicked();
    void loadFromConfigClicked();

public slots:
    void enviar();
    void removerTerminal();
    void enviarTodos();

private:
    void buildLayout();

    // Members rather than heap children: the layout gives them this widget as parent, and they are
    // destroyed before QWidget deletes its remaining children.
    QLabel ip;
    QLabel porta;
    QLabel versaoFirmware;
    QLabel ultimaConexao;
    QLabel ultimaDesconexao;
    QLabel ultimaConsulta;
    QLabel ultimoCodigo;
    ViewController* viewController;
};
