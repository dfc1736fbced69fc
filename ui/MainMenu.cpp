#include "MainMenu.h"

#include "Config.h"
#include "ViewController.h"
#include "widgets/Button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct MenuEntry
{
    const char* caption;
    ViewController::Tela tela;
};

const MenuEntry kEntries[] = {
    {"Produtos", ViewController::Produtos},
    {"Log", ViewController::Logs},
    {"Configuração", ViewController::Configuracao},
    {"Importação\nIBPTax", ViewController::Importacao},
    {"Terminais", ViewController::Terminais},
};

} // namespace

MainMenu::MainMenu(ViewController* hub, QWidget* parent) : CustomWidget(parent), viewController(hub)
{
    setStyleSheet(QStringLiteral("MainMenu{background-color: #BECBF8;border-radius: 10px;}"));
    setMinimumHeight(80);
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(8);

    buttonGroup.setExclusive(true);
    QList<Button*> buttons;
    for (const MenuEntry& entry : kEntries) {
        auto* button = new Button(QString::fromUtf8(entry.caption), QStringLiteral("#BCA9F5"));
        button->setCheckable(true);
        button->setMinimumSize(70, 70);
        buttonGroup.addButton(button, entry.tela);
        buttons << button;
    }
    // Starts checked; the group is not connected yet, so this navigates nowhere.
    buttons.first()->click();

    for (Button* button : buttons)
        layout->addWidget(button);
    layout->addStretch();
    auto* versionBox = new QVBoxLayout;
    versionBox->addWidget(new QLabel(Config::instance()->versao()));
    versionBox->addStretch();
    layout->addLayout(versionBox);

    if (viewController) {
        connect(&buttonGroup, &QButtonGroup::idClicked, this, &MainMenu::show);
        connect(viewController, &ViewController::show, this, &MainMenu::markShown);
    }
}

MainMenu::~MainMenu() = default;

void MainMenu::show(int tela)
{
    viewController->openPage(static_cast<ViewController::Tela>(tela));
}

void MainMenu::markShown(ViewController::Tela tela)
{
    if (QAbstractButton* button = buttonGroup.button(tela)) {
        button->setChecked(true);
        return;
    }
    if (tela != ViewController::Erro && tela != ViewController::Conteudo &&
        tela != ViewController::Test)
        return; // not a page: the stack stays where it is, and so does the menu
    // The placeholder page has no button: none is checked.
    buttonGroup.setExclusive(false);
    if (QAbstractButton* checked = buttonGroup.checkedButton())
        checked->setChecked(false);
    buttonGroup.setExclusive(true);
}
