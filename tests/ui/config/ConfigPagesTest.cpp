/*
 * Drives the configuration pages as a user would: a config.ini is written, a page is built, rows
 * found by caption are edited, "Salvar" is pressed, and then the dialog, the store and the file
 * are checked. One ViewController and one spy on its dialogs serve the whole run, while startWith
 * gives a test its own folder, store and empty spy. The store must be created after the file is
 * written and before the page is built, since the page shows what the store has read. Checks on
 * the file often retry, because the store's write can still be pending when the click returns.
 */
#include "Config.h"
#include "Log.h"
#include "MainWindow.h"
#include "PageTestHelpers.h"
#include "ReadOnlyFile.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "ViewController.h"
#include "config/BalancaConfig.h"
#include "config/ConfigPage.h"
#include "config/MensagemConfig.h"
#include "config/SistemaConfig.h"
#include "config/ZuvConfig.h"
#include "rows/BaseEditRow.h"
#include "rows/CheckBoxRow.h"
#include "rows/ComboBoxRow.h"
#include "rows/FilePickerRow.h"
#include "rows/IpEditRow.h"
#include "rows/PasswordRow.h"
#include "rows/SpinBoxRow.h"
#include "rows/TextEditRow.h"
#include "widgets/Button.h"
#include "widgets/HelpPanel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using pagetest::logged;
using pagetest::row;
using pagetest::stored;

class ConfigPagesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ViewController> hub;
    // Records the hub's openDialog signals. It is cleared by startWith, so that the two expect
    // functions can ask for exactly one dialog.
    std::unique_ptr<QSignalSpy> dialogs;
    // Taken when the test object is built, before a test can change the variable, and put back by
    // cleanup().
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");

    // A fresh folder with this config.ini, and a store that has just read it.
    void startWith(const QString& group, const QStringList& lines)
    {
        // With an empty list no file is written and `group` is not used; the pages then show their
        // defaults.
        zuvtest::freshCurrentDir();
        if (!lines.isEmpty())
            pagetest::writeConfig(group, lines);
        // A new store is needed each time, since the one from the previous test holds values read
        // in another folder.
        Config::createInstance();
        // The hub is shared, so dialogs from earlier tests would otherwise be counted in this one.
        dialogs->clear();
    }

    void clickSalvar(QWidget* page) { pagetest::click(page, "Salvar"); }

    // One of the two pages with a help panel: 0 the scale page, 1 the message page.
    std::unique_ptr<QWidget> helpPage(int page)
    {
        if (page == 0)
            return std::make_unique<BalancaConfig>(hub.get());
        return std::make_unique<MensagemConfig>(hub.get());
    }

    // Writes "estragado" to the keys on disk once the store's pending write is out.
    static void spoil(const QString& group, const QStringList& keys)
    {
        // Lets the store's pending write happen first. If it came after the spoiling, it would
        // replace "estragado" and the test would pass even though the page had written nothing.
        QCoreApplication::processEvents();
        // The local QSettings writes its changes when it is destroyed, so the file holds the
        // spoiled values once the function returns.
        QSettings file("config.ini", QSettings::IniFormat);
        for (const QString& key : keys)
            file.setValue(group + "/" + key, "estragado");
    }

    // Builds the page that edits the given group. A name other than the three tested here, such as
    // "sistema", gives the system page.
    std::unique_ptr<QWidget> pageFor(const QString& group)
    {
        if (group == "zuv")
            return std::make_unique<ZuvConfig>(hub.get());
        if (group == "balanca")
            return std::make_unique<BalancaConfig>(hub.get());
        if (group == "custom_display")
            return std::make_unique<MensagemConfig>(hub.get());
        return std::make_unique<SistemaConfig>(hub.get());
    }

    // A failed save must open one dialog and no more. The first text check rejects the success
    // message outright; the second asks for the words that say the save failed.
    void expectSaveError()
    {
        QCOMPARE(dialogs->count(), 1);
        const QString text = dialogs->at(0).at(0).toString();
        QVERIFY2(text != "Configuração salva", qPrintable(text));
        QVERIFY2(text.contains("não foi salva"), qPrintable(text));
    }

    // One dialog with exactly this text. The false second argument makes it a plain notice.
    void expectConfirmation()
    {
        QCOMPARE(dialogs->count(), 1);
        QCOMPARE(dialogs->at(0).at(0).toString(), QString("Configuração salva"));
        QCOMPARE(dialogs->at(0).at(1).toBool(), false);
    }

private slots:
    void initTestCase()
    {
        // The hub lasts for the whole run, so a state such as an active automatic import carries
        // over. Tests that save the system switches with new values turn the import off again at
        // their end.
        hub = std::make_unique<ViewController>();
        dialogs = std::make_unique<QSignalSpy>(hub.get(), &ViewController::openDialog);
    }

    // Tests may point the protection key elsewhere; every test starts from the usual place.
    void cleanup() { qputenv("XDG_CONFIG_HOME", configHome); }

    void cleanupTestCase()
    {
        // The spy watches the hub, so it goes first.
        dialogs.reset();
        hub.reset();
    }

    void zuvDefaultsSaveEveryKeyAndNenhum()
    {
        startWith("zuv", {});
        ZuvConfig page(hub.get());
        auto* protocolo = row<ComboBoxRow>(&page, "Protocolo de segurança");
        QVERIFY(protocolo);
        QCOMPARE(protocolo->currentText(), QString("Nenhum"));

        // Spoil the file behind the store's back: an unchanged page still writes every key.
        QStringList keys = {"ip_servidor",    "gateway",   "netmask", "contraste", "quieto",
                            "tempo_exibicao", "interface", "ssid",    "seguranca", "senha"};
        // Adds pub_linha1 to pub_linha8 to the ten names above, which makes 18 keys.
        for (int i = 1; i <= 8; ++i)
            keys << QString("pub_linha%1").arg(i);
        // The page was built before this, so its rows still hold the defaults. A key that is
        // "estragado" after the save is one that the page did not write.
        spoil("zuv", keys);

        clickSalvar(&page);
        expectConfirmation();
        // Retries until the write reaches the disk. The other keys are expected in the same write,
        // so they are read without waiting.
        QTRY_COMPARE(stored("zuv", "seguranca"), QString("Nenhum"));
        for (const QString& key : keys)
            QVERIFY2(stored("zuv", key) != "estragado", qPrintable(key));
        // The two combo boxes are stored differently: the interface as its index, the security
        // protocol as its text.
        QCOMPARE(stored("zuv", "interface"), QString("0"));
        // An empty row must write an empty value, not leave the old one in the file.
        QCOMPARE(stored("zuv", "pub_linha1"), QString());
    }

    void zuvLoadsAndSavesEveryRow()
    {
        // 40 characters, to show that the row does not cut the text when it loads or when it
        // saves.
        const QString longLine = "uma linha bem maior que vinte caracteres";
        startWith("zuv", {"ip_servidor=192.168.0.10", "gateway=192.168.0.1",
                          "netmask=255.255.255.0", "contraste=70", "quieto=1", "tempo_exibicao=5",
                          "interface=1", "ssid=loja-wifi", "seguranca=WPA2", "senha=segredo",
                          "pub_linha1=" + longLine, "pub_linha8=Oferta"});
        ZuvConfig page(hub.get());
        QCOMPARE(row<IpEditRow>(&page, "IP Servidor")->text(), QString("192.168.0.10"));
        QCOMPARE(row<IpEditRow>(&page, "IP Gateway")->text(), QString("192.168.0.1"));
        QCOMPARE(row<IpEditRow>(&page, "Máscara de\nrede")->text(), QString("255.255.255.0"));
        QCOMPARE(row<SpinBoxRow>(&page, "Contraste")->text(), QString("70"));
        QCOMPARE(row<CheckBoxRow>(&page, "Modo quieto")->text(), QString("1"));
        QCOMPARE(row<SpinBoxRow>(&page, "Tempo de exibição (segundos)")->text(), QString("5"));
        // The file holds the index 1, for which the row shows the second choice.
        QCOMPARE(row<ComboBoxRow>(&page, "Interface")->currentText(), QString("Wi-Fi"));
        QCOMPARE(row<TextEditRow>(&page, "SSID")->text(), QString("loja-wifi"));
        QCOMPARE(row<ComboBoxRow>(&page, "Protocolo de segurança")->currentText(), QString("WPA2"));
        QCOMPARE(row<PasswordRow>(&page, "Senha")->text(), QString("segredo"));
        QCOMPARE(row<TextEditRow>(&page, "Linha 1")->text(), longLine);
        QCOMPARE(row<TextEditRow>(&page, "Linha 8")->text(), QString("Oferta"));

        // One empty row and one filled row are changed; the values checked below for the others
        // must come back as they were read.
        row<TextEditRow>(&page, "Linha 3")->setText("Promoção");
        row<IpEditRow>(&page, "IP Servidor")->setText("10.0.0.2");
        clickSalvar(&page);
        expectConfirmation();
        QTRY_COMPARE(stored("zuv", "ip_servidor"), QString("10.0.0.2"));
        QCOMPARE(stored("zuv", "gateway"), QString("192.168.0.1"));
        QCOMPARE(stored("zuv", "netmask"), QString("255.255.255.0"));
        QCOMPARE(stored("zuv", "contraste"), QString("70"));
        QCOMPARE(stored("zuv", "quieto"), QString("1"));
        QCOMPARE(stored("zuv", "tempo_exibicao"), QString("5"));
        QCOMPARE(stored("zuv", "interface"), QString("1"));
        QCOMPARE(stored("zuv", "ssid"), QString("loja-wifi"));
        QCOMPARE(stored("zuv", "seguranca"), QString("WPA2"));
        QCOMPARE(stored("zuv", "pub_linha1"), longLine);
        QCOMPARE(stored("zuv", "pub_linha3"), QString("Promoção"));
        QCOMPARE(stored("zuv", "pub_linha8"), QString("Oferta"));
        // The password is read back through the store. Saving it depends on the protection key, so
        // its raw form in the file is not compared here.
        QCOMPARE(Config::instance()->zuv("senha"), QString("segredo"));
    }

    // The stored text must match a choice exactly. "wpa2" differs in case and "4" is an index, so
    // both show "Nenhum", and saving the untouched page then replaces them in the file.
    void zuvSeguranca_data()
    {
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("saved");
        QTest::addRow("WPA2") << "WPA2"
                              << "WPA2";
        QTest::addRow("WEP64") << "WEP64"
                               << "WEP64";
        QTest::addRow("lower case not recognised") << "wpa2"
                                                   << "Nenhum";
        QTest::addRow("index not recognised") << "4"
                                              << "Nenhum";
        QTest::addRow("empty") << ""
                               << "Nenhum";
    }

    void zuvSeguranca()
    {
        QFETCH(QString, storedText);
        QFETCH(QString, saved);
        startWith("zuv", {"seguranca=" + storedText});
        ZuvConfig page(hub.get());
        // The same value is expected on screen and in the file, because the choice is saved as the
        // text it shows.
        QCOMPARE(row<ComboBoxRow>(&page, "Protocolo de segurança")->currentText(), saved);
        clickSalvar(&page);
        QTRY_COMPARE(stored("zuv", "seguranca"), saved);
    }

    // The stored text is read as an index. "abc" gives 0 and so "Ethernet"; 5 lies past the last
    // choice, so nothing is selected, the row shows an empty text and -1 is saved, the index of a
    // combo box without a selection.
    void zuvInterface_data()
    {
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        QTest::addRow("Wi-Fi") << "1"
                               << "Wi-Fi"
                               << "1";
        QTest::addRow("Ethernet") << "0"
                                  << "Ethernet"
                                  << "0";
        QTest::addRow("not a number") << "abc"
                                      << "Ethernet"
                                      << "0";
        QTest::addRow("out of range") << "5"
                                      << ""
                                      << "-1";
    }

    void zuvInterface()
    {
        QFETCH(QString, storedText);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        startWith("zuv", {"interface=" + storedText});
        ZuvConfig page(hub.get());
        QCOMPARE(row<ComboBoxRow>(&page, "Interface")->currentText(), shown);
        clickSalvar(&page);
        QTRY_COMPARE(stored("zuv", "interface"), saved);
    }

    // The row keeps the contrast between 1 and 99: a stored 0 becomes 1, 150 becomes 99 and 42
    // stays. The value is held in range on loading, so saving an untouched page also corrects the
    // file.
    void zuvContraste_data()
    {
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("saved");
        QTest::addRow("zero") << "0"
                              << "1";
        QTest::addRow("above range") << "150"
                                     << "99";
        QTest::addRow("in range") << "42"
                                  << "42";
    }

    void zuvContraste()
    {
        QFETCH(QString, storedText);
        QFETCH(QString, saved);
        startWith("zuv", {"contraste=" + storedText});
        ZuvConfig page(hub.get());
        QCOMPARE(row<SpinBoxRow>(&page, "Contraste")->text(), saved);
        clickSalvar(&page);
        QTRY_COMPARE(stored("zuv", "contraste"), saved);
    }

    // Both "1" and "true" check the box, and the row reports "1" or "0". This page nevertheless
    // writes "true" or "false", so a stored "1" comes back as "true" after a save.
    void balancaFlag_data()
    {
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        QTest::addRow("1 checks") << "1"
                                  << "1"
                                  << "true";
        QTest::addRow("true checks") << "true"
                                     << "1"
                                     << "true";
        QTest::addRow("false") << "false"
                               << "0"
                               << "false";
        QTest::addRow("empty") << ""
                               << "0"
                               << "false";
    }

    void balancaFlag()
    {
        QFETCH(QString, storedText);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        startWith("balanca", {"custom_exibir_balanca=" + storedText});
        BalancaConfig page(hub.get());
        QCOMPARE(row<CheckBoxRow>(&page, "Exibir mensagens da balança")->text(), shown);
        clickSalvar(&page);
        QTRY_COMPARE(stored("balanca", "custom_exibir_balanca"), saved);
    }

    // The second case makes sure that empty texts stay empty and are not replaced by a default.
    void balancaTexts_data()
    {
        QTest::addColumn<QString>("bandeira");
        QTest::addColumn<QString>("mascara");
        QTest::addRow("scale mask") << "2"
                                    << "BCCCCCPPPPPPD";
        QTest::addRow("empty flag and mask") << ""
                                             << "";
    }

    void balancaTexts()
    {
        QFETCH(QString, bandeira);
        QFETCH(QString, mascara);
        startWith("balanca", {"bandeira=" + bandeira, "formato_balanca=" + mascara,
                              "custom_balanca1=[nome]", "custom_balanca4=R$ [preco_balanca]"});
        BalancaConfig page(hub.get());
        QCOMPARE(row<TextEditRow>(&page, "Bandeira")->text(), bandeira);
        QCOMPARE(row<TextEditRow>(&page, "Máscara")->text(), mascara);
        QCOMPARE(row<TextEditRow>(&page, "Linha 1")->text(), QString("[nome]"));
        row<TextEditRow>(&page, "Linha 2")->setText("Peso [peso]");
        clickSalvar(&page);
        expectConfirmation();
        QTRY_COMPARE(stored("balanca", "custom_balanca2"), QString("Peso [peso]"));
        QCOMPARE(stored("balanca", "bandeira"), bandeira);
        QCOMPARE(stored("balanca", "formato_balanca"), mascara);
        QCOMPARE(stored("balanca", "custom_balanca1"), QString("[nome]"));
        QCOMPARE(stored("balanca", "custom_balanca4"), QString("R$ [preco_balanca]"));
    }

    // Here too "1" is written back as "true". Both an empty value and "0" leave the box unchecked
    // and are saved as "false".
    void mensagemFlag_data()
    {
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("saved");
        QTest::addRow("1 checks") << "1"
                                  << "true";
        QTest::addRow("true") << "true"
                              << "true";
        QTest::addRow("empty unchecks") << ""
                                        << "false";
        QTest::addRow("0 unchecks") << "0"
                                    << "false";
    }

    void mensagemFlag()
    {
        QFETCH(QString, storedText);
        QFETCH(QString, saved);
        startWith("custom_display",
                  {"custom_exibir_sem_valor=" + storedText, "custom_linha1=[nome]",
                   "custom_linha2=Varejo [preco_varejo]", "custom_linha3="});
        MensagemConfig page(hub.get());
        QCOMPARE(row<TextEditRow>(&page, "Linha 2")->text(), QString("Varejo [preco_varejo]"));
        row<TextEditRow>(&page, "Linha 4")->setText("[ibptax]");
        clickSalvar(&page);
        expectConfirmation();
        QTRY_COMPARE(stored("custom_display", "custom_exibir_sem_valor"), saved);
        QCOMPARE(stored("custom_display", "custom_linha1"), QString("[nome]"));
        QCOMPARE(stored("custom_display", "custom_linha2"), QString("Varejo [preco_varejo]"));
        QCOMPARE(stored("custom_display", "custom_linha3"), QString());
        QCOMPARE(stored("custom_display", "custom_linha4"), QString("[ibptax]"));
    }

    // The lengths pin the size of the help texts, so a change to the wording needs a new number
    // here.
    void helpPanelsAreReadOnly_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("title");
        QTest::addRow("balanca") << 0 << 1036 << "Código de barras de balança:";
        QTest::addRow("mensagem") << 1 << 722 << "Customização de texto de display:";
    }

    void helpPanelsAreReadOnly()
    {
        QFETCH(int, page);
        QFETCH(int, length);
        QFETCH(QString, title);
        // No lines are given, so the group name has no effect; the call is made for the fresh
        // folder and store.
        startWith("zuv", {});
        std::unique_ptr<QWidget> widget = helpPage(page);
        QCOMPARE((page == 0 ? BalancaConfig::helpText : MensagemConfig::helpText).size(), length);
        auto* help = widget->findChild<QTextEdit*>();
        QVERIFY(help);
        QVERIFY(help->isReadOnly());
        const QString before = help->toPlainText();
        QVERIFY(before.startsWith(title));
        // Typed keys must not reach the text, and saving must not change it either; the comparison
        // after the click covers both.
        QTest::keyClicks(help, "xyz");
        clickSalvar(widget.get());
        QCOMPARE(help->toPlainText(), before);
    }

    void helpPanelsDrawTheirBox_data()
    {
        QTest::addColumn<int>("page");
        QTest::addRow("balanca") << 0;
        QTest::addRow("mensagem") << 1;
    }

    void helpPanelsDrawTheirBox()
    {
        QFETCH(int, page);
        startWith("zuv", {});
        std::unique_ptr<QWidget> widget = helpPage(page);
        widget->resize(1000, 500);
        widget->show();
        // Waits until the window is on screen, so that the layout is done and the panel has its
        // final place and height when the point below is worked out.
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        auto* panel = widget->findChild<HelpPanel*>();
        QVERIFY(panel);
        const QImage picture = widget->grab().toImage();
        // Between the panel's edge and its text viewer, away from the rounded corners.
        const QPoint inBox = panel->mapTo(widget.get(), QPoint(4, panel->height() / 2));
        // The colour has to come from the panel's own painting, since the point lies outside the
        // text viewer. For a panel 400 high it is (4, 200) in the panel, mapped to the page
        // because the picture is of the whole page.
        QCOMPARE(picture.pixelColor(inBox).name(), QString("#8e9efd"));
    }

    // The interval is held between 1 and 99 minutes: 3600 becomes 99, "abc" counts as 0 and is
    // raised to 1, and 15 stays. The untouched page saves the value it shows.
    void sistemaInterval_data()
    {
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("saved");
        QTest::addRow("default 3600 held at 99") << "3600"
                                                 << "99";
        QTest::addRow("not a number") << "abc"
                                      << "1";
        QTest::addRow("in range") << "15"
                                  << "15";
    }

    void sistemaInterval()
    {
        QFETCH(QString, storedText);
        QFETCH(QString, saved);
        startWith("sistema", {"importacao_automatica_intervalo=" + storedText});
        SistemaConfig page(hub.get());
        QCOMPARE(row<SpinBoxRow>(&page, "Intervalo (minutos)")->text(), saved);
        clickSalvar(&page);
        expectConfirmation();
        QTRY_COMPARE(stored("sistema", "importacao_automatica_intervalo"), saved);
    }

    // The two switches are independent, so the four combinations are tried, including deletion on
    // while import is off.
    void sistemaSwitchesTheHubsImport_data()
    {
        QTest::addColumn<QString>("importacao");
        QTest::addColumn<QString>("exclusao");
        QTest::addRow("both on") << "1"
                                 << "1";
        QTest::addRow("import on, delete off") << "1"
                                               << "0";
        QTest::addRow("both off") << "0"
                                  << "0";
        QTest::addRow("import off, delete on") << "0"
                                               << "1";
    }

    void sistemaSwitchesTheHubsImport()
    {
        QFETCH(QString, importacao);
        QFETCH(QString, exclusao);
        // The opposite state first, so the switch has something to change.
        startWith("sistema", {});
        // The import is turned on when the case expects it off, and the other way round. Without
        // this the state could be right by chance and the save would prove nothing.
        hub->dbController.enableAutoImport(importacao != "1");
        // The file gets values that differ from those typed later. The interval 3600 is shown as
        // 99, so a 7 in the log can only come from the edited row.
        startWith("sistema",
                  {"importacao_automatica=" + importacao, "exclusao_automatica=" + exclusao,
                   "importacao_automatica_intervalo=3600",
                   "importacao_automatica_dir=C:/import/import.csv"});
        SistemaConfig page(hub.get());
        QCOMPARE(row<CheckBoxRow>(&page, "Importação automática")->text(), importacao);
        QCOMPARE(row<CheckBoxRow>(&page, "Excluir o arquivo após importação")->text(), exclusao);
        QCOMPARE(row<FilePickerRow>(&page, "Caminho do arquivo")->text(),
                 QString("C:/import/import.csv"));

        // Edited values must be in the store before the controller reads them.
        const QString path = QDir::current().filePath("novo.csv");
        row<FilePickerRow>(&page, "Caminho do arquivo")->setText(path);
        row<SpinBoxRow>(&page, "Intervalo (minutos)")->setText("7");
        // Connected after the setup, so that log lines from the first enableAutoImport call cannot
        // satisfy the checks.
        QSignalSpy lines(Log::instance(), &Log::newLog);
        clickSalvar(&page);
        expectConfirmation();

        QCOMPARE(hub->dbController.isAutoImportActive(), importacao == "1");
        // The interval and the path are looked for just when the import is switched on, while the
        // line about deletion is expected in both states.
        if (importacao == "1") {
            QVERIFY(logged(lines, "Intervalo de tempo da importacao (minutos): 7"));
            QVERIFY(logged(lines, "Arquivo de importacao automatica: " + path));
        }
        QVERIFY(logged(lines, exclusao == "1" ? "Exclusão automática do arquivo habilitada"
                                              : "Exclusão automática do arquivo desabilitada"));
        // This page keeps its switches as "1" and "0", unlike the scale and message pages, which
        // write "true" and "false".
        QTRY_COMPARE(stored("sistema", "importacao_automatica"), importacao);
        QCOMPARE(stored("sistema", "exclusao_automatica"), exclusao);
        QCOMPARE(stored("sistema", "importacao_automatica_dir"), path);
        QCOMPARE(stored("sistema", "importacao_automatica_intervalo"), QString("7"));
        // Leaves the shared hub without an active import for the tests that follow.
        hub->dbController.enableAutoImport(false);
    }

    // Names the keys that each of three pages must write even if nothing was edited. The "zuv"
    // group is covered by zuvDefaultsSaveEveryKeyAndNenhum.
    void unchangedPagesWriteEveryKey_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("keys");
        QTest::addRow("balanca") << "balanca" << QStringList{"bandeira",
                                                             "formato_balanca",
                                                             "custom_exibir_balanca",
                                                             "custom_balanca1",
                                                             "custom_balanca2",
                                                             "custom_balanca3",
                                                             "custom_balanca4"};
        QTest::addRow("custom_display")
            << "custom_display"
            << QStringList{"custom_linha1", "custom_linha2", "custom_linha3", "custom_linha4",
                           "custom_exibir_sem_valor"};
        QTest::addRow("sistema") << "sistema"
                                 << QStringList{"importacao_automatica", "exclusao_automatica",
                                                "importacao_automatica_dir",
                                                "importacao_automatica_intervalo"};
    }

    void unchangedPagesWriteEveryKey()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, keys);
        startWith(group, {});
        // The page must exist before the file is spoiled. Built from a store that had read
        // "estragado", it could show that text and write it back.
        std::unique_ptr<QWidget> page = pageFor(group);
        // Spoil the file behind the store's back: only what the page writes replaces it.
        spoil(group, keys);
        clickSalvar(page.get());
        expectConfirmation();
        // Waits for the first key, then expects the rest from the same write.
        QTRY_VERIFY(stored(group, keys.first()) != "estragado");
        for (const QString& key : keys)
            QVERIFY2(stored(group, key) != "estragado", qPrintable(key));
        // Saving the system page passes its switches on to the shared hub, so the import is turned
        // off whatever the defaults were.
        hub->dbController.enableAutoImport(false);
    }

    // One text row for each page, with the key it is saved under; the key is needed for the file
    // check and for the expected log line.
    void readOnlyFileFailsTheSaveAndKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::addRow("zuv") << "zuv"
                             << "SSID"
                             << "ssid";
        QTest::addRow("balanca") << "balanca"
                                 << "Linha 2"
                                 << "custom_balanca2";
        QTest::addRow("mensagem") << "custom_display"
                                  << "Linha 4"
                                  << "custom_linha4";
        QTest::addRow("sistema") << "sistema"
                                 << "Caminho do arquivo"
                                 << "importacao_automatica_dir";
    }

    void readOnlyFileFailsTheSaveAndKeepsWhatWasTyped()
    {
        QFETCH(QString, group);
        QFETCH(QString, caption);
        QFETCH(QString, key);
        startWith(group, {});
        std::unique_ptr<QWidget> page = pageFor(group);
        // A path in the current folder suits the file row as well as the plain text rows. Its last
        // part, "digitado", is what the raw file is searched for.
        const QString typed = QDir::current().filePath("digitado");
        BaseEditRow* edit = row<BaseEditRow>(page.get(), caption);
        QVERIFY(edit);
        edit->setText(typed);
        QSignalSpy lines(Log::instance(), &Log::newLog);
        {
            // The guard lasts for this block, so just the click runs against the read-only file.
            // active() is checked first: if the file could still be written, the save would
            // succeed and the checks below would fail for the wrong reason.
            zuvtest::ReadOnlyFile readOnly("config.ini");
            QVERIFY(readOnly.active());
            clickSalvar(page.get());
        }
        expectSaveError();
        // The row must keep the text after the failure, so that the user can try again without
        // typing it anew.
        QCOMPARE(edit->text(), typed);
        // The file is looked at twice: through its key, and as raw text in case the value was
        // written somewhere else.
        QVERIFY(stored(group, key) != typed);
        QVERIFY(!zuvtest::readFile("config.ini").contains("digitado"));
        // The log has to name the group and the key, for example "[zuv] ssid", so that it shows
        // which value was lost.
        QVERIFY(logged(lines,
                       "config.ini não pode ser gravado: [" + group + "] " + key + " não salvo"));
    }

    void passwordWithoutKeyFailsTheSave()
    {
        startWith("zuv", {});
        // No key can be made: its folder would be under a plain file.
        zuvtest::writeFile("arquivo", "x");
        // "arquivo" is a plain file, so a folder cannot be created below it. cleanup() restores
        // the variable for the next test.
        qputenv("XDG_CONFIG_HOME", QDir::current().filePath("arquivo").toLocal8Bit());
        ZuvConfig page(hub.get());
        row<PasswordRow>(&page, "Senha")->setText("semChave");
        row<TextEditRow>(&page, "SSID")->setText("loja-wifi");
        clickSalvar(&page);
        expectSaveError();
        // The row keeps the password for another try, but the store must not hold it.
        QCOMPARE(row<PasswordRow>(&page, "Senha")->text(), QString("semChave"));
        QCOMPARE(Config::instance()->zuv("senha"), QString());
        // A password that cannot be protected does not hold back the other rows; they are saved
        // although the dialog reports an error.
        QCOMPARE(stored("zuv", "ssid"), QString("loja-wifi"));
        // The password must not fall back to plain text in the file when there is no key.
        QVERIFY(!zuvtest::readFile("config.ini").contains("semChave"));
    }

    // Each length is more than the terminal takes for that text. The page does not enforce such a
    // limit, so the store must keep the full text.
    void zuvStoresTextsLongerThanTheTerminalTakes_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("length");
        QTest::addRow("SSID") << "SSID"
                              << "ssid" << 40;
        QTest::addRow("Senha") << "Senha"
                               << "senha" << 70;
        QTest::addRow("Linha 8") << "Linha 8"
                                 << "pub_linha8" << 25;
    }

    void zuvStoresTextsLongerThanTheTerminalTakes()
    {
        QFETCH(QString, caption);
        QFETCH(QString, key);
        QFETCH(int, length);
        startWith("zuv", {});
        ZuvConfig page(hub.get());
        const QString text(length, 'x');
        BaseEditRow* edit = row<BaseEditRow>(&page, caption);
        QVERIFY(edit);
        edit->setText(text);
        clickSalvar(&page);
        // The store has the new value as soon as the click returns; the file may get it later,
        // hence the retry below.
        QCOMPARE(Config::instance()->zuv(key), text);
        // The password is left out because its text is not expected in readable form in the file.
        if (key != "senha")
            QTRY_COMPARE(stored("zuv", key), text);
    }

    // From the window as the program starts it: the menu's "Configuração", the "Sistema"
    // tab, "Selecione arquivo", Cancel in the picker, then "Salvar".
    void sistemaPickerCancelKeepsThePath()
    {
        const QString path = "/srv/import/produtos.csv";
        startWith("sistema", {"importacao_automatica_dir=" + path});
        MainWindow window(hub.get());
        window.resize(1000, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(uitest::button(&window, "Configuração"), Qt::LeftButton);
        auto* tabs = window.findChild<QTabWidget*>();
        QVERIFY(tabs);
        QTabBar* bar = tabs->tabBar();
        // Tab 3 is the fourth one. The click goes to the middle of its rectangle, so the tab is
        // changed by the mouse as a user would do it, and the title check confirms that the right
        // one was hit.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("Sistema"));
        // Later lookups start from this page and not from the window, because the other tabs have
        // a "Salvar" button too.
        QWidget* page = tabs->currentWidget();
        auto* picker = row<FilePickerRow>(page, "Caminho do arquivo");
        QVERIFY(picker);
        QCOMPARE(picker->text(), path);

        // Shared with the timer's handler by reference, which is valid because the click that
        // opens the picker returns before this function ends.
        bool cancelled = false;
        // The picker is modal: press its Cancel from inside its own event loop.
        QTimer::singleShot(0, &window, [&cancelled]() {
            // Up to 250 rounds of 20 ms, about 5 s, for the picker to appear.
            for (int i = 0; i < 250 && !cancelled; ++i) {
                // The result is null while there is no modal window or while it is of another
                // type, and the button box is looked for just when the dialog exists.
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
                if (buttons && buttons->button(QDialogButtonBox::Cancel)) {
                    // Set before the click, since the click closes the picker and ends the event
                    // loop that this handler runs in.
                    cancelled = true;
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                    return;
                }
                // Waiting with qWait keeps events running, so the picker can finish opening in the
                // meantime.
                QTest::qWait(20);
            }
        });
        // Does not return until the picker is closed; the timer set above fires inside this call.
        QTest::mouseClick(uitest::button(page, "Selecione arquivo"), Qt::LeftButton);
        QVERIFY(cancelled);
        // A cancelled picker gives no path, and the row must not take that as a new, empty value.
        QCOMPARE(picker->text(), path);

        QTest::mouseClick(uitest::button(page, "Salvar"), Qt::LeftButton);
        // Exactly one dialog is expected, so cancelling the picker must not have opened one of its
        // own.
        expectConfirmation();
        QCOMPARE(Config::instance()->sistema("importacao_automatica_dir"), path);
        QTRY_COMPARE(stored("sistema", "importacao_automatica_dir"), path);
    }

    void configPageTabsInOrder()
    {
        startWith("zuv", {});
        ConfigPage page(hub.get());
        auto* tabs = page.findChild<QTabWidget*>();
        QVERIFY(tabs);
        // The count, the titles and the page types are checked apart, because a title can be right
        // above the wrong page. sistemaPickerCancelKeepsThePath relies on "Sistema" being at index
        // 3.
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(0), QString("ZUV"));
        QCOMPARE(tabs->tabText(1), QString("Código de barras de balança"));
        QCOMPARE(tabs->tabText(2), QString("Customização de mensagens"));
        QCOMPARE(tabs->tabText(3), QString("Sistema"));
        QVERIFY(qobject_cast<ZuvConfig*>(tabs->widget(0)));
        QVERIFY(qobject_cast<BalancaConfig*>(tabs->widget(1)));
        QVERIFY(qobject_cast<MensagemConfig*>(tabs->widget(2)));
        QVERIFY(qobject_cast<SistemaConfig*>(tabs->widget(3)));
        const char* names[] = {"config-zuv", "config-balanca", "config-mensagens",
                               "config-sistema"};
        // The names follow the tab order, so index i gives both the tab and its picture. The tab
        // is made current first, since a picture shows just the page in front.
        for (int i = 0; i < 4; ++i) {
            tabs->setCurrentIndex(i);
            pagetest::screenshot(&page, names[i]);
        }
    }
};

ZUV_TEST_MAIN(ConfigPagesTest)
#include "ConfigPagesTest.moc"
