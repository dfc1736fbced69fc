/*
 * Shows a title, a percent bar and an Ok button, and ties the button to the bar. Progress arrives
 * from dbController through updateProgress(), which sets the bar; the bar's valueChanged signal
 * then runs toggleOk(). The Ok click is only passed on as a signal, so closing the panel is left
 * to whoever listens.
 */
#include "ProgressDialogBox.h"

#include "ViewController.h"
#include "widgets/Button.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// The percentage in the heaviest face of the 0-99 scale (style sheets read 700 as that).
const char* const kStyle =
    "ProgressDialogBox{background-color: #BECBF8;border-radius: 10px;}"
    "QProgressBar{color: black;font: 700 10pt \"Arial Black\";}"
    "QProgressBar:horizontal {}"
    "QProgressBar::chunk:horizontal {background-color: qlineargradient(spread:pad, x1:0, "
    "y1:0.625, x2:1, y2:0.653, stop:0 rgba(1, 5, 59, 255), stop:1 rgba(149, 161, 200, "
    "124));border: 8px;border-radius: 6px;}";

// Equal stretches on both sides share the spare width, which keeps the widget in the middle.
QHBoxLayout* centredRow(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

ProgressDialogBox::ProgressDialogBox(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), progressBar(new QProgressBar),
      ok(new Button(QStringLiteral("Ok"), QStringLiteral("#F2F5A9")))
{
    setStyleSheet(QLatin1String(kStyle));
    setMaximumSize(400, 300);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setMinimumWidth(250);
    ok->setMinimumSize(80, 30);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&title);
    layout->addLayout(centredRow(progressBar));
    layout->addLayout(centredRow(ok));
    // A null controller is allowed: the panel is built all the same, but the bar then moves only
    // through direct calls of updateProgress().
    if (viewController)
        connect(&viewController->dbController, &DbController::updateProgress, this,
                &ProgressDialogBox::updateProgress);
    // Qt sends valueChanged only when the value differs from the last one, so repeated reports of
    // the same percentage do not touch the button.
    connect(progressBar, &QProgressBar::valueChanged, this, &ProgressDialogBox::toggleOk);
    connect(ok, &QPushButton::clicked, this, &ProgressDialogBox::okClicked);
}

ProgressDialogBox::~ProgressDialogBox() = default;

void ProgressDialogBox::setTitle(QString text)
{
    title.setText(text);
}

void ProgressDialogBox::updateProgress(int progress)
{
    // The bar ignores values outside 0..100, and Ok then keeps its state.
    progressBar->setValue(progress);
}

void ProgressDialogBox::toggleOk()
{
    // The bar keeps Qt's default range of 0 to 100: at 99 the button is disabled, at 100 it is
    // enabled.
    ok->setEnabled(progressBar->value() >= progressBar->maximum());
}
