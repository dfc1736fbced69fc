/*
 * Checks the terminal editor as a form: the order of the values it gives out, its limits, loading
 * from the configuration file, the send and remove commands, and what the header shows. One hub
 * and one spy on its dialog signal serve the whole run, and each test gets a new editor and an
 * emptied spy. Dialogs and log lines are the evidence that a command ran or was refused. Rows are
 * found by their caption, so changing a caption in the form means changing it here as well.
 */
#include "terminals/TerminaisEdit.h"
#include "Config.h"
#include "Log.h"
#include "PageTestHelpers.h"
#include "Terminal.h"
#include "TestMain.h"
#include "ViewController.h"
#include "rows/ComboBoxRow.h"
#include "rows/IpEditRow.h"
#include "rows/PasswordRow.h"
#include "rows/TextEditRow.h"
#include "terminals/TerminaisEditHeader.h"
#include "widgets/Button.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using pagetest::click;
using pagetest::labelTexts;
using pagetest::row;

namespace {

// Looks at the first argument of each recorded signal, which holds the logged text, and accepts a
// match anywhere in it, so whatever surrounds the message doesn't matter.
bool anyLineContains(const QSignalSpy& lines, const QString& text)
{
    for (const QList<QVariant>& line : lines) {
        if (line.at(0).toString().contains(text))
            return true;
    }
    return false;
}

} // namespace

class TerminaisEditTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ViewController> hub;
    std::unique_ptr<TerminaisEdit> edit;
    // Watches the hub, not the editor, so it survives from test to test and has to be emptied in
    // init() for the counts to start at zero.
    std::unique_ptr<QSignalSpy> dialogs;

    // Gives a test its own configuration. The file has to be in the new current directory before
    // the Config instance is created, so the order of the three steps matters.
    void startWith(const QStringList& zuvLines)
    {
        zuvtest::freshCurrentDir();
        pagetest::writeConfig("zuv", zuvLines);
        Config::createInstance();
    }

private slots:
    void initTestCase()
    {
        hub = std::make_unique<ViewController>();
        dialogs = std::make_unique<QSignalSpy>(hub.get(), &ViewController::openDialog);
    }

    void init()
    {
        edit = std::make_unique<TerminaisEdit>(hub.get());
        // Emptied after the editor is built, so a dialog raised during its construction would not
        // count against the test.
        dialogs->clear();
    }

    void cleanup() { edit.reset(); }

    void cleanupTestCase()
    {
        // The spy goes before the hub it is attached to.
        dialogs.reset();
        hub.reset();
    }

    void freshFormGivesTheRowsInitialTexts()
    {
        const QStringList expected = {"0.0.0.0", "0.0.0.0", "0.0.0.0", "",  "", "", "",
                                      "1",       "0.0.0.0", "",        "",  "", "", "1",
                                      "0",       "0",       "",        "0", ""};
        QCOMPARE(edit->getConfigs(), expected);
    }

    // Fills every row by its caption and compares the whole list, which ties each caption to its
    // position. Whoever uses getConfigs() goes by position alone, so a row moved in the list must
    // fail here.
    void configListFollowsTheRows()
    {
        row<IpEditRow>(edit.get(), "IP Servidor")->setText("192.168.0.10");
        row<IpEditRow>(edit.get(), "IP Terminal")->setText("192.168.0.50");
        row<IpEditRow>(edit.get(), "Máscara da rede")->setText("255.255.255.0");
        row<IpEditRow>(edit.get(), "Gateway")->setText("192.168.0.1");
        for (int i = 1; i <= 8; ++i)
            row<TextEditRow>(edit.get(), QString("Linha %1").arg(i))
                ->setText(QString("L%1").arg(i));
        // Fetched as the base type, since setText is all that is needed from these rows.
        row<BaseEditRow>(edit.get(), "Tempo de exibição")->setText("7");
        row<BaseEditRow>(edit.get(), "Contraste")->setText("40");
        row<BaseEditRow>(edit.get(), "Modo quieto")->setText("1");
        row<ComboBoxRow>(edit.get(), "Interface de rede")->setText("1");
        row<TextEditRow>(edit.get(), "SSID")->setText("loja");
        row<ComboBoxRow>(edit.get(), "Protocolo de segurança")->setText("3");
        row<PasswordRow>(edit.get(), "Senha")->setText("segredo");
        const QStringList expected = {"192.168.0.10",
                                      "192.168.0.50",
                                      "255.255.255.0",
                                      "L1",
                                      "L2",
                                      "L3",
                                      "L4",
                                      "7",
                                      "192.168.0.1",
                                      "L5",
                                      "L6",
                                      "L7",
                                      "L8",
                                      "40",
                                      "1",
                                      "1",
                                      "loja",
                                      "3",
                                      "segredo"};
        QCOMPARE(edit->getConfigs(), expected);
    }

    void rowsKeepTheTerminalsLimits_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("limit");
        QTest::addRow("SSID") << "SSID" << 32;
        QTest::addRow("Linha 1") << "Linha 1" << 20;
        QTest::addRow("Linha 8") << "Linha 8" << 20;
    }

    void rowsKeepTheTerminalsLimits()
    {
        QFETCH(QString, caption);
        QFETCH(int, limit);
        auto* text = row<TextEditRow>(edit.get(), caption);
        // Stops the test if no text row has this caption, before the pointer is used.
        QVERIFY(text);
        text->setText(QString(100, 'x'));
        QCOMPARE(text->text().size(), limit);
    }

    // A WPA passphrase has at most 63 characters, so a text of 100 has to be cut to that length
    // when it is set.
    void passwordKeepsAtMost63Characters()
    {
        auto* senha = row<PasswordRow>(edit.get(), "Senha");
        senha->setText(QString(100, 'k'));
        QCOMPARE(senha->text().size(), 63);
    }

    // The file stores the protocol by name and the form keeps its index in the list. Only the
    // exact names are known: another spelling, an empty value or a number gives 0, the entry for
    // no protection.
    void loadFromConfigTranslatesTheProtocolName_data()
    {
        QTest::addColumn<QString>("seguranca");
        QTest::addColumn<QString>("index");
        QTest::addRow("Nenhum") << "Nenhum"
                                << "0";
        QTest::addRow("WEP64") << "WEP64"
                               << "1";
        QTest::addRow("WEP128") << "WEP128"
                                << "2";
        QTest::addRow("WPA") << "WPA"
                             << "3";
        QTest::addRow("WPA2") << "WPA2"
                              << "4";
        QTest::addRow("lower case") << "wpa2"
                                    << "0";
        QTest::addRow("empty") << ""
                               << "0";
        // A number in the file is treated as an unknown name, so 4 does not select WPA2 here,
        // although the combo row itself would accept it as an index.
        QTest::addRow("an index") << "4"
                                  << "0";
    }

    void loadFromConfigTranslatesTheProtocolName()
    {
        QFETCH(QString, seguranca);
        QFETCH(QString, index);
        startWith({"seguranca=" + seguranca});
        // Starts from an index that is neither the first nor the last, so the cases expecting 0
        // prove that the old choice was replaced.
        row<ComboBoxRow>(edit.get(), "Protocolo de segurança")->setText("2");
        edit->loadFromConfig();
        // Position 17 in the list is the security protocol.
        QCOMPARE(edit->getConfigs().at(17), index);
    }

    void loadFromConfigFillsEveryRowButTheTerminalAddress()
    {
        // Nearly every value differs from the row's starting text, so a row that was skipped would
        // show. The second line is deliberately empty and must arrive as an empty text.
        startWith({"ip_servidor=192.168.1.2", "gateway=192.168.1.1", "netmask=255.255.0.0",
                   "tempo_exibicao=9", "contraste=55", "quieto=1", "interface=1", "ssid=mercado",
                   "seguranca=WPA", "senha=abc12345", "pub_linha1=Bem-vindo",
                   "pub_linha2=", "pub_linha3=Terca", "pub_linha4=Quarta", "pub_linha5=Quinta",
                   "pub_linha6=Sexta", "pub_linha7=Sabado", "pub_linha8=Domingo"});
        row<IpEditRow>(edit.get(), "IP Terminal")->setText("10.0.0.77");
        // Goes through the button rather than calling loadFromConfig(), which also proves that the
        // two are connected.
        click(edit.get(), "Carregar da configuração");
        const QStringList expected = {
            "192.168.1.2", "10.0.0.77", "255.255.0.0", "Bem-vindo",   "",
            "Terca",       "Quarta",    "9",           "192.168.1.1", "Quinta",
            "Sexta",       "Sabado",    "Domingo",     "55",          "1",
            "1",           "mercado",   "3",           "abc12345"};
        QCOMPARE(edit->getConfigs(), expected);
    }

    void commandsWithoutATerminalAskForOne_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addRow("Enviar") << "Enviar";
        QTest::addRow("Remover") << "Remover";
    }

    // A new editor has no terminal chosen. Each command must then do nothing but ask for one: a
    // single dialog, no removal signal, and no log line announcing a send.
    void commandsWithoutATerminalAskForOne()
    {
        QFETCH(QString, caption);
        QSignalSpy removed(edit.get(), &TerminaisEdit::removerTerminal);
        QSignalSpy lines(Log::instance(), &Log::newLog);
        click(edit.get(), caption);
        QCOMPARE(dialogs->count(), 1);
        QCOMPARE(dialogs->at(0).at(0).toString(), QString("Selecione um terminal"));
        QCOMPARE(dialogs->at(0).at(1).toBool(), false);
        QCOMPARE(removed.count(), 0);
        QVERIFY(!anyLineContains(lines, "Enviando configuracoes"));
    }

    // Sending to all is the one send command that works with nothing chosen. It starts straight
    // away, and the log line is the proof.
    void sendToAllNeedsNoTerminal()
    {
        QSignalSpy lines(Log::instance(), &Log::newLog);
        click(edit.get(), "Enviar para todos");
        QCOMPARE(dialogs->count(), 0);
        QVERIFY(anyLineContains(lines, "Enviando configuracoes para todos terminais"));
    }

    // For a disconnected terminal the header is filled from the record alone. No configuration or
    // version is requested, so there is no error dialog, and the form keeps what it held.
    void disconnectedTerminalShowsItsFactsOnly()
    {
        Terminal terminal;
        terminal.ip = "10.0.0.5";
        terminal.port = "40123";
        terminal.versao_firmware = "2.1.7";
        terminal.ultimo_codigo_consultado = "7891000100103";
        terminal.ultima_conexao = QDateTime(QDate(2024, 2, 6), QTime(12, 9, 30));
        terminal.desconectado = true;
        // A text that no terminal would supply. Finding it again at the end shows that loading
        // didn't clear or overwrite the form.
        row<TextEditRow>(edit.get(), "Linha 1")->setText("mantida");
        QSignalSpy lines(Log::instance(), &Log::newLog);

        edit->loadTerminal(&terminal);
        const QStringList labels = labelTexts(edit->findChild<TerminaisEditHeader*>());
        // Each entry is a QString because the last one is computed and a braced list needs a
        // single type. That last fact also fixes the date format the header uses.
        for (const QString& fact :
             {QString("10.0.0.5"), QString("40123"), QString("2.1.7"), QString("7891000100103"),
              terminal.ultima_conexao.toString(Qt::TextDate)})
            QVERIFY2(labels.contains(fact), qPrintable(fact));
        QVERIFY(!anyLineContains(lines, "Solicitada configuracao"));
        QVERIFY(!anyLineContains(lines, "Solicitada versao"));
        QCOMPARE(dialogs->count(), 0);
        QCOMPARE(row<TextEditRow>(edit.get(), "Linha 1")->text(), QString("mantida"));
    }

    // The address is expected not to answer, so the configuration query fails. Exactly one dialog
    // reports it, and both the form and the terminal record stay as they were.
    void unreachableTerminalReportsTheError()
    {
        Terminal terminal;
        terminal.ip = "10.255.255.1";
        terminal.port = "6000";
        terminal.versao = "zuv5000";
        terminal.versao_firmware = "1.0";
        terminal.desconectado = false;
        row<TextEditRow>(edit.get(), "Linha 2")->setText("mantida");
        QSignalSpy lines(Log::instance(), &Log::newLog);

        edit->loadTerminal(&terminal);
        // The failure arrives later through the event loop and may need a connection timeout,
        // hence up to 15 seconds. The checks that follow rely on it having arrived.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->count(), 1, 15000);
        QVERIFY(anyLineContains(lines, "::ERROR :: Erro ao obter configuracao'"));
        QCOMPARE(dialogs->at(0).at(0).toString(), QString("Erro ao obter configuração."));
        QCOMPARE(row<TextEditRow>(edit.get(), "Linha 2")->text(), QString("mantida"));
        // No version answer: the record keeps its versions and the header shows them.
        QCOMPARE(terminal.versao_firmware, QString("1.0"));
        const QStringList labels = labelTexts(edit->findChild<TerminaisEditHeader*>());
        QVERIFY(labels.contains("10.255.255.1"));
        QVERIFY(labels.contains("1.0"));
    }

    void removerClearsTheHeaderAndTheForm()
    {
        Terminal terminal;
        terminal.ip = "10.0.0.7";
        terminal.port = "40125";
        terminal.versao_firmware = "2.1.7";
        // Marked as disconnected so that loading sends no query whose answer could change the form
        // during the test.
        terminal.desconectado = true;
        edit->loadTerminal(&terminal);
        // Set after loading, so there is something in the form for the removal to clear.
        row<TextEditRow>(edit.get(), "Linha 1")->setText("OFERTA");
        row<IpEditRow>(edit.get(), "Gateway")->setText("10.0.0.1");
        QSignalSpy removed(edit.get(), &TerminaisEdit::removerTerminal);

        click(edit.get(), "Remover");
        QCOMPARE(removed.count(), 1);
        // The signal identifies the terminal by its address, which has to be read before the
        // header is cleared.
        QCOMPARE(removed.at(0).at(0).toString(), QString("10.0.0.7"));
        const QStringList labels = labelTexts(edit->findChild<TerminaisEditHeader*>());
        for (const QString& fact : {"10.0.0.7", "40125", "2.1.7"})
            QVERIFY2(!labels.contains(fact), qPrintable(fact));
        QCOMPARE(row(edit.get(), "Linha 1")->text(), QString());
        QCOMPARE(row(edit.get(), "Gateway")->text(), QString("0.0.0.0"));
        // Nothing chosen any more: the commands ask for a terminal again.
        click(edit.get(), "Remover");
        // The removal count is still 1 from the first click, and the single dialog belongs to the
        // second, so the first removal asked nothing.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(dialogs->count(), 1);
        QCOMPARE(dialogs->at(0).at(0).toString(), QString("Selecione um terminal"));
    }

    // The record gets only an address and a port. Its dates are left invalid, and an invalid
    // QDateTime turns into an empty string, so the header must show blanks there and not a made-up
    // date.
    void headerShowsInvalidDatesEmpty()
    {
        Terminal terminal;
        terminal.ip = "10.0.0.6";
        terminal.port = "1";
        terminal.desconectado = true;
        edit->loadTerminal(&terminal);
        auto* header = edit->findChild<TerminaisEditHeader*>();
        // Counts the empty labels in the whole header, captions included. Adding a fact to the
        // header that may be blank changes the expected number.
        int empty = 0;
        for (QLabel* label : header->findChildren<QLabel*>())
            empty += label->text().isEmpty() ? 1 : 0;
        // Firmware, three dates and the last code.
        QCOMPARE(empty, 5);
    }
};

// The generated moc code is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
ZUV_TEST_MAIN(TerminaisEditTest)
#include "TerminaisEditTest.moc"
