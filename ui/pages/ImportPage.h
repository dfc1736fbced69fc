#pragma once

#include "widgets/CustomWidget.h"

#include <QString>

class ViewController;

// Product exports and the product and IBPTax imports behind file dialogs.
class ImportPage : public CustomWidget
{
    Q_OBJECT
public:
    explicit ImportPage(ViewController* viewController, QWidget* parent = nullptr);
    ~ImportPage() override;

public slots:
    void exportCSV();
    void exportLegacy();
    void importProducts();
    void importIbptax();

protected:
    // File choosers, kept apart so tests can answer them without a modal dialog.
    // An empty result means the operator cancelled.
    virtual QString chooseSaveFile(const QString& caption, const QString& proposedName);
    virtual QString chooseOpenFile(const QString& caption);

private:
    void exportTo(const QString& proposedName, int formato);
    static QString toUrlText(const QString& path);

    ViewController* viewController;
};
