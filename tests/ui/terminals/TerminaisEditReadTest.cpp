/*
 * Checks what the terminal editor does when something happens between asking a terminal for its
 * configuration and getting the answer. The link functions come from a loadable library whose
 * script can hold the answer back and count the calls. A test holds the answer, starts loading a
 * terminal, acts on the form, releases the answer and waits until the header no longer says it is
 * reading. The hub and the library script serve the whole run, while the editor and the scripted
 * answer are set up again for each test.
 */
#include "Config.h"
#include "PageTestHelpers.h"
#include "StandInLink.h"
#include "Terminal.h"
#include "TerminalLinkApi.h"
#include "TestMain.h"
#include "ViewController.h"
#include "rows/IpEditRow.h"
#include "rows/TextEditRow.h"
#include "terminals/TerminaisEdit.h"
#include "terminals/TerminaisEditHeader.h"

#include <QApplication>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using pagetest::row;

namespace {

// Used both to load the script and to resolve the link functions. The two must name the same
// library, or the script would control functions the editor never calls.
const char* const standInName = "zuvStandIn";
// The header is recognised by this exact text, so a change of wording there makes every check for
// an ongoing read come out false.
const QString readingText = QString::fromUtf8("Lendo configuração…");

// The terminal's answer to a configuration query: each value after a character that
// gives its length.
std::string configAnswer(const QStringList& values)
{
    QString body;
    for (const QString& value : values)
        body += QChar(0x30 + value.size()) + value;
    return ("#config2" + body).toStdString();
}

} // namespace

// The terminal editor while a terminal's configuration is on its way, over the stand-in
// library: the test decides when the terminal answers.
class TerminaisEditReadTest : public QObject
{
    Q_OBJECT

    StandInScript* script = nullptr;
    TerminalLinkApi api;
    // The editor is built on a plain pointer to the hub, so the hub has to outlive it: each test's
    // cleanup destroys the editor, and the hub goes after the last test.
    std::unique_ptr<ViewController> hub;
    std::unique_ptr<TerminaisEdit> edit;
    // Handed to the editor by address, so it is a member that lives longer than any one editor.
    Terminal terminal;

    // True only while a label with the reading text is visible. A hidden label and a label with
    // other words both count as not reading, and since visibility depends on the parents, the
    // editor must be on screen.
    bool headerSaysReading()
    {
        for (QLabel* label : edit->findChild<TerminaisEditHeader*>()->findChildren<QLabel*>())
            if (label->text() == readingText)
                return label->isVisible();
        return false;
    }

    QLineEdit* field(const QString& caption)
    {
        return row(edit.get(), caption)->findChild<QLineEdit*>();
    }

    // Selects the field's text with the mouse and keyboard and types over it.
    void typeOver(const QString& caption, const QString& text)
    {
        // Real key presses take the same path as the operator's typing. The selected text is
        // replaced by the first key, so only the new text remains.
        QLineEdit* line = field(caption);
        QTest::mouseClick(line, Qt::LeftButton);
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, text);
    }

private slots:
    void initTestCase()
    {
        QLibrary library(QString::fromLatin1(standInName));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        script = reinterpret_cast<StandInScriptFn>(library.resolve("zuvStandInScript"))();
        QVERIFY(script);
        api = TerminalLinkApi::resolve(QString::fromLatin1(standInName));
        QVERIFY(api.GetConfiguration && api.GetZuvVersion);
        pagetest::writeConfig("zuv",
                              {"ip_servidor=10.0.0.9", "gateway=10.0.0.1", "netmask=255.255.0.0",
                               "ssid=padrao", "pub_linha1=P1", "pub_linha2=P2"});
        Config::createInstance();
        hub = std::make_unique<ViewController>(api);
        terminal.ip = "10.0.0.5";
        terminal.port = "40123";
        // A terminal marked as disconnected is not asked for its configuration, so this must be
        // false for any read to start.
        terminal.desconectado = false;
    }

    void init()
    {
        // Clears what the previous test left in the script, since the tests below compare absolute
        // call counts.
        script->reset();
        StandInSlot slot;
        slot.version = "ZUV5000|2.0";
        slot.configResult = 1;
        // The answer puts the terminal's own address first and the server's second, the reverse of
        // the order in the editor's getConfigs() list.
        slot.configAnswer = configAnswer({"10.0.0.5", "10.0.0.2", "10.0.0.254", "255.255.255.0",
                                          "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "5", "7",
                                          "1", "1", "loja", "4", "segredo"});
        // The slot's address and port have to match those of the terminal record, where the port
        // is kept as text.
        script->setSlot("10.0.0.5", 40123, slot);
        edit = std::make_unique<TerminaisEdit>(hub.get());
        edit->resize(700, 900);
        edit->show();
        QApplication::setActiveWindow(edit.get());
        QVERIFY(QTest::qWaitForWindowActive(edit.get()));
    }

    void cleanup()
    {
        // A failed check leaves a test early with the answer still held. Releasing it before the
        // editor is destroyed keeps a waiting query from being stuck.
        script->holdConfig(false);
        edit.reset();
    }

    void cleanupTestCase() { hub.reset(); }

    void editMadeDuringTheReadWins_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addRow("typed into rows") << "typed";
        QTest::addRow("loaded from the configuration") << "loaded";
    }

    void editMadeDuringTheReadWins()
    {
        QFETCH(QString, edit);
        script->holdConfig(true);
        // The local name edit, fetched from the table, hides the member, hence this->edit
        // throughout this test.
        this->edit->loadTerminal(&terminal);
        QVERIFY(headerSaysReading());
        if (edit == "typed") {
            typeOver("Linha 1", "OFERTA NOVA");
            typeOver("SSID", "caixa");
        } else {
            pagetest::click(this->edit.get(), QString::fromUtf8("Carregar da configuração"));
        }
        script->holdConfig(false);
        QTRY_VERIFY_WITH_TIMEOUT(!headerSaysReading(), 10000);

        // Typing protects just the rows typed into, so the server address is still the terminal's
        // 10.0.0.2. Loading from the configuration counts as an edit of the rows it fills, so
        // there the server stays 10.0.0.9.
        const bool typed = edit == "typed";
        QCOMPARE(row(this->edit.get(), "Linha 1")->text(), QString(typed ? "OFERTA NOVA" : "P1"));
        QCOMPARE(row(this->edit.get(), "SSID")->text(), QString(typed ? "caixa" : "padrao"));
        QCOMPARE(row(this->edit.get(), "IP Servidor")->text(),
                 QString(typed ? "10.0.0.2" : "10.0.0.9"));
        // What the operator left alone is the terminal's.
        QCOMPARE(row(this->edit.get(), "IP Terminal")->text(), QString("10.0.0.5"));
        if (typed)
            QCOMPARE(row(this->edit.get(), "Linha 2")->text(), QString("T2"));
    }

    void secondClickWhileReadingAsksOnce()
    {
        QSignalSpy dialogs(hub.get(), &ViewController::openDialog);
        script->holdConfig(true);
        edit->loadTerminal(&terminal);
        edit->loadTerminal(&terminal);
        // Waits until the query has reached the library. The count can't be read straight after
        // the load, because the request may still be on its way.
        QTRY_COMPARE(script->callsNamed("GetConfiguration").size(), size_t(1));
        script->holdConfig(false);
        QTRY_VERIFY_WITH_TIMEOUT(!headerSaysReading(), 10000);
        QTest::qWait(50); // a second answer, had there been a second query
        QCOMPARE(script->callsNamed("GetConfiguration").size(), size_t(1));
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(row(edit.get(), "Linha 8")->text(), QString("T8"));
    }

    void readerGoneAnswerIsDropped()
    {
        script->holdConfig(true);
        edit->loadTerminal(&terminal);
        Terminal other;
        other.ip = "10.0.0.6";
        other.port = "40124";
        other.desconectado = true;
        // Choosing a disconnected terminal starts no read of its own but ends the wait for the
        // first one, so the header changes at once, while the old answer is still held.
        edit->loadTerminal(&other);
        QVERIFY(!headerSaysReading());
        script->holdConfig(false);
        // The version query shows that the first terminal's read ran on after the release. The
        // short wait then gives a late answer time to reach the form, where it would show T1 in
        // the first line.
        QTRY_COMPARE(script->callsNamed("GetZuvVersion").size(), size_t(1));
        QTest::qWait(50);
        QCOMPARE(row(edit.get(), "Linha 1")->text(), QString());
    }
};

ZUV_TEST_MAIN(TerminaisEditReadTest)
#include "TerminaisEditReadTest.moc"
