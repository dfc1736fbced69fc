/*
 * Fills a form with one terminal's configuration, lets the operator edit it and sends it back.
 * loadTerminal() copies the chosen terminal, remembers the text of each row and starts a read on a
 * worker thread; the answer returns to the GUI thread, where showRead() and setRows() put it into
 * the rows not edited since. getConfigs() turns the rows into the list that is sent. shown tells
 * whether an answer is still wanted, and untouched which rows it may fill. Values travel by
 * position only, in an order that differs between reading and sending.
 */
#include "TerminaisEdit.h"

#include "Config.h"
#include "Log.h"
#include "Terminal.h"
#include "ViewController.h"
#include "rows/CheckBoxRow.h"
#include "rows/ComboBoxRow.h"
#include "rows/IpEditRow.h"
#include "rows/PasswordRow.h"
#include "rows/SecurityProtocol.h"
#include "rows/SpinBoxRow.h"
#include "rows/TextEditRow.h"
#include "terminals/TerminaisEditHeader.h"
#include "widgets/VerticalScrollArea.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {
// Position of the password in a configuration list; the older form has none.
const int senhaIndex = 18;

// A name missing from the list gives -1 from indexOf(), raised to 0, the first protocol; "WPA"
// gives "3".
QString protocolIndex(const QString& name)
{
    return QString::number(qMax(0, SecurityProtocol::names.indexOf(name)));
}

// What a read brings back from the terminal.
struct ConfigRead
{
    QStringList configs;
    QString version;
};

QString readKey(const QString& ip, const QString& port)
{
    return ip + QLatin1Char(':') + port;
}

// Works on its own copy, so the caller's list keeps the real password. A list too short to reach
// the index passes unchanged.
QStringList maskedConfig(QStringList configs, int passwordIndex)
{
    if (passwordIndex < configs.size())
        configs[passwordIndex] = QString(configs.at(passwordIndex).size(), '*');
    return configs;
}
} // namespace

TerminaisEdit::TerminaisEdit(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), viewController(viewController)
{
    setStyleSheet("TerminaisEdit{background-color: #BECBF8;border-radius: 10px;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    createRows();
    header = new TerminaisEditHeader(viewController);
    buildLayout();

    // These connections are matched by name at run time: a renamed signal or slot still compiles
    // and then does nothing but log a warning.
    connect(header, SIGNAL(enviarClicked(QString, QString)), this,
            SLOT(sendToTerminal(QString, QString)));
    connect(header, SIGNAL(enviarTodosClicked()), this, SLOT(sendToAllTerminal()));
    connect(header, SIGNAL(loadFromConfigClicked()), this, SLOT(loadFromConfig()));
    connect(header, SIGNAL(removerTerminalClicked(QString)), this, SLOT(removeShown(QString)));
}

TerminaisEdit::~TerminaisEdit() = default;

void TerminaisEdit::createRows()
{
    ipTerminal = new IpEditRow("IP Terminal");
    ipServidor = new IpEditRow("IP Servidor");
    gateway = new IpEditRow("Gateway");
    netmask = new IpEditRow("Máscara da rede");
    interfaceRede = new ComboBoxRow("Interface de rede", {"Ethernet", "Wi-Fi"});
    contraste = new SpinBoxRow("Contraste");
    tempoExibicao = new SpinBoxRow("Tempo de exibição");
    quieto = new CheckBoxRow("Modo quieto");
    ssid = new TextEditRow("SSID");
    ssid->setMaxLength(32);
    seguranca = new ComboBoxRow("Protocolo de segurança", SecurityProtocol::names);
    senha = new PasswordRow("Senha");
    senha->setMaxLength(63);
    for (int i = 0; i < 8; ++i) {
        linhas[i] = new TextEditRow(QString("Linha %1").arg(i + 1));
        linhas[i]->setMaxLength(20);
    }
}

void TerminaisEdit::buildLayout()
{
    auto* content = new QWidget;
    content->setObjectName("scrollContentWidget");
    content->setStyleSheet("QWidget#scrollContentWidget{ background-color: rgba(0,0,0,0); }");
    rowsLayout = new QVBoxLayout(content);
    for (BaseEditRow* row : formRows())
        rowsLayout->addWidget(row);
    BaseEditRow::lineUp(formRows());
    rowsLayout->addStretch();

    area = new VerticalScrollArea;
    area->setWidget(content);
    editorLayout = new QVBoxLayout;
    editorLayout->addWidget(header);
    editorLayout->addWidget(area);
    setLayout(editorLayout);
}

// The rows in screen order, which is not the order of the values a terminal sends or receives. A
// row left out here is neither laid out nor cleared, and no answer fills it, because untouched is
// built from this list.
QList<BaseEditRow*> TerminaisEdit::formRows() const
{
    QList<BaseEditRow*> rows = {ipTerminal,    ipServidor, gateway,       netmask,
                                interfaceRede, contraste,  tempoExibicao, quieto,
                                ssid,          seguranca,  senha};
    for (TextEditRow* linha : linhas)
        rows << linha;
    return rows;
}

// Rows 400 wide with side margins of 9, a frame of 1 and a scroll bar of 16 need 400 + 18 + 2 + 16
// = 436; a header of 380 then changes nothing. The bar is counted even while hidden, so its
// appearance does not cut the rows.
int TerminaisEdit::sideBySideWidth() const
{
    int rows = 0;
    for (const BaseEditRow* row : formRows())
        rows = qMax(rows, row->minimumSizeHint().width());
    const QMargins content = rowsLayout->contentsMargins();
    const int form = content.left() + rows + content.right() + 2 * area->frameWidth() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    const QMargins margins = editorLayout->contentsMargins();
    return margins.left() + qMax(header->minimumSizeHint().width(), form) + margins.right();
}

void TerminaisEdit::resizeEvent(QResizeEvent* event)
{
    CustomWidget::resizeEvent(event);
    // The header stays in sight unless it would leave the form fewer than six rows;
    // then it scrolls with them.
    setHeaderScrolls(!sixRowsBelowHeader());
}

// Asks the header for the height it would have at this width, so the answer is the same wherever
// the header currently sits. With a top margin of 9, rows 40 high and spacing 6, the form needs 9
// + 240 + 30 = 279.
bool TerminaisEdit::sixRowsBelowHeader() const
{
    const QMargins margins = editorLayout->contentsMargins();
    const int headerHeight = header->heightAt(width() - margins.left() - margins.right());
    const int form = height() - margins.top() - margins.bottom() - editorLayout->spacing() -
                     headerHeight - 2 * area->frameWidth();
    const int rows = 6;
    const int rowHeight = formRows().first()->sizeHint().height();
    const int needed = rowsLayout->contentsMargins().top() + rows * rowHeight +
                       (rows - 1) * rowsLayout->spacing();
    return form >= needed;
}

void TerminaisEdit::setHeaderScrolls(bool scrolls)
{
    QBoxLayout* from = scrolls ? static_cast<QBoxLayout*>(editorLayout) : rowsLayout;
    QBoxLayout* to = scrolls ? static_cast<QBoxLayout*>(rowsLayout) : editorLayout;
    if (to->indexOf(header) >= 0)
        return;
    from->removeWidget(header);
    to->insertWidget(0, header);
}

void TerminaisEdit::loadTerminal(Terminal* terminal)
{
    qDebug() << "LOAD TERMINAL: " << terminal->ip << terminal->port;
    // The given record lives only during this call.
    shown = terminal->copy();
    header->setTerminal(shown.get());
    header->setReading(!terminal->desconectado);
    // Drops the snapshot of the previous terminal; a disconnected one is not read, and the form
    // keeps its texts.
    untouched.clear();
    if (terminal->desconectado)
        return;
    // Taken before the pending check: a terminal chosen again while its first read still runs gets
    // a fresh snapshot for that answer.
    for (BaseEditRow* row : formRows())
        untouched.insert(row, row->text());
    const QString key = readKey(terminal->ip, terminal->port);
    // A second query would poll the same slot as the first; its answer serves both clicks.
    if (pendingReads.contains(key))
        return;
    pendingReads.insert(key);
    // The worker gets only copies and the controller pointer, and so touches neither shown nor the
    // widgets.
    ZuvController* controller = &viewController->zuvController;
    const QString ip = terminal->ip;
    const uint port = terminal->port.toUInt();
    auto* watcher = new QFutureWatcher<ConfigRead>(this);
    connect(watcher, &QFutureWatcher<ConfigRead>::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        // Must come before the early return, or a discarded answer would block later reads of this
        // terminal.
        pendingReads.remove(key);
        // Another terminal chosen meanwhile, or this one removed: the answer is not wanted.
        if (!shown || readKey(shown->ip, shown->port) != key)
            return;
        header->setReading(false);
        const ConfigRead read = watcher->result();
        showRead(read.configs, read.version);
        untouched.clear();
    });
    // Set after the connection, so a read that ends quickly cannot finish unnoticed.
    watcher->setFuture(QtConcurrent::run(&reads, [controller, ip, port] {
        return ConfigRead{controller->getConfig(ip, port), controller->getVersion(ip, port)};
    }));
}

// A version such as "a|b" updates both facts even when the configuration is empty, which counts as
// a failed read and leaves the rows alone. shown must be set; the caller has checked it.
void TerminaisEdit::showRead(const QStringList& configs, const QString& version)
{
    const QStringList parts = version.split("|");
    qDebug() << "Version: " << parts;
    if (parts.size() >= 2) {
        shown->versao = parts.at(0);
        shown->versao_firmware = parts.at(1);
    }
    header->setTerminal(shown.get());
    if (configs.isEmpty()) {
        Log::instance()->error("Erro ao obter configuracao");
        emit viewController->openDialog("Erro ao obter configuração.", false);
        return;
    }
    const bool olderGeneration = version.contains("4700");
    setRows(configs, olderGeneration);
    qDebug() << "CONF: " << maskedConfig(configs, senhaIndex);
}

// Each list names the rows in the order that generation sends its values: value 0 is the server
// address in the older one and the terminal address in the newer.
void TerminaisEdit::setRows(const QStringList& values, bool olderGeneration)
{
    const QList<BaseEditRow*> older = {ipServidor, ipTerminal, netmask,   linhas[0],
                                       linhas[1],  linhas[2],  linhas[3], tempoExibicao};
    const QList<BaseEditRow*> newer = {
        ipTerminal, ipServidor,    gateway,   netmask,   linhas[0], linhas[1],     linhas[2],
        linhas[3],  linhas[4],     linhas[5], linhas[6], linhas[7], tempoExibicao, contraste,
        quieto,     interfaceRede, ssid,      seguranca, senha};
    const QList<BaseEditRow*>& rows = olderGeneration ? older : newer;
    // A short answer sets the rows it has and leaves the others as they are; so does a
    // row the operator changed while the answer was on its way.
    const int count = qMin(rows.size(), values.size());
    for (int i = 0; i < count; ++i) {
        BaseEditRow* row = rows.at(i);
        // A row missing from untouched is off limits; one present is filled only if its text is
        // still the remembered one.
        const auto before = untouched.constFind(row);
        if (before != untouched.cend() && before.value() == row->text())
            row->setText(values.at(i));
    }
}

// The target is the address the header shows, not the IP Terminal row: that row may hold a new
// address for the terminal at the old one.
void TerminaisEdit::sendToTerminal(QString ip, QString port)
{
    bool ok = false;
    uint number = port.toUInt(&ok);
    viewController->zuvController.sendConfig(ip, ok ? number : 0, getConfigs());
}

void TerminaisEdit::sendToAllTerminal()
{
    viewController->zuvController.sendConfig(getConfigs());
}

// The sending order: the first eight are the older generation's list as setRows() reads it, and
// the rest follow. Moving an entry would put values under the wrong setting.
QStringList TerminaisEdit::getConfigs()
{
    const QList<BaseEditRow*> order = {
        ipServidor,    ipTerminal,    netmask,   linhas[0], linhas[1], linhas[2], linhas[3],
        tempoExibicao, gateway,       linhas[4], linhas[5], linhas[6], linhas[7], contraste,
        quieto,        interfaceRede, ssid,      seguranca, senha};
    QStringList configs;
    for (BaseEditRow* row : order)
        configs << row->text();
    return configs;
}

// Dropping shown makes a late answer go unused. The local Terminal need not outlive the call,
// since the header copies its texts. Cleared rows are not all blank: the spin boxes show 99.
void TerminaisEdit::removeShown(QString ip)
{
    emit removerTerminal(ip);
    shown.reset();
    untouched.clear();
    Terminal none;
    header->setTerminal(&none);
    header->setReading(false);
    for (BaseEditRow* row : formRows())
        row->clear();
}

void TerminaisEdit::loadFromConfig()
{
    qDebug() << "loadfromconfig";
    // The stored settings are what the operator asked for: a read on its way leaves the
    // rows they fill, all but the terminal's own address.
    for (BaseEditRow* row : formRows())
        if (row != ipTerminal)
            untouched.remove(row);
    Config* config = Config::instance();
    ipServidor->setText(config->zuv("ip_servidor"));
    gateway->setText(config->zuv("gateway"));
    netmask->setText(config->zuv("netmask"));
    tempoExibicao->setText(config->zuv("tempo_exibicao"));
    contraste->setText(config->zuv("contraste"));
    quieto->setText(config->zuv("quieto"));
    interfaceRede->setText(config->zuv("interface"));
    ssid->setText(config->zuv("ssid"));
    seguranca->setText(protocolIndex(config->zuv("seguranca")));
    senha->setText(config->zuv("senha"));
    for (int i = 0; i < 8; ++i)
        linhas[i]->setText(config->zuv(QString("pub_linha%1").arg(i + 1)));
}
