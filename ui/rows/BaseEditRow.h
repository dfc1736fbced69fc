#pragma once

#include "widgets/CustomWidget.h"

#include <QList>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;

// A labelled input row. Every form loads, saves and resets its rows through
// these three operations, whatever editor a row holds.
class BaseEditRow : public CustomWidget
{
    Q_OBJECT

public:
    explicit BaseEditRow(QWidget* parent = nullptr);
    ~BaseEditRow() override;

    // Lines the rows of one form up: every caption as wide as the widest, every editor
    // starting right after it, in one column.
    static void lineUp(const QList<BaseEditRow*>& rows);

signals:
    void textChanged();

public slots:
    virtual QString text() const = 0;
    virtual void setText(QString text) = 0;
    virtual void clear() = 0;

protected:
    // The row look: its own class-keyed style, fixed height, expanding width.
    void applyRowLook(int minimumHeight = 40, bool ownSizePolicy = true);
    // The row's box: caption on the left, then room; the editor goes at its end.
    QHBoxLayout* layOutCaption(QLabel* caption);
    // Caption on the left, the line edit on the right; its edits are the row's edits.
    void layOutLineEdit(QLabel* caption, QLineEdit* field);

private:
    void editorsAfterCaption(int captionWidth);

    QLabel* captionLabel = nullptr;
    QHBoxLayout* captionLine = nullptr;
};
