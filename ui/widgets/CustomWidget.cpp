#include "CustomWidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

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

void CustomWidget::centreOnDimmedPage(QWidget* panel)
{
    // Keyed on the concrete class, so the dimming does not reach the panel.
    setStyleSheet(QLatin1String(metaObject()->className()) +
                  QLatin1String("{background-color: rgba(0,0,0,150);}"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout;
    column->addStretch();
    column->addWidget(panel);
    column->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addLayout(column);
    layout->addStretch();
}
