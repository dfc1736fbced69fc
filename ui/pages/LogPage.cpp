/*
 * Fills a read-only text view with the newest lines the log already holds, then keeps it current
 * by appending each line that newLog announces.
 */
#include "LogPage.h"

#include "Log.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
const int shownLines = 35;
}

LogPage::LogPage(ViewController*, QWidget* parent) : CustomWidget(parent), view(new QPlainTextEdit)
{
    setStyleSheet("LogPage{background-color: #BECBF8;border-radius: 10px;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout;
    layout->addWidget(view);
    setLayout(layout);

    view->setReadOnly(true);
    // The editor drops its oldest line once an append passes this limit, so a long session cannot
    // grow the view.
    view->setMaximumBlockCount(shownLines);
    Log* log = Log::instance();
    const QStringList lines = log->logLines();
    // With 50 stored lines this starts at 15 and shows the last 35; with fewer than 35, qMax holds
    // the start at 0.
    for (const QString& line : lines.mid(qMax(0, lines.size() - shownLines)))
        view->appendPlainText(line);
    // Lines logged on other threads arrive queued, so the view is only touched here.
    connect(log, &Log::newLog, view, &QPlainTextEdit::appendPlainText);
}

LogPage::~LogPage() = default;
