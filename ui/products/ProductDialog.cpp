/*
 * Wraps the product form in a page that dims what lies behind it and adds a status label under the
 * form. The form's cancelClicked and finished are passed on as this dialog's own signals, and the
 * field values go straight through to the form. A job title switches the label on, after which
 * progress from the database controller rewrites it with a percentage.
 */
#include "ProductDialog.h"

#include "ViewController.h"
#include "products/ProductDialogBox.h"

#include <QLabel>
#include <QVBoxLayout>

ProductDialog::ProductDialog(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), box(new ProductDialogBox(viewController)), job(new QLabel)
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(box);
    column->addWidget(job);
    job->setStyleSheet(QStringLiteral("QLabel{color: white;}"));
    job->setAlignment(Qt::AlignHCenter);
    job->hide();
    centreOnDimmedPage(panel);
    if (viewController)
        connect(&viewController->dbController, &DbController::updateProgress, this,
                &ProductDialog::showProgress);
    connect(box, &ProductDialogBox::cancelClicked, this, &ProductDialog::cancelClicked);
    connect(box, &ProductDialogBox::finished, this, &ProductDialog::finished);
}

ProductDialog::~ProductDialog() = default;

void ProductDialog::fillProductForm(int id, QString codigo, QString descricao, QString varejo,
                                    QString atacado, QString pesoqtd, QString ncm, QString origem)
{
    box->fillProductForm(id, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
}

void ProductDialog::showJob(const QString& title)
{
    jobTitle = title;
    job->setText(title);
    job->setVisible(!title.isEmpty());
}

void ProductDialog::showProgress(int percent)
{
    // An empty title doubles as the "no job" state, so progress that arrives then leaves the
    // hidden label alone. Title "Job" with 40 shows "Job 40%"; -1 or 101 keeps the previous text.
    if (!jobTitle.isEmpty() && percent >= 0 && percent <= 100)
        job->setText(QStringLiteral("%1 %2%").arg(jobTitle).arg(percent));
}
