#pragma once

#include "widgets/CustomWidget.h"

#include <QLabel>
#include <QList>
#include <QString>

class Button;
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

    // The narrowest arrangement: one fact a line, the buttons two a line.
    QSize minimumSizeHint() const override;
    // The height of the arrangement that a width gives.
    int heightAt(int width) const;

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
    // Facts and buttons take as many lines as the width asks for, whatever they show.
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void keepUsualWidths();
    void arrange(bool factsInTwoColumns, bool buttonsOnOneLine);
    void arrangeForWidth(int width);
    int factsWidth(bool inTwoColumns) const;
    int buttonsWidth(bool onOneLine) const;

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
    QGridLayout* buttonGrid = nullptr;
    QList<QLabel*> captions;
    QList<QLabel*> values;
    QList<Button*> buttons;
    bool twoColumns = false;
    bool oneLine = false;
    bool arranged = false;
};
