/*
 * Shows the caller's help text in a read-only editor inside a coloured box.
 */
#include "HelpPanel.h"

#include <QTextEdit>
#include <QVBoxLayout>

HelpPanel::HelpPanel(const QString& text, QWidget* parent) : CustomWidget(parent)
{
    setObjectName("infoWidget");
    setStyleSheet("QWidget#infoWidget{background-color: #8E9EFD;border-radius: 10px;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* help = new QTextEdit;
    help->setReadOnly(true);
    // setText() guesses the format, so text that looks like HTML is rendered as such.
    help->setText(text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(help);
}

HelpPanel::~HelpPanel() = default;
