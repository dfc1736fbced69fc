/*
 * Checks that the log page shows the newest lines of the shared Log object and follows it, also
 * from other threads, and that a placeholder page shows its label. Logged lines outlive a test, so
 * the one that counts them comes first.
 */
#include "pages/LogPage.h"
#include "Log.h"
#include "PageTestHelpers.h"
#include "PlaceholderPage.h"
#include "TestMain.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QtConcurrent>

class LogPageTest : public QObject
{
    Q_OBJECT

    static QStringList shown(const LogPage& page)
    {
        return page.findChild<QPlainTextEdit*>()->toPlainText().split('\n');
    }

private slots:
    // Runs first: the page must find exactly these lines in the facade.
    void showsTheLast35LinesAndFollowsTheLog()
    {
        for (int i = 1; i <= 40; ++i)
            Log::instance()->info(QString("linha %1").arg(i));
        // Built after the 40 lines, so it has to fetch them: 40 less 35 leaves out the first five.
        LogPage page(nullptr);
        QStringList lines = shown(page);
        QCOMPARE(lines.size(), 35);
        QVERIFY(lines.first().endsWith("::INFO :: linha 6'"));
        QVERIFY(lines.last().endsWith("::INFO :: linha 40'"));

        Log::instance()->info("linha 41");
        // Read without running the event loop: a line logged on this thread shows at once and
        // pushes out the oldest.
        lines = shown(page);
        QCOMPARE(lines.size(), 35);
        QVERIFY(lines.first().endsWith("::INFO :: linha 7'"));
        QVERIFY(lines.last().endsWith("::INFO :: linha 41'"));
        pagetest::screenshot(&page, "log");
    }

    void linesLoggedOnOtherThreadsArrive()
    {
        LogPage page(nullptr);
        QtConcurrent::run([] { Log::instance()->error("de outra thread"); }).waitForFinished();
        // The logging is over by now, but the line reaches the view through this thread's event
        // loop, which the retry keeps running.
        QTRY_VERIFY(shown(page).last().endsWith("::ERROR :: de outra thread'"));
    }

    void placeholderPageShowsItsLabel()
    {
        PlaceholderPage page(nullptr);
        auto* label = page.findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QString("placeholder"));
        pagetest::screenshot(&page, "placeholder");
    }

    void viewIsReadOnly()
    {
        LogPage page(nullptr);
        auto* view = page.findChild<QPlainTextEdit*>();
        const QString before = view->toPlainText();
        QVERIFY(view->isReadOnly());
        QTest::keyClicks(view, "apagar");
        QCOMPARE(view->toPlainText(), before);
    }
};

ZUV_TEST_MAIN(LogPageTest)
#include "LogPageTest.moc"
