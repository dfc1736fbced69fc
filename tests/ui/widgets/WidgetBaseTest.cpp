#include "TestMain.h"

#include "widgets/Button.h"
#include "widgets/CustomWidget.h"

#include <QHBoxLayout>
#include <QImage>
#include <QTest>

// Same rule, with and without the painting base: only the base shows it.
class StyledPanel : public CustomWidget
{
    Q_OBJECT
public:
    StyledPanel() { setStyleSheet("StyledPanel{background-color: #BECBF8;border-radius: 10px;}"); }
};

class PlainPanel : public QWidget
{
    Q_OBJECT
public:
    PlainPanel() { setStyleSheet("PlainPanel{background-color: #BECBF8;border-radius: 10px;}"); }
};

namespace {

// A row of the button between its top bevel and its caption: whichever font stands in for
// Arial, the caption's line is centred, so nothing of it can reach up to here.
int rowClearOfTheCaption(const QWidget& button, const QImage& image)
{
    const int captionTop = (image.height() - button.fontMetrics().height()) / 2;
    return qMax(4, captionTop / 2);
}

QColor background(QWidget& button)
{
    const QImage image = button.grab().toImage();
    return image.pixelColor(image.width() / 2, rowClearOfTheCaption(button, image));
}

// Rows of the border from one side towards the centre, along the middle column, up to the
// first pixel of the button's own colour.
int borderWidth(const QWidget& button, const QImage& image, bool top)
{
    const int x = image.width() / 2;
    const QColor inside = image.pixelColor(x, rowClearOfTheCaption(button, image));
    int width = 0;
    for (int i = 0; i < image.height() / 2; ++i) {
        const int y = top ? i : image.height() - 1 - i;
        if (image.pixelColor(x, y) == inside)
            break;
        ++width;
    }
    return width;
}

// Whether a pixel of the button's own colour lies within `margin` of (x, y) in every
// direction; outside the picture counts as not.
bool clearAround(const QImage& image, int x, int y, int margin, const QColor& own)
{
    for (int dy = -margin; dy <= margin; ++dy) {
        for (int dx = -margin; dx <= margin; ++dx) {
            const QPoint at(x + dx, y + dy);
            if (!image.rect().contains(at) || image.pixelColor(at) != own)
                return false;
        }
    }
    return true;
}

// A 70 x 70 checkable button brought into the state a table row names.
void putInState(Button& button, const QString& state)
{
    button.setMinimumSize(70, 70);
    button.resize(70, 70);
    button.setCheckable(true);
    if (state == "disabled")
        button.setEnabled(false);
    if (state == "down")
        button.setDown(true);
    if (state == "checked" || state == "unchecked")
        button.setChecked(true);
    if (state == "unchecked")
        button.setChecked(false);
}

} // namespace

class WidgetBaseTest : public QObject
{
    Q_OBJECT

private slots:
    void panelPaintsItsRule();
    void buttonBackground_data();
    void buttonBackground();
    void buttonEdges_data();
    void buttonEdges();
    void buttonsKeepTheirSize();
    void captionsKeepClearOfTheBorder_data();
    void captionsKeepClearOfTheBorder();
    void captionsAreBold_data();
    void captionsAreBold();
};

void WidgetBaseTest::panelPaintsItsRule()
{
    // As children, like every panel of the window (a top level fills its own background).
    QWidget window;
    auto* styled = new StyledPanel;
    auto* plain = new PlainPanel;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(styled);
    layout->addWidget(plain);
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    QCOMPARE(image.pixelColor(styled->geometry().center()), QColor("#BECBF8"));
    QVERIFY(image.pixelColor(plain->geometry().center()) != QColor("#BECBF8"));
    // Rounded: the very corner is not painted in the panel colour.
    QVERIFY(image.pixelColor(styled->geometry().topLeft()) != QColor("#BECBF8"));
}

void WidgetBaseTest::buttonBackground_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("shown");
    QTest::addRow("ordinary") << "#F2F5A9"
                              << "plain"
                              << "#F2F5A9";
    QTest::addRow("deleting") << "#FA5858"
                              << "plain"
                              << "#FA5858";
    QTest::addRow("disabled ordinary") << "#F2F5A9"
                                       << "disabled"
                                       << "lightgray";
    QTest::addRow("disabled deleting") << "#FA5858"
                                       << "disabled"
                                       << "lightgray";
    QTest::addRow("checked menu") << "#BCA9F5"
                                  << "checked"
                                  << "lightgray";
    QTest::addRow("unchecked again") << "#BCA9F5"
                                     << "unchecked"
                                     << "#BCA9F5";
}

void WidgetBaseTest::buttonBackground()
{
    QFETCH(QString, color);
    QFETCH(QString, state);
    QFETCH(QString, shown);
    Button button("Produtos", color);
    putInState(button, state);
    QCOMPARE(background(button), QColor(shown));
}

void WidgetBaseTest::buttonEdges_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("sunk");
    QTest::addRow("ordinary") << "#F2F5A9"
                              << "plain" << false;
    QTest::addRow("pressed") << "#F2F5A9"
                             << "down" << true;
    QTest::addRow("checked menu") << "#BCA9F5"
                                  << "checked" << true;
    QTest::addRow("unchecked again") << "#BCA9F5"
                                     << "unchecked" << false;
    QTest::addRow("disabled") << "#FA5858"
                              << "disabled" << false;
}

void WidgetBaseTest::buttonEdges()
{
    // Raised: light 2 px top edge, dark 3 px bottom edge; sunk swaps both.
    QFETCH(QString, color);
    QFETCH(QString, state);
    QFETCH(bool, sunk);
    Button button("Produtos", color);
    putInState(button, state);
    const QImage image = button.grab().toImage();
    const int x = image.width() / 2;
    const int topLightness = image.pixelColor(x, 0).lightness();
    const int bottomLightness = image.pixelColor(x, image.height() - 1).lightness();
    QCOMPARE(borderWidth(button, image, true), sunk ? 3 : 2);
    QCOMPARE(borderWidth(button, image, false), sunk ? 2 : 3);
    QCOMPARE(topLightness > bottomLightness, !sunk);
}

void WidgetBaseTest::buttonsKeepTheirSize()
{
    QWidget holder;
    auto* layout = new QHBoxLayout(&holder);
    auto* button = new Button("Filtrar", "#F2F5A9");
    layout->addWidget(button);
    QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    holder.resize(800, 400);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QCOMPARE(button->size(), button->sizeHint());
}

void WidgetBaseTest::captionsKeepClearOfTheBorder_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addRow("one line") << "Carregar da configuração";
    QTest::addRow("two lines") << "Importação\nIBPTax";
    QTest::addRow("short") << "Ok";
}

void WidgetBaseTest::captionsKeepClearOfTheBorder()
{
    // At the size a layout gives it, a caption pixel (one that differs from the same button
    // without caption) keeps a few pixels of the button's own colour between it and the
    // bevel, whose rounded corners reach further in than its 2 and 3 px sides.
    QFETCH(QString, caption);
    const int margin = 2;
    const QColor own("#F2F5A9");
    Button button(caption, own.name());
    button.setFixedSize(button.sizeHint());
    const QImage captioned = button.grab().toImage();
    button.setText(QString());
    const QImage bare = button.grab().toImage();
    QCOMPARE(captioned.size(), bare.size());
    int captionPixels = 0;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (captioned.pixel(x, y) == bare.pixel(x, y))
                continue;
            ++captionPixels;
            QVERIFY2(clearAround(bare, x, y, margin, own),
                     qPrintable(QString("caption pixel at %1,%2 of %3x%4 touches the bevel")
                                    .arg(x)
                                    .arg(y)
                                    .arg(bare.width())
                                    .arg(bare.height())));
        }
    }
    QVERIFY(captionPixels > 0);
}

void WidgetBaseTest::captionsAreBold_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addRow("enabled") << true;
    QTest::addRow("disabled") << false;
}

void WidgetBaseTest::captionsAreBold()
{
    QFETCH(bool, enabled);
    QWidget window;
    auto* button = new Button("Salvar", "#F2F5A9", &window);
    button->setEnabled(enabled);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(button->font().weight(), int(QFont::Bold));
    QCOMPARE(button->font().pointSize(), 10);
}

ZUV_TEST_MAIN(WidgetBaseTest)
#include "WidgetBaseTest.moc"
