#include "CustomWidget.h"

#include <QPainter>
#include <QStyleOption>

CustomWidget::CustomWidget(QWidget* parent) : QWidget(parent) {}

CustomWidget::~CustomWidget() = default;

void CustomWidget::paintEvent(QPaintEvent*)
{
    // QWidget subclasses only get their style-sheet background when they draw it.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
