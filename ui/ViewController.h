#pragma once

#include "DbController.h"
#include "ZuvController.h"

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class TerminaisModel;

// The operator interface's hub: owns the two controllers and carries every
// request between widgets, so that no widget talks to another across the window.
class ViewController : public QObject
{
    Q_OBJECT

public:
    // Fixed underlying type: a page value from outside the list is still a value.
    enum Tela : int {
        Erro = 0,
        Conteudo = 1,
        Produtos = 2,
        Logs = 3,
        Configuracao = 4,
        Importacao = 5,
        Terminais = 6,
        Test = 7
    };
    Q_ENUM(Tela)

    explicit ViewController(QObject* parent = nullptr);
    // With another table of the terminal link's functions than the program's own.
    explicit ViewController(const TerminalLinkApi& linkApi, QObject* parent = nullptr);
    ~ViewController() override;

    ZuvController zuvController;
    DbController dbController;

    // Brings the terminal page up on every change of the terminal list the model reports.
    void followTerminalList(TerminaisModel* model);

signals:
    void show(ViewController::Tela tela);
    void showProgressDialog(QString title);
    void hideProgressDialog();
    void openDialog(QString text, bool hasCancel);
    void showAddProduct();
    void clearProduct();
    void fillProductForm(int id, QString codigo, QString descricao, QString varejo, QString atacado,
                         QString pesoqtd, QString ncm, QString origem);
    void showSystemTrayMessage(QString title, QString message, QSystemTrayIcon::MessageIcon icon);

public slots:
    void showMessage(QString text, bool hasCancel = false);
    void openPage(ViewController::Tela tela);
    void terminalRemovido(QString ip);
    void editProduct(int row);
    void addProduct();
    void doFilter(QString filterText, int column);

private slots:
    void deleteStarted();
    void importStarted();
    void progressDialog(QString title);
};
