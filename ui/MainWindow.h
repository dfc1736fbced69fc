/*
 * Declares a window that holds a ViewController and a Dialog and takes dialog requests, terminal
 * events and tray clicks as slots.
 */
#pragma once

#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

class Dialog;
class Terminal;
class ViewController;

// The top-level window with its tray icon; with a tray, closing it only hides it.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    MainWindow(ViewController* viewController, QWidget* parent = nullptr);
    ~MainWindow() override;

protected:
    // Qt sends this once the window is already hidden, and also, as a spontaneous event, when the
    // window system minimises it.
    void hideEvent(QHideEvent* event) override;

private slots:
    void showDialog(QString text, bool hasCancel);
    void showAddProduct();
    void showProgressDialog(QString title);
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void onNewTerminal(Terminal* term);
    void onTerminalDesconectado(Terminal* term);
    void onListaTerminaisAlterada();
    void quitApp();

private:
    void createTrayIcon();

    ViewController* viewController;
    Dialog* dialog;
};
