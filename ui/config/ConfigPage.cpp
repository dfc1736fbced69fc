/*
 * Puts four settings pages into one tab widget that fills this page. The pages share the
 * ViewController they are given here.
 */
#include "ConfigPage.h"

#include "config/BalancaConfig.h"
#include "config/MensagemConfig.h"
#include "config/SistemaConfig.h"
#include "config/ZuvConfig.h"

#include <QTabWidget>
#include <QVBoxLayout>

ConfigPage::ConfigPage(ViewController* viewController, QWidget* parent) : CustomWidget(parent)
{
    setStyleSheet("ConfigPage{background-color: #BECBF8;border-radius: 10px;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Created without a parent: addTab() and setLayout() place the tabs and their pages in this
    // widget's object tree, which deletes them along with it.
    auto* tabs = new QTabWidget;
    tabs->addTab(new ZuvConfig(viewController), QString::fromUtf8("ZUV"));
    tabs->addTab(new BalancaConfig(viewController),
                 QString::fromUtf8("Código de barras de balança"));
    tabs->addTab(new MensagemConfig(viewController),
                 QString::fromUtf8("Customização de mensagens"));
    tabs->addTab(new SistemaConfig(viewController), QString::fromUtf8("Sistema"));
    auto* layout = new QVBoxLayout;
    layout->addWidget(tabs);
    setLayout(layout);
}

ConfigPage::~ConfigPage() = default;
