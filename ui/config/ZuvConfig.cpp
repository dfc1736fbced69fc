/*
 * Shows the terminal settings in a scrollable form and moves them between its rows and the
 * configuration store. The constructor works in a fixed order: it creates the rows and the save
 * button, lets buildLayout() arrange them, connects the button and calls load(). Short fields
 * stand in pairs on one line, while the network name, protocol, password and the eight text lines
 * take a line of their own. save() writes the rows under the keys that load() reads and requests a
 * dialog with the combined result.
 */
#include "ZuvConfig.h"

#include "Config.h"
#include "ViewController.h"
#include "rows/CheckBoxRow.h"
#include "rows/ComboBoxRow.h"
#include "rows/ConfigForm.h"
#include "rows/IpEditRow.h"
#include "rows/PasswordRow.h"
#include "rows/SecurityProtocol.h"
#include "rows/SpinBoxRow.h"
#include "rows/TextEditRow.h"
#include "widgets/Button.h"
#include "widgets/VerticalScrollArea.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Two rows side by side, each as tall as its own contents need: unaligned, the line
// would take the height of the lower row and cut the other.
QHBoxLayout* line(QWidget* first, QWidget* second = nullptr)
{
    auto* box = new QHBoxLayout;
    box->addWidget(first, 0, Qt::AlignVCenter);
    // A row without a partner gets a stretch behind it, which takes up the spare width and keeps
    // the row at the left.
    if (second)
        box->addWidget(second, 0, Qt::AlignVCenter);
    else
        box->addStretch();
    return box;
}
} // namespace

ZuvConfig::ZuvConfig(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), viewController(viewController)
{
    setStyleSheet("ZuvConfig{background-color:\"#BECBF8\";}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    ipServidor = new IpEditRow("IP Servidor");
    gateway = new IpEditRow("IP Gateway");
    netmask = new IpEditRow("Máscara de\nrede");
    contraste = new SpinBoxRow("Contraste");
    tempoExibicao = new SpinBoxRow("Tempo de exibição (segundos)");
    quieto = new CheckBoxRow("Modo quieto");
    interfaceRede = new ComboBoxRow("Interface", {"Ethernet", "Wi-Fi"});
    ssid = new TextEditRow("SSID");
    seguranca = new ComboBoxRow("Protocolo de segurança", SecurityProtocol::names);
    senha = new PasswordRow("Senha");
    // The eight lines carry the captions "Linha 1" to "Linha 8" for indexes 0 to 7.
    for (int i = 0; i < 8; ++i)
        linhas[i] = new TextEditRow(QString("Linha %1").arg(i + 1));
    salvar = ConfigForm::newSaveButton();

    // Needs the rows and the button above to exist, since it measures the rows and places them by
    // pointer.
    buildLayout();
    connect(salvar, &Button::clicked, this, &ZuvConfig::save);
    load();
}

ZuvConfig::~ZuvConfig() = default;

void ZuvConfig::buildLayout()
{
    BaseEditRow::lineUp({ssid, seguranca, senha, linhas[0], linhas[1], linhas[2], linhas[3],
                         linhas[4], linhas[5], linhas[6], linhas[7]});
    // The rows of the short lines alike in height, the two-line caption's included.
    const QList<BaseEditRow*> shortLines = {ipServidor, gateway, netmask, contraste,
                                            quieto,     tempoExibicao, interfaceRede};
    // The tallest size hint becomes the minimum of all seven rows: hints of 30, 48 and 30, for
    // example, give each row at least 48.
    int height = 0;
    for (BaseEditRow* row : shortLines)
        height = qMax(height, row->sizeHint().height());
    for (BaseEditRow* row : shortLines)
        row->setMinimumHeight(height);
    auto* form = new QVBoxLayout;
    form->addLayout(line(ipServidor), 0);
    form->addLayout(line(gateway, netmask), 0);
    form->addLayout(line(contraste, quieto), 0);
    form->addLayout(line(tempoExibicao, interfaceRede), 0);
    form->addWidget(ssid);
    form->addWidget(seguranca);
    form->addWidget(senha);
    for (TextEditRow* linha : linhas)
        form->addWidget(linha);
    form->addWidget(salvar);

    auto* content = new QWidget;
    // The name lets the style sheet pick out this widget alone; a plain QWidget rule would also
    // make the rows inside it transparent.
    content->setObjectName("scrollContentWidget");
    content->setStyleSheet("QWidget#scrollContentWidget{ background-color: rgba(0,0,0,0); }");
    // Two thirds of the width, but never less than the short lines need side by side.
    auto* formColumn = new QWidget;
    formColumn->setLayout(form);
    form->setContentsMargins(0, 0, 0, 0);
    // Measured after the form is installed and its margins are removed, because the size hint
    // comes from that layout. An earlier call would give a width without the rows.
    formColumn->setMinimumWidth(formColumn->sizeHint().width());
    auto* columns = new QHBoxLayout(content);
    // The stretch factors 2 and 1 share the width: of 900 pixels the form gets about 600 and the
    // empty space at the right about 300.
    columns->addWidget(formColumn, 2);
    columns->addStretch(1);

    auto* area = new VerticalScrollArea;
    area->setObjectName("containerWidget");
    area->setStyleSheet("QObject#containerWidget{background-color: transparent;}");
    area->setWidget(content);

    auto* layout = new QVBoxLayout;
    layout->addWidget(area);
    setLayout(layout);
}

void ZuvConfig::load()
{
    Config* config = Config::instance();
    ipServidor->setText(config->zuv("ip_servidor"));
    gateway->setText(config->zuv("gateway"));
    netmask->setText(config->zuv("netmask"));
    contraste->setText(config->zuv("contraste"));
    quieto->setText(config->zuv("quieto"));
    tempoExibicao->setText(config->zuv("tempo_exibicao"));
    interfaceRede->setText(config->zuv("interface"));
    ssid->setText(config->zuv("ssid"));
    // config.ini keeps the protocol's name; an unknown name leaves the combo as it is.
    const int protocolo = SecurityProtocol::names.indexOf(config->zuv("seguranca"));
    // indexOf() gives -1 for a name that is not in the list. A name found at position 2 is passed
    // to the combo as the text "2", so this row is set by position and not by name.
    if (protocolo >= 0)
        seguranca->setText(QString::number(protocolo));
    senha->setText(config->zuv("senha"));
    // linhas[0] reads pub_linha1 and linhas[7] reads pub_linha8; save() builds its keys in the
    // same way.
    for (int i = 0; i < 8; ++i)
        linhas[i]->setText(config->zuv(QString("pub_linha%1").arg(i + 1)));
}

void ZuvConfig::save()
{
    Config* config = Config::instance();
    // Collects the results with &=, which evaluates its right side each time, so a failed write
    // does not hold back the fields after it.
    bool saved = true;
    saved &= config->setZuv("ip_servidor", ipServidor->text());
    saved &= config->setZuv("gateway", gateway->text());
    saved &= config->setZuv("netmask", netmask->text());
    saved &= config->setZuv("contraste", contraste->text());
    saved &= config->setZuv("quieto", quieto->text());
    saved &= config->setZuv("tempo_exibicao", tempoExibicao->text());
    saved &= config->setZuv("interface", interfaceRede->text());
    saved &= config->setZuv("ssid", ssid->text());
    // Stores the shown name and not the position, since load() looks the name up in the list.
    // Reordering the names therefore leaves stored settings valid.
    saved &= config->setZuv("seguranca", seguranca->currentText());
    saved &= config->setZuv("senha", senha->text());
    for (int i = 0; i < 8; ++i)
        saved &= config->setZuv(QString("pub_linha%1").arg(i + 1), linhas[i]->text());
    emit viewController->openDialog(ConfigForm::saveMessage(saved), false);
}
