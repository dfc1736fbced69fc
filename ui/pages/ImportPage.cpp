/*
 * Offers four command buttons for exporting and importing products, each of which asks for a file
 * and then starts the job in dbController. Both exports run through exportTo() and differ in the
 * proposed name and the format number; the imports choose an existing file and call their own
 * controller method. Paths are turned into URL text by toUrlText() before they reach the
 * controller. A cancelled file dialog ends the command without a call.
 */
#include "ImportPage.h"

#include "ViewController.h"
#include "widgets/Button.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char* chooseImportCaption = "Escolha arquivo a importar";

Button* commandButton(const QString& caption)
{
    auto* button = new Button(caption, "#F2F5A9");
    button->setMinimumSize(100, 50);
    return button;
}
} // namespace

ImportPage::ImportPage(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), viewController(viewController)
{
    setStyleSheet("ImportPage{background-color: #BECBF8;border-radius: 10px;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* panel = new QWidget;
    panel->setStyleSheet("QWidget{background-color: #8E9EFD;border-radius: 10px;}");
    auto* buttons = new QHBoxLayout(panel);
    // Pairs a caption with the member function it starts, so a further command needs only one more
    // entry; the buttons appear in the order of the table.
    const struct
    {
        const char* caption;
        void (ImportPage::*slot)();
    } commands[] = {
        {"Exportar\nCSV", &ImportPage::exportCSV},
        {"Exportar\nlegado", &ImportPage::exportLegacy},
        {"Importação de\nprodutos", &ImportPage::importProducts},
        {"Importação\nIBPTax", &ImportPage::importIbptax},
    };
    for (const auto& command : commands) {
        Button* button = commandButton(command.caption);
        connect(button, &Button::clicked, this, command.slot);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(panel);
    row->addStretch();
    auto* layout = new QVBoxLayout;
    layout->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    setLayout(layout);
}

ImportPage::~ImportPage() = default;

void ImportPage::exportCSV()
{
    // The second argument goes unchanged to exportProducts() as its formato; the legacy export
    // passes 1 instead.
    exportTo("./produtos.csv", 0);
}

void ImportPage::exportLegacy()
{
    exportTo("./produtos.txt", 1);
}

void ImportPage::importProducts()
{
    // The dialog blocks until it is closed and gives an empty string on cancel, which the check
    // below relies on.
    const QString path = chooseOpenFile(chooseImportCaption);
    if (!path.isEmpty())
        viewController->dbController.importProducts(toUrlText(path));
}

void ImportPage::importIbptax()
{
    const QString path = chooseOpenFile(chooseImportCaption);
    if (!path.isEmpty())
        viewController->dbController.importIbptax(toUrlText(path));
}

QString ImportPage::chooseSaveFile(const QString& caption, const QString& proposedName)
{
    return QFileDialog::getSaveFileName(this, caption, proposedName);
}

QString ImportPage::chooseOpenFile(const QString& caption)
{
    return QFileDialog::getOpenFileName(this, caption);
}

void ImportPage::exportTo(const QString& proposedName, int formato)
{
    // The proposed name is relative, so the dialog starts from the program's working directory.
    // The user may pick another name, and the format stays as given.
    const QString path = chooseSaveFile("Escolha destino para o arquivo", proposedName);
    if (!path.isEmpty())
        viewController->dbController.exportProducts(toUrlText(path), formato);
}

QString ImportPage::toUrlText(const QString& path)
{
    return QUrl::fromLocalFile(path).toString();
}
