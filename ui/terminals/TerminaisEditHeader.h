#pragma once

#include "widgets/CustomWidget.h"

#include <QLabel>
#include <QList>
#include <QString>

class QGridLayout;
class QResizeEvent;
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
    // While the chosen terminal's configuration is on its way, the header says so.
    void setReading(bool reading);

signals:
    void enviarClicked(QString ip, QString porta);
    void removerTerminalClicked(QString ip);
    void enviarTodosClicked();
    void loadFromConfigClicked();

public slots:
    void enviar();
    void removerTerminal();
    void enviarTodos();

protected:
    // Two facts a line where the width allows, one a line otherwise.
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void arrangeFacts(bool twoColumns);
    int twoColumnWidth() const;

    QLabel ip;
    QLabel porta;
    QLabel versaoFirmware;
    QLabel ultimaConexao;
    QLabel ultimaDesconexao;
    QLabel ultimaConsulta;
    QLabel ultimoCodigo;
    QLabel reading;
    ViewController* viewController;
    QGridLayout* grid = nullptr;
    QList<QLabel*> captions;
    QList<QLabel*> values;
    bool twoColumns = false;
};
