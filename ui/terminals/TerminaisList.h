#pragma once

#include "Terminal.h"
#include "widgets/CustomWidget.h"

#include <QModelIndex>

class QAbstractItemModel;
class QListView;
class ViewController;

// List of the known terminals; a click or Return hands the selected one out.
class TerminaisList : public CustomWidget
{
    Q_OBJECT
public:
    TerminaisList(ViewController* viewController, QAbstractItemModel* model,
                  QWidget* parent = nullptr);
    ~TerminaisList() override;

signals:
    // The record lives only during the emission; receivers copy what they need.
    void loadTerminal(Terminal* terminal);

public slots:
    void doubleClicked(QModelIndex index);

private slots:
    void loadSelectedTerminal();

private:
    ViewController* viewController;
    QListView* view;
};
