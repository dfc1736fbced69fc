/*
 * Declares the form behind the product dialog. Its state beyond the visible rows is id and
 * shownVarejo, which describe the product last loaded: fillProductForm sets both, clear resets
 * both, and addProduct uses them to tell a stored price left unchanged from a newly typed one.
 */
#pragma once

#include "widgets/CustomWidget.h"

#include <QString>

class Button;
class CurrencyEditRow;
class IntEditRow;
class RadioButtonRow;
class TextAreaRow;
class TextEditRow;
class ViewController;

// The product form: adds, updates and deletes one catalogue product.
class ProductDialogBox : public CustomWidget
{
    Q_OBJECT

public:
    ProductDialogBox(ViewController* viewController, QWidget* parent = nullptr);
    ~ProductDialogBox() override;

    void fillProductForm(int id, QString codigo, QString descricao, QString varejo, QString atacado,
                         QString pesoqtd, QString ncm, QString origem);

    int id = 0; // 0: a new product
    ViewController* viewController;

signals:
    void cancelClicked();
    void finished();

private slots:
    void addProduct();
    void clear();
    void deleteProduct();
    void toggleOk();
    void toggleDelete();

private:
    // Matters only while id is not 0; for a new product addProduct applies the digit limit
    // whatever this holds.
    QString shownVarejo; // the retail text the form was filled with
    TextEditRow* codigo;
    TextAreaRow* descricao;
    CurrencyEditRow* varejo;
    CurrencyEditRow* atacado;
    CurrencyEditRow* pesoqtd;
    IntEditRow* ncm;
    RadioButtonRow* origem;
    Button* ok;
    Button* limpar;
    Button* cancelar;
    Button* deletar;
};
