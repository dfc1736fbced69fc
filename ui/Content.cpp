#include "Content.h"

#include "MainMenu.h"
#include "Page.h"

#include <QVBoxLayout>

Content::Content(ViewController* viewController, QWidget* parent) : CustomWidget(parent)
{
    setStyleSheet(QStringLiteral("Content{}"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(10);
    layout->addWidget(new MainMenu(viewController, this));
    layout->addWidget(new Page(viewController, this));
}

Content::~Content() = default;
