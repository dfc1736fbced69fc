#pragma once

#include "Terminal.h"
#include "widgets/CustomWidget.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <array>
#include <memory>

class BaseEditRow;
class CheckBoxRow;
class ComboBoxRow;
class IpEditRow;
class PasswordRow;
class SpinBoxRow;
class TerminaisEditHeader;
class TextEditRow;
class QResizeEvent;
class QVBoxLayout;
class VerticalScrollArea;
class ViewController;

// Form of one terminal configuration: read from a terminal or from the stored
// defaults, edited, and sent to one terminal or to all.
class TerminaisEdit : public CustomWidget
{
    Q_OBJECT
public:
    explicit TerminaisEdit(ViewController* viewController, QWidget* parent = nullptr);
    ~TerminaisEdit() override;

    // Width the editor needs beside the list: its header in its narrowest arrangement
    // above the form.
    int sideBySideWidth() const;
protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    void removerTerminal(QString ip);

public slots:
    void loadTerminal(Terminal* terminal);
    void sendToTerminal(QString ip, QString port);
    void sendToAllTerminal();
    QStringList getConfigs();
    void loadFromConfig();

private slots:
    // "Remover": the terminal goes, and the header and the form forget it.
    void removeShown(QString ip);

private:
    void createRows();
    void buildLayout();
    QList<BaseEditRow*> formRows() const;
    void setHeaderScrolls(bool scrolls);
    bool sixRowsBelowHeader() const;
    void setRows(const QStringList& values, bool olderGeneration);
    void showRead(const QStringList& configs, const QString& version);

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
    std::array<TextEditRow*, 8> linhas;
    TerminaisEditHeader* header;
    QVBoxLayout* editorLayout = nullptr;
    QVBoxLayout* rowsLayout = nullptr;
    VerticalScrollArea* area = nullptr;
    // The terminal last chosen; a read answers only while its terminal is still the one shown.
    std::unique_ptr<Terminal> shown;
    // Terminals ("ip:port") whose read is on its way: one read per terminal at a time.
    QSet<QString> pendingReads;
    // The rows' texts when the operator chose the terminal: a read's answer fills only the
    // rows that still hold them, so an edit made meanwhile wins.
    QHash<BaseEditRow*, QString> untouched;
    // Configuration reads wait up to about 10 s for the terminal: never on the GUI thread.
    // Last member, so that it waits for a read still running before the rest goes.
    QThreadPool reads;
};
