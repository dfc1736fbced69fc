/*
 * Shows a translucent red panel with one label that fills its space; the ViewController argument
 * is ignored, so null changes nothing here.
 */
#include "PlaceholderPage.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(ViewController*, QWidget* parent) : CustomWidget(parent)
{
    setStyleSheet("PlaceholderPage{background-color: rgba(255,0,0,100);border-radius: 10px;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout;
    layout->addWidget(new QLabel("placeholder"));
    setLayout(layout);
}

PlaceholderPage::~PlaceholderPage() = default;
