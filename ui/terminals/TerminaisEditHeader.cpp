#include "TerminaisEditHeader.h"

#include "Terminal.h"
#include "ViewController.h"
#include "widgets/Button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const char* noTerminalMessage = "Selecione um terminal";

QString dateText(const QDateTime& when)
{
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
    buildLayout();
}

TerminaisEditHeader::~TerminaisEditHeader() = default;

void TerminaisEditHeader::buildLayout()
{
    grid = new QGridLayout;
    const struct
    {
        const char* caption;
        QLabel* value;
    } facts[] = {
        {"<b>IP:</b>", &ip},
        {"<b>Porta:</b>", &porta},
        {"<b>Versão firmware:</b>", &versaoFirmware},
        {"<b>Última Conexão:</b>", &ultimaConexao},
        {"<b>Última Desconexão:</b>", &ultimaDesconexao},
        {"<b>Última Consulta:</b>", &ultimaConsulta},
        {"<b>Último código consultado:</b>", &ultimoCodigo},
    };
    for (const auto& fact : facts) {
        // Codes and versions come from the terminals: show them as they are.
        fact.value->setTextFormat(Qt::PlainText);
        auto* caption = new QLabel(fact.caption);
        caption->setTextFormat(Qt::RichText);
        captions << caption;
        values << fact.value;
    }

    Button* carregar = headerButton("Carregar da configuração", 160);
    Button* enviarButton = headerButton("Enviar", 50);
    Button* todos = headerButton("Enviar para todos", 70);
    Button* remover = headerButton("Remover", 50);
    reading.setText(QString::fromUtf8("Lendo configuração…"));
    reading.hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&reading);
    buttons->addStretch();
    for (Button* button : {carregar, enviarButton, todos, remover})
        buttons->addWidget(button);

    connect(enviarButton, SIGNAL(clicked()), this, SLOT(enviar()));
    connect(carregar, SIGNAL(clicked()), this, SIGNAL(loadFromConfigClicked()));
    connect(todos, SIGNAL(clicked()), this, SLOT(enviarTodos()));
    connect(remover, SIGNAL(clicked()), this, SLOT(removerTerminal()));

    auto* layout = new QVBoxLayout;
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addStretch();
    setLayout(layout);
    arrangeFacts(false);
}

// Two facts a line: address, port and firmware on the left, the dates and the last
// code on the right. One a line in a header too narrow for that, dates and codes whole.
void TerminaisEditHeader::arrangeFacts(bool inTwoColumns)
{
    twoColumns = inTwoColumns;
    for (int i = 0; i < captions.size(); ++i) {
        grid->removeWidget(captions.at(i));
        grid->removeWidget(values.at(i));
    }
    const int leftFacts = 3;
    for (int i = 0; i < captions.size(); ++i) {
        const bool right = twoColumns && i >= leftFacts;
        const int row = right ? i - leftFacts : i;
        const int column = right ? 2 : 0;
        grid->addWidget(captions.at(i), row, column);
        grid->addWidget(values.at(i), row, column + 1);
    }
    // Never less than the fact lines and the buttons need: a fixed minimum alone
    // would let the form below squeeze them together.
    layout()->invalidate();
    setMinimumHeight(qMax(60, layout()->sizeHint().height()));
}

int TerminaisEditHeader::twoColumnWidth() const
{
    const auto widest = [](const QList<QLabel*>& labels, int from, int to) {
        int width = 0;
        for (int i = from; i < to; ++i)
            width = qMax(width, labels.at(i)->sizeHint().width());
        return width;
    };
    const int leftFacts = 3;
    const int count = captions.size();
    const QMargins margins = layout()->contentsMargins();
    return margins.left() + widest(captions, 0, leftFacts) + widest(values, 0, leftFacts) +
           widest(captions, leftFacts, count) + widest(values, leftFacts, count) +
           3 * grid->horizontalSpacing() + margins.right();
}

void TerminaisEditHeader::resizeEvent(QResizeEvent* event)
{
    CustomWidget::resizeEvent(event);
    const bool fits = width() >= twoColumnWidth();
    if (fits != twoColumns)
        arrangeFacts(fits);
}

void TerminaisEditHeader::setTerminal(Terminal* terminal)
{
    ip.setText(terminal->ip);
    porta.setText(terminal->port);
    versaoFirmware.setText(terminal->versao_firmware);
    ultimaConsulta.setText(dateText(terminal->ultima_consulta));
    ultimoCodigo.setText(terminal->ultimo_codigo_consultado);
    ultimaDesconexao.setText(dateText(terminal->ultima_desconexao));
    ultimaConexao.setText(dateText(terminal->ultima_conexao));
    arrangeFacts(width() >= twoColumnWidth());
}

void TerminaisEditHeader::setReading(bool isReading)
{
    reading.setVisible(isReading);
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
    if (!ip.text().isEmpty())
        emit removerTerminalClicked(ip.text());
    else
        emit viewController->openDialog(noTerminalMessage, false);
}

void TerminaisEditHeader::enviarTodos()
{
    emit enviarTodosClicked();
}
