#include "widgets/VerticalScrollArea.h"
#include "TestMain.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

class VerticalScrollAreaTest : public QObject
{
    Q_OBJECT

private slots:
    void followsTheContentsMinimumWidth()
    {
        VerticalScrollArea area;
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* wide = new QWidget;
        wide->setMinimumSize(300, 800);
        layout->addWidget(wide);
        area.setWidget(content);
        area.resize(200, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        QCOMPARE(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(area.widgetResizable());
        const int scrollBar = area.verticalScrollBar()->width();
        QCOMPARE(area.minimumWidth(), content->minimumSizeHint().width() + scrollBar);
        QVERIFY(area.width() >= content->minimumSizeHint().width());

        // Wider content: the area follows at the content's next resize.
        wide->setMinimumWidth(450);
        QTRY_COMPARE(area.minimumWidth(), content->minimumSizeHint().width() + scrollBar);
    }

    void scrollsRatherThanSqueezingRows()
    {
        // Rows whose own minimum is lower than the height their contents need.
        VerticalScrollArea area;
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        QList<QWidget*> rows;
        for (int i = 0; i < 4; ++i) {
            auto* row = new QWidget;
            auto* inside = new QVBoxLayout(row);
            auto* tall = new QWidget;
            tall->setFixedHeight(60);
            inside->addWidget(tall);
            row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            row->setMinimumHeight(40);
            layout->addWidget(row);
            rows << row;
        }
        layout->addStretch();
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        for (QWidget* row : rows)
            QTRY_COMPARE(row->height(), row->sizeHint().height());
        QVERIFY(area.verticalScrollBar()->maximum() > 0);
    }

    void otherObjectsLeaveTheWidthAlone()
    {
        VerticalScrollArea area;
        area.setWidget(new QWidget);
        area.setMinimumWidth(123);
        QWidget other;
        QResizeEvent resize(QSize(500, 500), QSize(10, 10));
        area.eventFilter(&other, &resize);
        area.eventFilter(nullptr, &resize);
        QEvent show(QEvent::Show);
        area.eventFilter(area.widget(), &show);
        QCOMPARE(area.minimumWidth(), 123);
    }
};

ZUV_TEST_MAIN(VerticalScrollAreaTest)
#include "VerticalScrollAreaTest.moc"
