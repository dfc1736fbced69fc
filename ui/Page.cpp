/*
 * Stacks the program's pages and shows one at a time. The constructor adds the pages, starts on
 * the products page and connects the hub's show signal to showPage(), which turns a
 * ViewController::Tela into a stack index. The StackIndex values tie the two together.
 */
#include "Page.h"

#include "PlaceholderPage.h"
#include "config/ConfigPage.h"
#include "pages/ImportPage.h"
#include "pages/LogPage.h"
#include "products/ProdutosPage.h"
#include "terminals/TerminaisPage.h"

#include <QStackedLayout>

namespace {

// Must follow the order of the addWidget() calls, since each call appends: ConfigIndex is 3
// because ConfigPage is added fourth. A page put in the middle needs its value at the same place
// here.
enum StackIndex {
    PlaceholderIndex,
    ProdutosIndex,
    LogIndex,
    ConfigIndex,
    ImportIndex,
    TerminaisIndex
};

} // namespace

Page::Page(ViewController* hub, QWidget* parent)
    : CustomWidget(parent), viewController(hub), stack(new QStackedLayout)
{
    setStyleSheet(QStringLiteral("Page{}"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    stack->addWidget(new PlaceholderPage(viewController, this));
    stack->addWidget(new ProdutosPage(viewController, this));
    stack->addWidget(new LogPage(viewController, this));
    stack->addWidget(new ConfigPage(viewController, this));
    stack->addWidget(new ImportPage(viewController, this));
    stack->addWidget(new TerminaisPage(viewController, this));
    // Comes after the pages are added; QStackedLayout ignores an index it does not hold yet.
    stack->setCurrentIndex(ProdutosIndex);
    setLayout(stack);
    if (viewController)
        connect(viewController, &ViewController::show, this, &Page::showPage);
}

Page::~Page() = default;

void Page::showPage(ViewController::Tela tela)
{
    switch (tela) {
    case ViewController::Erro:
    case ViewController::Conteudo:
    case ViewController::Test:
        stack->setCurrentIndex(PlaceholderIndex);
        break;
    case ViewController::Produtos:
        stack->setCurrentIndex(ProdutosIndex);
        break;
    case ViewController::Logs:
        stack->setCurrentIndex(LogIndex);
        break;
    case ViewController::Configuracao:
        stack->setCurrentIndex(ConfigIndex);
        break;
    case ViewController::Importacao:
        stack->setCurrentIndex(ImportIndex);
        break;
    case ViewController::Terminais:
        stack->setCurrentIndex(TerminaisIndex);
        break;
    default: // not a page: the stack stays where it is
        break;
    }
}
