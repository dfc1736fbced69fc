/*
 * Feeds texts into the form rows and checks what comes back out, along with focus, signals, styles
 * and length limits. A table function fills named columns, and the test function of the same name
 * runs once for each table row and fetches the columns by name. Where one body covers several row
 * classes, a kind column goes through a factory that returns the shared base type. Each run builds
 * its own row, so no state passes from one test to the next. Tests that depend on keyboard focus
 * first make the row the active window, because a field reports focus only there.
 */
#include "TestMain.h"

#include "rows/CheckBoxRow.h"
#include "rows/ComboBoxRow.h"
#include "rows/CurrencyEditRow.h"
#include "rows/FilePickerRow.h"
#include "rows/IntEditRow.h"
#include "rows/IpEditRow.h"
#include "rows/PasswordRow.h"
#include "rows/RadioButtonRow.h"
#include "rows/SpinBoxRow.h"
#include "rows/TextAreaRow.h"
#include "rows/TextEditRow.h"
#include "widgets/IpLineEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

// Turns the kind column of the tables into a concrete row, handed over as its base type so that
// one test body can run against many classes. The caller owns the result. An unknown kind gives
// null, and the callers use the pointer unchecked, so a new kind in a table needs a branch here
// first.
std::unique_ptr<BaseEditRow> makeRow(const QString& kind)
{
    if (kind == "text")
        return std::make_unique<TextEditRow>("Texto");
    if (kind == "area")
        return std::make_unique<TextAreaRow>("Area");
    if (kind == "currency")
        return std::make_unique<CurrencyEditRow>("Preco");
    if (kind == "int")
        return std::make_unique<IntEditRow>("Numero");
    // Two choices give the indexes 0 and 1, which is why the tables treat 2 and -1 as outside the
    // group.
    if (kind == "radio")
        return std::make_unique<RadioButtonRow>("Origem", QStringList{"Nacional", "Importado"});
    if (kind == "ip")
        return std::make_unique<IpEditRow>("IP");
    if (kind == "spin")
        return std::make_unique<SpinBoxRow>("Contraste");
    if (kind == "check")
        return std::make_unique<CheckBoxRow>("Quieto");
    // Five entries make 0 to 4 the valid indexes; the tables use 4 as the last one inside and 7 as
    // one outside.
    if (kind == "combo")
        return std::make_unique<ComboBoxRow>(
            "Protocolo", QStringList{"Nenhum", "WEP64", "WEP128", "WPA", "WPA2"});
    if (kind == "password")
        return std::make_unique<PasswordRow>("Senha");
    if (kind == "file")
        return std::make_unique<FilePickerRow>("Arquivo");
    return nullptr;
}

// Reads what each octet field really holds. The row's own text() shows an empty field as 0, so
// only this list can tell an empty field from a typed zero. The order is that of the child
// objects, which the tests take as first to last octet.
QStringList ipFields(IpEditRow& row)
{
    QStringList texts;
    for (IpLineEdit* field : row.findChildren<IpLineEdit*>())
        texts << field->text();
    return texts;
}

// Shows the row as the active window, so its fields can take the keyboard focus.
bool showActive(QWidget& row)
{
    // The window has to be shown before it can be activated, and activation may arrive later
    // through the event loop. The wait gives false on a timeout, so callers wrap the call in
    // QVERIFY and stop before sending keys that no field would take.
    row.show();
    QApplication::setActiveWindow(&row);
    return QTest::qWaitForWindowActive(&row);
}

} // namespace

// The Qt test runner finds the private slots through the meta-object and calls each as a test. A
// slot ending in _data is not a test of its own: it supplies the table for the slot it is named
// after, so the two names must stay in step.
class EditRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void setTextThenText_data();
    void setTextThenText();
    void initialAndClearedText_data();
    void initialAndClearedText();
    void ipFieldsAfterSetText_data();
    void ipFieldsAfterSetText();
    void ipEmptyFieldsReadAsZero();
    void ipDisableLeavesCaption();
    void ipFocusMovesOnThirdDigit();
    void ipFieldShowsThreeDigits();
    void ipOnlyAFillingDigitMovesOn_data();
    void ipOnlyAFillingDigitMovesOn();
    void ipCorrectingAnOctetKeepsTheOthers();
    void ipLastFieldKeepsFocus();
    void spinShowsClampedValue_data();
    void spinShowsClampedValue();
    void comboOutsideListSelectsNothing();
    void radioChecksChoice_data();
    void radioChecksChoice();
    void checkBoxRelaysToggle();
    void passwordEchoToggles();
    void textAreaKeepsTextAsTyped_data();
    void textAreaKeepsTextAsTyped();
    void filePickerShowsPathAsItIs();
    void filePickerCancelKeepsPath();
    void textChangedRelays_data();
    void textChangedRelays();
    void rowStyleKeyedOnClass_data();
    void rowStyleKeyedOnClass();
    void maxLength_data();
    void maxLength();
};

// Each entry gives a row kind, the text put in and the text expected back. Where input and
// expected text differ, the row has replaced something it can't represent.
void EditRowsTest::setTextThenText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // The outer spaces and the semicolon must survive, so a plain text row neither trims nor
    // filters.
    QTest::addRow("text as typed") << "text"
                                   << " a;b "
                                   << " a;b ";
    QTest::addRow("area plain") << "area"
                                << "linha 1\nlinha 2"
                                << "linha 1\nlinha 2";
    // The currency and number rows hand back even text that isn't a number. Whoever reads them has
    // to do the checking.
    QTest::addRow("currency unvalidated") << "currency"
                                          << "abc"
                                          << "abc";
    QTest::addRow("currency pt-BR") << "currency"
                                    << "1.234,56"
                                    << "1.234,56";
    QTest::addRow("int unvalidated") << "int"
                                     << "12x"
                                     << "12x";
    QTest::addRow("password") << "password"
                              << "s3cr3t"
                              << "s3cr3t";
    QTest::addRow("file path") << "file"
                               << "/tmp/a.csv"
                               << "/tmp/a.csv";

    QTest::addRow("ip dotted") << "ip"
                               << "192.168.0.10"
                               << "192.168.0.10";
    QTest::addRow("ip empty") << "ip"
                              << ""
                              << "0.0.0.0";
    QTest::addRow("ip abc") << "ip"
                            << "abc"
                            << "0.0.0.0";
    QTest::addRow("ip v6 loopback") << "ip"
                                    << "::1"
                                    << "0.0.0.0";
    QTest::addRow("ip all zero") << "ip"
                                 << "0.0.0.0"
                                 << "0.0.0.0";
    QTest::addRow("ip too many parts") << "ip"
                                       << "1.2.3.4.5"
                                       << "0.0.0.0";
    QTest::addRow("ip short form") << "ip"
                                   << "10.1"
                                   << "10.0.0.1";

    // The spin row holds 1 to 99. Values outside go to the nearest end, so 0 gives 1 and 150 gives
    // 99, and a word such as "dez" ends at 1 as well.
    QTest::addRow("spin zero") << "spin"
                               << "0"
                               << "1";
    QTest::addRow("spin not a number") << "spin"
                                       << "dez"
                                       << "1";
    QTest::addRow("spin in range") << "spin"
                                   << "42"
                                   << "42";
    QTest::addRow("spin over") << "spin"
                               << "150"
                               << "99";

    // A check row reads back as 1 or 0 whatever word was put in. Empty, 0 and lower-case false
    // switch it off; the other words in this table switch it on.
    QTest::addRow("check 1") << "check"
                             << "1"
                             << "1";
    QTest::addRow("check true") << "check"
                                << "true"
                                << "1";
    // Case matters here: with a capital F the word is not taken as false, so the box ends up
    // checked.
    QTest::addRow("check False") << "check"
                                 << "False"
                                 << "1";
    QTest::addRow("check sim") << "check"
                               << "sim"
                               << "1";
    QTest::addRow("check empty") << "check"
                                 << ""
                                 << "0";
    QTest::addRow("check 0") << "check"
                             << "0"
                             << "0";
    QTest::addRow("check false") << "check"
                                 << "false"
                                 << "0";

    // With two choices, index 1 is the last valid one. Anything outside, empty or not numeric
    // selects choice 0, so a radio row never reads back as having no choice in these cases.
    QTest::addRow("radio 1") << "radio"
                             << "1"
                             << "1";
    QTest::addRow("radio 0") << "radio"
                             << "0"
                             << "0";
    QTest::addRow("radio 2") << "radio"
                             << "2"
                             << "0";
    QTest::addRow("radio -1") << "radio"
                              << "-1"
                              << "0";
    QTest::addRow("radio empty") << "radio"
                                 << ""
                                 << "0";
    QTest::addRow("radio not a number") << "radio"
                                        << "um"
                                        << "0";

    // The combo row treats its two kinds of bad input differently. A number outside the list, such
    // as 7, leaves nothing selected and reads back as -1, while a word selects entry 0.
    QTest::addRow("combo 4") << "combo"
                             << "4"
                             << "4";
    QTest::addRow("combo 7") << "combo"
                             << "7"
                             << "-1";
    QTest::addRow("combo -1") << "combo"
                              << "-1"
                              << "-1";
    // An entry's own caption is not looked up: "WPA" stands at index 3, yet setText expects a
    // number and falls back to 0.
    QTest::addRow("combo not a number") << "combo"
                                        << "WPA"
                                        << "0";
}

void EditRowsTest::setTextThenText()
{
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    auto row = makeRow(kind);
    // Both kinds start at 0. Without this step a case such as radio 2, which expects 0, would pass
    // even if setText ignored its input.
    if (kind == "radio" || kind == "combo")
        row->setText("1"); // the fall-back must not keep the previous choice
    row->setText(input);
    QCOMPARE(row->text(), expected);
}

// Gives each kind a text to set, the text a new row starts with and the text left by clear(). The
// last two are separate columns because clearing doesn't bring every row back to its starting
// text.
void EditRowsTest::initialAndClearedText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("cleared");

    QTest::addRow("text") << "text"
                          << "x"
                          << ""
                          << "";
    QTest::addRow("area") << "area"
                          << "x"
                          << ""
                          << "";
    QTest::addRow("currency") << "currency"
                              << "1,00"
                              << ""
                              << "";
    QTest::addRow("int") << "int"
                         << "7"
                         << ""
                         << "";
    QTest::addRow("password") << "password"
                              << "x"
                              << ""
                              << "";
    QTest::addRow("radio") << "radio"
                           << "1"
                           << "0"
                           << "0";
    QTest::addRow("ip") << "ip"
                        << "10.0.0.2"
                        << "0.0.0.0"
                        << "0.0.0.0";
    // Clearing does not restore the starting value here: the row starts at 1, is set to 5, and
    // reads 99 after clear(). Code that clears a form can't count on getting 1 back.
    QTest::addRow("spin leaves 99") << "spin"
                                    << "5"
                                    << "1"
                                    << "99";
    QTest::addRow("check") << "check"
                           << "1"
                           << "0"
                           << "0";
    QTest::addRow("combo") << "combo"
                           << "3"
                           << "0"
                           << "0";
    // A new file row already carries a default path, while clear() leaves it with none. A caller
    // that tests for an empty path will therefore not find one on an untouched row.
    QTest::addRow("file") << "file"
                          << "/x"
                          << "C:/import/import.csv"
                          << "";
}

void EditRowsTest::initialAndClearedText()
{
    QFETCH(QString, kind);
    QFETCH(QString, set);
    QFETCH(QString, initial);
    QFETCH(QString, cleared);
    auto row = makeRow(kind);
    // The starting text has to be compared before anything is set. The text set next matters only
    // because it gives clear() something to remove.
    QCOMPARE(row->text(), initial);
    row->setText(set);
    row->clear();
    QCOMPARE(row->text(), cleared);
}

void EditRowsTest::ipFieldsAfterSetText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("fields");

    QTest::addRow("dotted") << "192.168.0.10" << QStringList{"192", "168", "0", "10"};
    QTest::addRow("empty") << "" << QStringList{"", "", "", ""};
    QTest::addRow("abc") << "abc" << QStringList{"", "", "", ""};
    QTest::addRow("::1") << "::1" << QStringList{"", "", "", ""};
    QTest::addRow("0.0.0.0") << "0.0.0.0" << QStringList{"", "", "", ""};
}

void EditRowsTest::ipFieldsAfterSetText()
{
    QFETCH(QString, input);
    QFETCH(QStringList, fields);
    IpEditRow row("IP");
    // Fills all four fields first, so that digits left over from an earlier address would show up
    // in the cases that expect blanks.
    row.setText("1.2.3.4");
    row.setText(input);
    QCOMPARE(ipFields(row), fields);
}

// Writes to the fields directly, as typing would, and leaves the two middle ones blank. The row
// puts a 0 in place of each blank, so 10, blank, blank, 1 reads as 10.0.0.1.
void EditRowsTest::ipEmptyFieldsReadAsZero()
{
    IpEditRow row("IP");
    const auto fields = row.findChildren<IpLineEdit*>();
    // QCOMPARE leaves the function when it fails, so the indexes 0 and 3 below are reached only
    // when four fields exist.
    QCOMPARE(fields.size(), 4);
    fields[0]->setText("10");
    fields[3]->setText("1");
    QCOMPARE(row.text(), QString("10.0.0.1"));
}

// Disabling an ordinary widget disables its children too, and a child of a disabled parent never
// reports itself enabled. For the labels to stay enabled, the row has to pass the state to its
// fields and remain enabled itself.
void EditRowsTest::ipDisableLeavesCaption()
{
    IpEditRow row("IP Servidor");
    row.setDisabled(true);
    for (IpLineEdit* field : row.findChildren<IpLineEdit*>())
        QVERIFY(!field->isEnabled());
    for (QLabel* label : row.findChildren<QLabel*>())
        QVERIFY(label->isEnabled());
    row.setEnabled(true);
    for (IpLineEdit* field : row.findChildren<IpLineEdit*>())
        QVERIFY(field->isEnabled());
}

// Checks the laid-out width of the fields, using addresses with three-digit octets. The row must
// be shown and exposed first, since the layout settles the field sizes only then.
void EditRowsTest::ipFieldShowsThreeDigits()
{
    IpEditRow row("IP Servidor");
    row.setText("192.168.255.200");
    row.resize(400, 40);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    for (IpLineEdit* field : row.findChildren<IpLineEdit*>()) {
        const int needed = field->fontMetrics().horizontalAdvance(field->text());
        // The text width is measured in the field's own font. The comparison is strict because the
        // frame and margins of the field also take space, so an equal width would cut off a digit.
        QVERIFY2(field->width() > needed, qPrintable(field->text()));
    }
}

// Two digits leave the focus where it is and the third hands it to the next field. The same step
// is then repeated from the second field to the third.
void EditRowsTest::ipFocusMovesOnThirdDigit()
{
    IpEditRow row("IP");
    QVERIFY(showActive(row));
    const auto fields = row.findChildren<IpLineEdit*>();
    fields[0]->setFocus();
    QTest::keyClicks(fields[0], "19");
    QVERIFY(fields[0]->hasFocus());
    QTest::keyClick(fields[0], Qt::Key_2);
    QVERIFY(fields[1]->hasFocus());
    QTest::keyClicks(fields[1], "168");
    QVERIFY(fields[2]->hasFocus());
    // Confirms that the third digit was stored in the first field before the focus left, rather
    // than being lost or passed on to the second.
    QCOMPARE(fields[0]->text(), QString("192"));
}

void EditRowsTest::ipOnlyAFillingDigitMovesOn_data()
{
    // The field's text and cursor before the key; what the field holds after it, and
    // whether the focus went on to the next field.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("key");
    // Key and modifiers travel as plain int, a type the test tables already know, and are cast
    // back to the Qt types when the key is sent.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("movesOn");
    const int none = Qt::NoModifier;
    QTest::addRow("third digit") << "19" << 2 << int(Qt::Key_2) << none << "192" << true;
    // The field is already full, so the 9 is dropped and the text stays 255. A key that adds
    // nothing must not move the focus, even though the field holds three digits afterwards.
    QTest::addRow("digit into a full field")
        << "255" << 3 << int(Qt::Key_9) << none << "255" << false;
    // From here on the field is full before and after the key, yet no digit went in. A row that
    // looked only at the length of the text would jump to the next field on every one of these
    // keys.
    QTest::addRow("End") << "127" << 0 << int(Qt::Key_End) << none << "127" << false;
    QTest::addRow("Home") << "127" << 3 << int(Qt::Key_Home) << none << "127" << false;
    QTest::addRow("Shift") << "127" << 3 << int(Qt::Key_Shift) << none << "127" << false;
    QTest::addRow("Ctrl+A") << "127" << 3 << int(Qt::Key_A) << int(Qt::ControlModifier) << "127"
                            << false;
    QTest::addRow("Backspace at the start")
        << "127" << 0 << int(Qt::Key_Backspace) << none << "127" << false;
    QTest::addRow("Delete at the end")
        << "127" << 3 << int(Qt::Key_Delete) << none << "127" << false;
    // The arrow keys only move the cursor within the field. Even Left from the end and Right from
    // the start, on a full field, keep the focus.
    QTest::addRow("left") << "255" << 3 << int(Qt::Key_Left) << none << "255" << false;
    QTest::addRow("right") << "255" << 0 << int(Qt::Key_Right) << none << "255" << false;
}

void EditRowsTest::ipOnlyAFillingDigitMovesOn()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, movesOn);
    IpEditRow row("IP");
    QVERIFY(showActive(row));
    const auto fields = row.findChildren<IpLineEdit*>();
    // The second field is used because it has a neighbour on either side. The cursor is placed
    // last, since setText leaves it at the end of the text.
    fields[1]->setText(before);
    fields[1]->setFocus();
    fields[1]->setCursorPosition(cursor);
    QTest::keyClick(fields[1], Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // QTEST fetches the expected value from the "after" column by itself, which is why that column
    // has no QFETCH above.
    QTEST(fields[1]->text(), "after");
    // The two checks together say where the focus is: on the very next field or still on this one.
    // A focus that went anywhere else would fail one of them.
    QCOMPARE(fields[2]->hasFocus(), movesOn);
    QCOMPARE(fields[1]->hasFocus(), !movesOn);
}

// Correcting the first octet of a typed address leaves the others as they were.
void EditRowsTest::ipCorrectingAnOctetKeepsTheOthers()
{
    IpEditRow row("Gateway");
    QVERIFY(showActive(row));
    const auto fields = row.findChildren<IpLineEdit*>();
    fields[0]->setFocus();
    // Typed as one runs of digits, into whichever field has the focus.
    for (const QChar digit : QString("1921681201"))
        QTest::keyClick(QApplication::focusWidget(), digit.toLatin1());
    // The ten digits split as 192, 168, 120 and 1. Each third digit moves the focus on, and the
    // single last digit leaves it in the fourth field.
    QVERIFY(fields[3]->hasFocus());
    QTest::mouseClick(fields[0], Qt::LeftButton);
    // End and Backspace turn 192 into 19. Home and Backspace delete nothing, two steps right put
    // the cursor after the 9, and 0 makes 190. Every key goes to whichever field has the focus, so
    // a jump that came too early would change another octet and show in the final address.
    for (Qt::Key key : {Qt::Key_End, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_Backspace,
                        Qt::Key_Right, Qt::Key_Right, Qt::Key_0})
        QTest::keyClick(QApplication::focusWidget(), key);
    // The closing 0 is the third digit again, so a corrected octet hands the focus on just as a
    // newly typed one does.
    QVERIFY(fields[1]->hasFocus());
    QCOMPARE(row.text(), QString("190.168.120.1"));
}

// The fourth field has no successor, so its third digit must neither move the focus nor drop it.
// The three untouched fields read as zeros, giving 0.0.0.254.
void EditRowsTest::ipLastFieldKeepsFocus()
{
    IpEditRow row("IP");
    QVERIFY(showActive(row));
    const auto fields = row.findChildren<IpLineEdit*>();
    fields[3]->setFocus();
    QTest::keyClicks(fields[3], "254");
    QVERIFY(fields[3]->hasFocus());
    QCOMPARE(row.text(), QString("0.0.0.254"));
}

void EditRowsTest::spinShowsClampedValue_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("shown");
    QTest::addRow("zero") << "0" << 1;
    QTest::addRow("not a number") << "x" << 1;
    QTest::addRow("150") << "150" << 99;
}

// Looks at the number in the spin box itself, so what the operator sees is covered as well as what
// text() returns.
void EditRowsTest::spinShowsClampedValue()
{
    QFETCH(QString, input);
    QFETCH(int, shown);
    SpinBoxRow row("Contraste");
    row.setText(input);
    QCOMPARE(row.findChild<QSpinBox*>()->value(), shown);
}

// Covers the visible side of both fall-backs. Index 7 leaves the box with no current entry and an
// empty caption, and a word after that brings it back to the first entry.
void EditRowsTest::comboOutsideListSelectsNothing()
{
    ComboBoxRow row("Protocolo", {"Nenhum", "WEP64", "WEP128", "WPA", "WPA2"});
    row.setText("4");
    QCOMPARE(row.currentText(), QString("WPA2"));
    row.setText("7");
    QCOMPARE(row.findChild<QComboBox*>()->currentIndex(), -1);
    QCOMPARE(row.currentText(), QString());
    row.setText("nada");
    QCOMPARE(row.currentText(), QString("Nenhum"));
}

void EditRowsTest::radioChecksChoice_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("checked");
    QTest::addRow("1") << "1"
                       << "Importado";
    QTest::addRow("2") << "2"
                       << "Nacional";
    QTest::addRow("-1") << "-1"
                        << "Nacional";
    QTest::addRow("empty") << ""
                           << "Nacional";
}

void EditRowsTest::radioChecksChoice()
{
    QFETCH(QString, input);
    QFETCH(QString, checked);
    RadioButtonRow row("Origem", {"Nacional", "Importado"});
    // Starts from the second choice, so that a fall-back to the first one is a visible change and
    // not just the starting state.
    row.setText("1");
    row.setText(input);
    QStringList checkedTexts;
    // Gathers the caption of every checked button. Comparing with a list of one then fails both
    // when nothing is checked and when two buttons are checked at once.
    for (QRadioButton* button : row.findChildren<QRadioButton*>())
        if (button->isChecked())
            checkedTexts << button->text();
    QCOMPARE(checkedTexts, QStringList{checked});
    QCOMPARE(row.checkedId(), checked == "Importado" ? 1 : 0);
}

// A click is reported through checkedChanged with the new state, and textChanged stays silent
// although text() now gives 1. Code that watches only textChanged will not hear about check rows.
void EditRowsTest::checkBoxRelaysToggle()
{
    CheckBoxRow row("Quieto");
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // A spy records only what is emitted after it is created, so both have to exist before the
    // click.
    QSignalSpy checked(&row, &CheckBoxRow::checkedChanged);
    QSignalSpy changed(&row, &BaseEditRow::textChanged);
    QTest::mouseClick(row.findChild<QCheckBox*>(), Qt::LeftButton);
    QCOMPARE(checked.count(), 1);
    QCOMPARE(checked.at(0).at(0).toBool(), true);
    QCOMPARE(row.text(), QString("1"));
    QCOMPARE(changed.count(), 0);
}

// The check box beside the field switches between hidden and readable characters. That affects
// display only: text() returns the real password in both modes, and switching back and forth
// leaves it untouched.
void EditRowsTest::passwordEchoToggles()
{
    PasswordRow row("Senha");
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    row.setText("segredo");
    auto* field = row.findChild<QLineEdit*>();
    auto* show = row.findChild<QCheckBox*>();
    // findChild gives null when there is no such child, so this stops the test before either
    // pointer is used.
    QVERIFY(field && show);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(field->echoMode(), QLineEdit::Normal);
    QCOMPARE(row.text(), QString("segredo"));
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(row.text(), QString("segredo"));
}

// These texts look like markup. QTextEdit's setText guesses the format, and taken as rich text the
// first would lose its tags and read back as "Arroz tipo 1".
void EditRowsTest::textAreaKeepsTextAsTyped_data()
{
    QTest::addColumn<QString>("description");
    QTest::addRow("markup") << "<b>Arroz</b> tipo 1";
    QTest::addRow("less than") << "Caixa <5kg & tampa";
    QTest::addRow("paragraph tag") << "<p>Leite</p>";
}

void EditRowsTest::textAreaKeepsTextAsTyped()
{
    // A description read from the catalogue goes back unchanged on the next save.
    QFETCH(QString, description);
    TextAreaRow row("Descrição");
    row.setText(description);
    QCOMPARE(row.text(), description);
    // Asks the editor widget too, so the text must be intact where it is displayed and not merely
    // in what the row returns.
    QCOMPARE(row.findChild<QTextEdit*>()->toPlainText(), description);
}

void EditRowsTest::filePickerShowsPathAsItIs()
{
    FilePickerRow row("Arquivo");
    row.setText("C:/import/a<b>.csv");
    // The caption is a label as well. Taking the last one relies on the path label being created
    // after it.
    auto* path = row.findChildren<QLabel*>().last();
    QCOMPARE(path->text(), QString("C:/import/a<b>.csv"));
    // A label returns the text it was given even when it draws it as rich text, so the comparison
    // above can't show how the path is drawn. Only the plain format keeps the <b> in the name
    // visible.
    QCOMPARE(path->textFormat(), Qt::PlainText);
}

void EditRowsTest::filePickerCancelKeepsPath()
{
    FilePickerRow row("Arquivo");
    row.setText("/srv/import/produtos.csv");
    row.show();
    bool sawDialog = false;
    // The dialog is modal: reject it from inside its own event loop.
    QTimer::singleShot(0, &row, [&sawDialog]() {
        // Looks for the dialog up to 50 times, 20 ms apart, so about a second in all. If none is
        // found in that time, the flag stays false and the check after the click reports it.
        for (int i = 0; i < 50 && !sawDialog; ++i) {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                sawDialog = true;
                dialog->reject();
                return;
            }
            QTest::qWait(20);
        }
    });
    // The click returns only once the modal dialog has closed, so the timer must be set up before
    // it. This also keeps the flag, captured by reference, alive while the timer code runs.
    QTest::mouseClick(row.findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(sawDialog);
    QCOMPARE(row.text(), QString("/srv/import/produtos.csv"));
}

// Only the four kinds with free text pass on textChanged. The others stay silent even when their
// value changes, so a listener needs another signal for them or has to read the text when it is
// wanted.
void EditRowsTest::textChangedRelays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("relays");
    QTest::addRow("text") << "text" << true;
    QTest::addRow("area") << "area" << true;
    QTest::addRow("currency") << "currency" << true;
    QTest::addRow("int") << "int" << true;
    QTest::addRow("password") << "password" << false;
    QTest::addRow("ip") << "ip" << false;
    QTest::addRow("spin") << "spin" << false;
    QTest::addRow("check") << "check" << false;
    QTest::addRow("combo") << "combo" << false;
    QTest::addRow("radio") << "radio" << false;
    QTest::addRow("file") << "file" << false;
}

void EditRowsTest::textChangedRelays()
{
    QFETCH(QString, kind);
    QFETCH(bool, relays);
    auto row = makeRow(kind);
    QSignalSpy spy(row.get(), &BaseEditRow::textChanged);
    row->setText("12");
    row->clear();
    if (!relays) {
        // The row was set and cleared just above, so silence here means the signal is not relayed,
        // not that nothing happened.
        QCOMPARE(spy.count(), 0);
        return;
    }
    QCOMPARE(spy.count(), 2);
    // Typing counts too, not only programmatic changes.
    QWidget* editor = row->findChild<QLineEdit*>();
    // The text area has a QTextEdit in place of a line edit, so the first search finds nothing for
    // it.
    if (!editor)
        editor = row->findChild<QTextEdit*>();
    QTest::keyClicks(editor, "34");
    // Two signals came from setText and clear, and each of the two keys adds at least one. The
    // limit is a minimum because a text editor may signal more than once for one key.
    QVERIFY(spy.count() >= 4);
    QCOMPARE(row->text(), QString("34"));
}

// Pairs each kind with the class name its style must mention and with its minimum height, which
// differs between the classes.
void EditRowsTest::rowStyleKeyedOnClass_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("minimumHeight");
    QTest::addRow("text") << "text"
                          << "TextEditRow" << 40;
    QTest::addRow("area") << "area"
                          << "TextAreaRow" << 100;
    QTest::addRow("password") << "password"
                              << "PasswordRow" << 60;
    QTest::addRow("file") << "file"
                          << "FilePickerRow" << 60;
    QTest::addRow("combo") << "combo"
                           << "ComboBoxRow" << 40;
}

void EditRowsTest::rowStyleKeyedOnClass()
{
    QFETCH(QString, kind);
    QFETCH(QString, className);
    QFETCH(int, minimumHeight);
    auto row = makeRow(kind);
    // The style names the row's class as its selector, so the background and rounded corners don't
    // spread to the labels and fields inside. Qt matches it against the meta-object's class name,
    // so renaming a class without its style would lose the look.
    QCOMPARE(row->styleSheet(), className + "{background-color: #8E9EFD;border-radius: 10px;}");
    QCOMPARE(row->minimumHeight(), minimumHeight);
}

void EditRowsTest::maxLength_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("text") << "text";
    QTest::addRow("password") << "password";
}

void EditRowsTest::maxLength()
{
    QFETCH(QString, kind);
    auto row = makeRow(kind);
    // setMaxLength is called on the concrete classes, so the kind decides the cast. The casts are
    // unchecked: another kind added to the table would be treated as a PasswordRow unless it gets
    // its own branch.
    if (kind == "text")
        static_cast<TextEditRow*>(row.get())->setMaxLength(4);
    else
        static_cast<PasswordRow*>(row.get())->setMaxLength(4);
    // The limit applies to text set by code as well as to typing: eight characters go in and the
    // first four remain.
    row->setText("abcdefgh");
    QCOMPARE(row->text(), QString("abcd"));
}

ZUV_TEST_MAIN(EditRowsTest)
#include "EditRowsTest.moc"
