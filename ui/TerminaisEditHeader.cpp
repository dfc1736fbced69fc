/*
 * Shows the facts of one terminal over four command buttons and turns the clicks into signals. The
 * labels double as the state: setTerminal() writes them, and enviar() and removerTerminal() read
 * the address and port back from them. While the texts they need are empty, these two open a
 * message through the hub instead of emitting.
 */
#include "TerminaisEditHeader.h"

#include "Button.h"
#include "Terminal.h"
#include "ViewController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const char* noTerminalMessage = "Selecione um terminal";

QString dateText(const QDateTime& when)
{
    // An invalid date, as in a record that has none yet, gives an empty label.
    return when.isValid() ? when.toString(Qt::TextDate) : QString();
}

Button* headerButton(const QString& caption, int minimumWidth)
{
    auto* button = new Button(caption, "#F2F5A9");
    button->setMinimumSize(minimumWidth, 25);
    return button;
}
} // namespace

TerminaisEditHeader::TerminaisEditHeader(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), viewController(viewController)
{
    setStyleSheet("TerminaisEditHeader{background-color: #8E9EFD;border-radius: 10px;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Must run before the height is computed: layout() is null until it installs one.
    buildLayout();
    // At least 60 pixels, but never less than the fact lines and the buttons
    // need: a fixed minimum alone would let the form below squeeze them together.
    setMinimumHeight(qMax(60, layout()->sizeHint().height()));
}

TerminaisEditHeader::~TerminaisEditHeader() = default;

void TerminaisEditHeader::buildLayout()
{
    auto* grid = new QGridLayout;
    // Each entry joins a caption to a label member. The value goes one column right of its
    // caption: the firmware caption sits at (2, 0) and its text at (2, 1).
    const struct
    {
        int row, column;
        const char* caption;
        QLabel* value;
    } cells[] = {
        // One fact a line: two facts side by side would not fit beside the terminal
        // list, with dates and codes whole.
        {0, 0, "<b>IP:</b>", &ip},
        {1, 0, "<b>Porta:</b>", &porta},
        {2, 0, "<b>Versão firmware:</b>", &versaoFirmware},
        {3, 0, "<b>Última Conexão:</b>", &ultimaConexao},
        {4, 0, "<b>Última Desconexão:</b>", &ultimaDesconexao},
        {5, 0, "<b>Última Consulta:</b>", &ultimaConsulta},
        {6, 0, "<b>Último código consultado:</b>", &ultimoCodigo},
    };
    for (const auto& cell : cells) {
        // Codes and versions come from the terminals: show them as they are.
        cell.value->setTextFormat(Qt::PlainText);
        auto* caption = new QLabel(cell.caption);
        caption->setTextFormat(Qt::RichText);
        grid->addWidget(caption, cell.row, cell.column);
        grid->addWidget(cell.value, cell.row, cell.column + 1);
    }

    Button* carregar = headerButton("Carregar da configuração", 160);
    Button* enviarButton = headerButton("Enviar", 50);
    Button* todos = headerButton("Enviar para todos", 70);
    Button* remover = headerButton("Remover", 50);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (Button* button : {carregar, enviarButton, todos, remover})
        buttons->addWidget(button);

    // String-based connects are matched by name at run time, so a misspelt signal or slot compiles
    // and merely logs a warning. Carregar goes straight to a signal, having nothing to check.
    connect(enviarButton, SIGNAL(clicked()), this, SLOT(enviar()));
    connect(carregar, SIGNAL(clicked()), this, SIGNAL(loadFromConfigClicked()));
    connect(todos, SIGNAL(clicked()), this, SLOT(enviarTodos()));
    connect(remover, SIGNAL(clicked()), this, SLOT(removerTerminal()));

    auto* layout = new QVBoxLayout;
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addStretch();
    setLayout(layout);
}

// Needs a non-null terminal and copies its values into the labels without keeping the pointer, so
// the record may go once this returns.
void TerminaisEditHeader::setTerminal(Terminal* terminal)
{
    ip.setText(terminal->ip);
    porta.setText(terminal->port);
    versaoFirmware.setText(terminal->versao_firmware);
    ultimaConsulta.setText(dateText(terminal->ultima_consulta));
    ultimoCodigo.setText(terminal->ultimo_codigo_consultado);
    ultimaDesconexao.setText(dateText(terminal->ultima_desconexao));
    ultimaConexao.setText(dateText(terminal->ultima_conexao));
}

void TerminaisEditHeader::enviar()
{
    if (!ip.text().isEmpty() && !porta.text().isEmpty())
        emit enviarClicked(ip.text(), porta.text());
    else
        emit viewController->openDialog(noTerminalMessage, false);
}

void TerminaisEditHeader::removerTerminal()
{
    // The ip alone names the terminal to remove, so an empty port does not matter here.
    if (!ip.text().isEmpty())
        emit removerTerminalClicked(ip.text());
    else
        emit viewController->openDialog(noTerminalMessage, false);
}

void TerminaisEditHeader::enviarTodos()
{
    // No terminal has to be chosen: the signal carries no address.
    emit enviarTodosClicked();
}
