#pragma once

#include "Terminal.h"
#include "widgets/CustomWidget.h"

#include <QList>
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
    // The terminal last chosen; a read answers only while its selection is still current.
    std::unique_ptr<Terminal> shown;
    quint64 selection = 0;
    // Configuration reads wait up to about 10 s for the terminal: never on the GUI thread.
    // Last member, so that it waits for a read still running before the rest goes.
    QThreadPool reads;
};
