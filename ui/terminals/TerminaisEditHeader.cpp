/*
 * Shows the facts of the chosen terminal and the buttons that act on it, and reflows both to the
 * width it gets. arrangeForWidth() decides from factsWidth() and buttonsWidth() whether the facts
 * take one column or two and the buttons one line or two, and arrange() moves the widgets.
 * setTerminal() copies the texts into the labels; the button slots later read address and port
 * from there and emit signals, or ask for a selection when they are empty.
 */
#include "TerminaisEditHeader.h"

#include "Terminal.h"
#include "ViewController.h"
#include "widgets/Button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const char* noTerminalMessage = "Selecione um terminal";
// Address, port and firmware on the left; the dates and the last code on the right.
const int leftFacts = 3;

// setTerminal() and widestDate() share this format, so the room kept matches the dates shown. An
// invalid date gives an empty label.
QString dateText(const QDateTime& when)
{
    return when.isValid() ? when.toString(Qt::TextDate) : QString();
}

// The widest date of a year in this locale: day and month names differ in length.
int widestDate(const QFontMetrics& metrics)
{
    int widest = 0;
    const QDate first(2026, 1, 1);
    for (int day = 0; day < 365; day += 1)
        widest = qMax(widest, metrics.horizontalAdvance(dateText(
                                  QDateTime(first.addDays(day), QTime(23, 59, 58)))));
    return widest;
}

Button* headerButton(const QString& caption, int minimumWidth)
{
    auto* button = new Button(caption, "#F2F5A9");
    // Never narrower than the caption, whatever the layout has to spare.
    button->setMinimumSize(qMax(minimumWidth, button->sizeHint().width()), 25);
    return button;
}

// Measures the labels from "from" up to but not including "to". The size hint alone is too small
// for an empty value, whose minimum width holds its room.
int widest(const QList<QLabel*>& labels, int from, int to)
{
    int width = 0;
    for (int i = from; i < to; ++i)
        width = qMax(width, qMax(labels.at(i)->sizeHint().width(), labels.at(i)->minimumWidth()));
    return width;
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
    // The order counts: the first leftFacts entries form the left column, and usual in
    // keepUsualWidths() lists its widths in the same order.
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
    keepUsualWidths();

    Button* carregar = headerButton("Carregar da configuração", 160);
    Button* enviarButton = headerButton("Enviar", 50);
    Button* todos = headerButton("Enviar para todos", 70);
    Button* remover = headerButton("Remover", 50);
    reading.setText(QString::fromUtf8("Lendo configuração…"));
    reading.hide();
    buttons = {carregar, enviarButton, todos, remover};
    buttonGrid = new QGridLayout;
    buttonGrid->setColumnStretch(0, 1);

    connect(enviarButton, SIGNAL(clicked()), this, SLOT(enviar()));
    connect(carregar, SIGNAL(clicked()), this, SIGNAL(loadFromConfigClicked()));
    connect(todos, SIGNAL(clicked()), this, SLOT(enviarTodos()));
    connect(remover, SIGNAL(clicked()), this, SLOT(removerTerminal()));

    auto* layout = new QVBoxLayout;
    layout->addLayout(grid);
    // Shown on a line of its own while a read waits, so it takes no room from the buttons.
    layout->addWidget(&reading);
    layout->addLayout(buttonGrid);
    layout->addStretch();
    setLayout(layout);
    // Needs the layout installed by setLayout() above, because arrange() calls layout().
    arrange(false, false);
}

// Each value keeps the room its longest usual text needs, so the facts take the same
// lines whichever terminal is shown, and none of them gets cut.
void TerminaisEditHeader::keepUsualWidths()
{
    const QFontMetrics metrics = ip.fontMetrics();
    const int date = widestDate(metrics);
    // One width per entry of values, in its order; a new fact needs one here too, or the loop
    // reads past the end.
    const int usual[] = {metrics.horizontalAdvance(QStringLiteral("255.255.255.255")),
                         metrics.horizontalAdvance(QStringLiteral("65535")),
                         metrics.horizontalAdvance(QStringLiteral("00.00.0000-b")),
                         date,
                         date,
                         date,
                         metrics.horizontalAdvance(QStringLiteral("0000000000000"))};
    for (int i = 0; i < values.size(); ++i)
        values.at(i)->setMinimumWidth(usual[i]);
}

void TerminaisEditHeader::arrange(bool factsInTwoColumns, bool buttonsOnOneLine)
{
    // arranged keeps the first call from being taken for a repeat; later calls that change nothing
    // end here.
    if (arranged && factsInTwoColumns == twoColumns && buttonsOnOneLine == oneLine)
        return;
    arranged = true;
    twoColumns = factsInTwoColumns;
    oneLine = buttonsOnOneLine;
    for (int i = 0; i < captions.size(); ++i) {
        grid->removeWidget(captions.at(i));
        grid->removeWidget(values.at(i));
    }
    // In two columns fact 4 goes to row 1, its caption in column 2 and its value in column 3; in
    // one column it goes to row 4, columns 0 and 1.
    for (int i = 0; i < captions.size(); ++i) {
        const bool right = twoColumns && i >= leftFacts;
        const int row = right ? i - leftFacts : i;
        const int column = right ? 2 : 0;
        grid->addWidget(captions.at(i), row, column);
        grid->addWidget(values.at(i), row, column + 1);
    }
    // Spare width goes after the values, so each value stays next to its caption.
    grid->setColumnStretch(1, 1);
    // Reset to 0 in one column, as the grid keeps the stretch from an earlier arrangement.
    grid->setColumnStretch(3, twoColumns ? 1 : 0);
    // After a stretch: on one line, or two a line.
    for (int i = 0; i < buttons.size(); ++i) {
        buttonGrid->removeWidget(buttons.at(i));
        // Button 3 lands in row 0, column 4 on one line, or else in row 1, column 2; column 0
        // stays empty and stretches, pushing the buttons right.
        const int row = oneLine ? 0 : i / 2;
        const int column = oneLine ? i + 1 : i % 2 + 1;
        buttonGrid->addWidget(buttons.at(i), row, column);
    }
    // Never less than the lines need: a fixed minimum alone would let the form below
    // squeeze them together.
    layout()->invalidate();
    // Reads the size hint only after the invalidation, which drops the sizes cached for the old
    // arrangement.
    setMinimumHeight(qMax(60, layout()->sizeHint().height()));
}

// Two columns of facts mean four grid columns and three gaps. With captions 110 and 170, values
// 100 and 190, gaps of 6 and side margins of 9, that is 570 + 18 + 18 = 606, against 170 + 6 + 190
// + 18 = 384 in one column.
int TerminaisEditHeader::factsWidth(bool inTwoColumns) const
{
    const QMargins margins = layout()->contentsMargins();
    const int count = captions.size();
    const int spacing = grid->horizontalSpacing();
    if (!inTwoColumns)
        return margins.left() + widest(captions, 0, count) + spacing + widest(values, 0, count) +
               margins.right();
    return margins.left() + widest(captions, 0, leftFacts) + widest(values, 0, leftFacts) +
           widest(captions, leftFacts, count) + widest(values, leftFacts, count) +
           3 * spacing + margins.right();
}

int TerminaisEditHeader::buttonsWidth(bool onOneLine) const
{
    const QMargins margins = layout()->contentsMargins();
    const int spacing = buttonGrid->horizontalSpacing();
    int width = 0;
    if (onOneLine) {
        for (const Button* button : buttons)
            width += button->minimumWidth() + spacing;
    } else {
        // Buttons first and first + 2 share a column when they stand two a line, so the wider one
        // sets its width.
        const auto pair = [this](int first) {
            return qMax(buttons.at(first)->minimumWidth(), buttons.at(first + 2)->minimumWidth());
        };
        width = pair(0) + pair(1) + 2 * spacing;
    }
    return margins.left() + width + margins.right();
}

QSize TerminaisEditHeader::minimumSizeHint() const
{
    return QSize(qMax(factsWidth(false), buttonsWidth(false)), minimumHeight());
}

// Works out the height for a width without moving anything. It repeats the choices of
// arrangeForWidth(), so both must change together. Seven facts take 4 lines in two columns: with
// lines of 16 and spacing 6 that is 4 * 16 + 3 * 6 = 82, against 148 in one.
int TerminaisEditHeader::heightAt(int width) const
{
    int line = 0;
    for (const QList<QLabel*>& labels : {captions, values})
        for (const QLabel* label : labels)
            line = qMax(line, label->sizeHint().height());
    int buttonHeight = 0;
    for (const Button* button : buttons)
        buttonHeight = qMax(buttonHeight, button->sizeHint().height());
    const int factLines = width >= factsWidth(true) ? captions.size() - leftFacts : captions.size();
    const int buttonLines = width >= buttonsWidth(true) ? 1 : 2;
    const QMargins margins = layout()->contentsMargins();
    return margins.top() + factLines * line + (factLines - 1) * grid->verticalSpacing() +
           layout()->spacing() + buttonLines * buttonHeight +
           (buttonLines - 1) * buttonGrid->verticalSpacing() + margins.bottom();
}

void TerminaisEditHeader::arrangeForWidth(int width)
{
    arrange(width >= factsWidth(true), width >= buttonsWidth(true));
}

void TerminaisEditHeader::resizeEvent(QResizeEvent* event)
{
    CustomWidget::resizeEvent(event);
    arrangeForWidth(width());
}

// Keeps no pointer to the terminal, so the caller may destroy it afterwards.
void TerminaisEditHeader::setTerminal(Terminal* terminal)
{
    ip.setText(terminal->ip);
    porta.setText(terminal->port);
    versaoFirmware.setText(terminal->versao_firmware);
    ultimaConsulta.setText(dateText(terminal->ultima_consulta));
    ultimoCodigo.setText(terminal->ultimo_codigo_consultado);
    ultimaDesconexao.setText(dateText(terminal->ultima_desconexao));
    ultimaConexao.setText(dateText(terminal->ultima_conexao));
    // Only a value longer than usual changes the lines.
    arrangeForWidth(width());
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

// Removal needs only the address, while enviar() needs the port as well.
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
