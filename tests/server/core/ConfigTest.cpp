/*
 * Exercises Config against real files: most tests write a config.ini into a new current directory,
 * build a Config, and compare what its getters return with what is on disk and in the log.
 * Building a Config stands for a program start, so a test that builds two in a row checks that
 * what the first wrote is read back by the second. Config.ini paths are relative, so init() must
 * change the directory before each test. The protection key lies in a temporary user folder shared
 * by the whole run, so key tests clean up after one another. The last tests race threads through
 * callOnce, instance() and the accessors.
 */
#include "Config.h"
#include "CallOnce.h"
#include "Log.h"
#include "ReadOnlyFile.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "platform/DataProtection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Reads config.ini of the current directory as it is on disk.
QString stored(const QString& group, const QString& key)
{
    // This plain QSettings sees the file as Qt does, without Config's own handling of lines and
    // passwords. The default "<absent>" tells a missing key from one stored with empty text.
    QSettings file(QStringLiteral("config.ini"), QSettings::IniFormat);
    return file.value(group + QLatin1Char('/') + key, QStringLiteral("<absent>")).toString();
}

// QVERIFY leaves just this function on failure: the failure is recorded, but the calling test goes
// on. The file is closed when the function returns, so a Config built afterwards finds the whole
// text.
void writeIni(const QByteArray& text)
{
    QFile file(QStringLiteral("config.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Gives the bytes without decoding quotes or escapes. A file that cannot be opened gives the same
// empty array as an empty file.
QByteArray rawIni()
{
    QFile file(QStringLiteral("config.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The line of config.ini that holds the key of [zuv], as it is on disk.
QByteArray rawZuvLine(const QByteArray& key)
{
    // The section must be tracked because [database] also has a senha key. The '=' is part of the
    // comparison so that a longer key with the same beginning does not match, and the first
    // matching line is returned.
    bool inZuv = false;
    for (const QByteArray& line : rawIni().split('\n')) {
        if (line.startsWith('['))
            inZuv = line == "[zuv]";
        else if (inZuv && line.startsWith(key + '='))
            return line;
    }
    return QByteArray();
}

// The error lines the log facade gave out while the spy listened.
QStringList errorLines(const QSignalSpy& lines)
{
    // The first argument of the newLog signal is the log text, and the mark "ERROR ::" in it picks
    // out the errors. Lines of other levels that the spy caught are left out.
    QStringList errors;
    for (const QList<QVariant>& line : lines) {
        if (line.at(0).toString().contains(QLatin1String("ERROR ::")))
            errors.append(line.at(0).toString());
    }
    return errors;
}

// Files set aside beside `path` because the program could not use them.
QStringList setAside(const QString& path)
{
    // The result holds bare file names, not paths. For config.ini they can be opened as they are,
    // being in the current directory; for the key file the caller has to put the folder back in
    // front.
    const QFileInfo file(path);
    return file.dir().entryList({file.fileName() + ".unreadable-*"}, QDir::Files);
}

// Lets data rows choose the accessor by group name. A name that matches none of the four tests
// ends at sistema(), so a misspelt group in a row would read that group instead of failing here.
QString get(Config& config, const QString& group, const QString& key)
{
    if (group == QLatin1String("zuv"))
        return config.zuv(key);
    if (group == QLatin1String("balanca"))
        return config.balanca(key);
    if (group == QLatin1String("database"))
        return config.database(key);
    if (group == QLatin1String("custom_display"))
        return config.custom_display(key);
    return config.sistema(key);
}

// Mirrors get(), with the same fall-through to the sistema group. The returned bool is the
// setter's own: false means that the value was refused or could not be saved.
bool set(Config& config, const QString& group, const QString& key, const QString& value)
{
    if (group == QLatin1String("zuv"))
        return config.setZuv(key, value);
    if (group == QLatin1String("balanca"))
        return config.setBalanca(key, value);
    if (group == QLatin1String("database"))
        return config.setDatabase(key, value);
    if (group == QLatin1String("custom_display"))
        return config.setCustomDisplay(key, value);
    return config.setSistema(key, value);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, calls init() before each test
// or data row, and takes the rows of a test from the slot with the suffix _data. userConfig is a
// member so that the folder lasts until the run is over.
class ConfigTest : public QObject
{
    Q_OBJECT

    QTemporaryDir userConfig;

private slots:
    void initTestCase()
    {
        // Keep the protection key out of the real user's folder.
        QVERIFY(userConfig.isValid());
        // The environment is process-wide, so it must be set before the first call that looks for
        // the key. Data functions call DataProtection::protect() too, and initTestCase() runs
        // before them.
        qputenv("XDG_CONFIG_HOME", userConfig.path().toLocal8Bit());
    }

    void init()
    {
        // A new directory means no config.ini and no files set aside from the test before, which
        // the counts of keys and of set-aside files rely on.
        zuvtest::freshCurrentDir();
        // Set again for every test because keyThatCannotBeMadeFailsTheSetter() points the variable
        // at a plain file and does not restore it.
        qputenv("XDG_CONFIG_HOME", userConfig.path().toLocal8Bit());
    }

    // One row for each key that Config writes by itself: 19 in zuv, 7 in balanca, 20 in database,
    // 5 in custom_display and 4 in sistema, 55 in all. A new default key needs a row here and a
    // higher count in the tests that compare with 55 or 56.
    void missingFileGainsDefault_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const char* rows[][3] = {
            {"zuv", "ip_servidor", "127.0.0.1"},
            {"zuv", "ip_zuv", "0.0.0.0"},
            {"zuv", "gateway", "192.168.1.1"},
            {"zuv", "netmask", "255.255.255.0"},
            {"zuv", "pub_linha1", ""},
            {"zuv", "pub_linha2", ""},
            {"zuv", "pub_linha3", ""},
            {"zuv", "pub_linha4", ""},
            {"zuv", "pub_linha5", ""},
            {"zuv", "pub_linha6", ""},
            {"zuv", "pub_linha7", ""},
            {"zuv", "pub_linha8", ""},
            {"zuv", "tempo_exibicao", "5"},
            {"zuv", "contraste", "50"},
            {"zuv", "quieto", "1"},
            {"zuv", "interface", "0"},
            {"zuv", "ssid", ""},
            {"zuv", "seguranca", ""},
            {"zuv", "senha", ""},
            {"balanca", "bandeira", "2"},
            {"balanca", "formato_balanca", "BCCCCCCKKKKKD"},
            {"balanca", "custom_exibir_balanca", "true"},
            {"balanca", "custom_balanca1", "[nome]"},
            {"balanca", "custom_balanca2", "[preco_balanca]"},
            {"balanca", "custom_balanca3", ""},
            {"balanca", "custom_balanca4", ""},
            {"database", "modo_db", "interno"},
            {"database", "tipo", "SQLITE"},
            {"database", "login", ""},
            {"database", "senha", ""},
            {"database", "endereco", "127.0.0.1"},
            {"database", "porta", "6000"},
            {"database", "nome_tabela_produto", "produto"},
            {"database", "nome_id", "id"},
            {"database", "nome_codigo", "codigo"},
            {"database", "nome_descricao", "descricao"},
            {"database", "nome_preco_varejo", "preco_varejo"},
            {"database", "nome_preco_atacado", "preco_atacado"},
            {"database", "nome_preco_balanca", "preco_balanca"},
            {"database", "nome_pesoqtd", "pesoqtd"},
            {"database", "nome_ncm", "ncm"},
            {"database", "nome_origem", "origem"},
            {"database", "nome_tabela_ibptax", "ibptax"},
            {"database", "nome_ibptax_codigo", "codigo"},
            {"database", "nome_ibptax_aliqnac", "aliqnac"},
            {"database", "nome_ibptax_aliqimp", "aliqimp"},
            {"custom_display", "custom_linha1", "[nome]"},
            {"custom_display", "custom_linha2", "[preco_atacado]"},
            {"custom_display", "custom_linha3", "[preco_varejo]"},
            {"custom_display", "custom_linha4", ""},
            {"custom_display", "custom_exibir_sem_valor", "true"},
            {"sistema", "exclusao_automatica", "1"},
            {"sistema", "importacao_automatica", "0"},
            {"sistema", "importacao_automatica_dir", "c:/import/import.csv"},
            {"sistema", "importacao_automatica_intervalo", "3600"},
        };
        // The group is part of the row name because senha exists in both zuv and database, and row
        // names should tell such keys apart.
        for (const auto& row : rows)
            QTest::addRow("%s/%s", row[0], row[1]) << row[0] << row[1] << row[2];
    }

    void missingFileGainsDefault()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, value);
        {
            // The default is checked twice: here in memory, and after the block on disk, once this
            // Config is gone. A default that was merely returned but not written would fail the
            // second check.
            Config config;
            QCOMPARE(get(config, group, key), value);
        }
        QCOMPARE(stored(group, key), value);
    }

    void missingFileGainsAllGroupsAndKeys()
    {
        // No getter or setter is called, so whatever is in the file comes from construction and
        // destruction alone.
        delete new Config;
        QSettings file(QStringLiteral("config.ini"), QSettings::IniFormat);
        QStringList groups = file.childGroups();
        groups.sort();
        QCOMPARE(groups, QStringList({"balanca", "custom_display", "database", "sistema", "zuv"}));
        // 19 + 7 + 20 + 5 + 4 = 55. The exact number also catches a key that is written without
        // belonging to the table of defaults.
        QCOMPARE(file.allKeys().size(), 55);
    }

    void partialFileKeepsItsValues()
    {
        // Two known keys, one of them empty, and one unknown key. Config has to add the other 53
        // without touching these three.
        writeIni("[zuv]\ncontraste=70\nantiga=guardada\n[sistema]\nimportacao_automatica_dir=\n");
        {
            Config config;
            QCOMPARE(config.zuv("contraste"), QString("70"));
            QCOMPARE(config.zuv("tempo_exibicao"), QString("5"));
            QCOMPARE(config.balanca("bandeira"), QString("2"));
            // Only a missing key takes its default.
            QCOMPARE(config.sistema("importacao_automatica_dir"), QString());
        }
        QSettings file(QStringLiteral("config.ini"), QSettings::IniFormat);
        QCOMPARE(file.value("zuv/contraste").toString(), QString("70"));
        QCOMPARE(file.value("sistema/importacao_automatica_dir").toString(), QString());
        QCOMPARE(file.value("zuv/gateway").toString(), QString("192.168.1.1"));
        // A key no group names is neither loaded nor removed.
        QCOMPARE(file.value("zuv/antiga").toString(), QString("guardada"));
        // 55 known keys plus antiga make 56.
        QCOMPARE(file.allKeys().size(), 56);
    }

    // The accepted rows take one key from each group, and the refused ones show that the match is
    // exact: capitals, a key of another group, an unknown name and the empty key do not pass.
    void setterAcceptsOnlyItsGroupsKeys_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("key no page offers") << "zuv"
                                            << "ip_zuv" << true;
        QTest::addRow("stored-only key") << "database"
                                         << "nome_preco_balanca" << true;
        QTest::addRow("flag of balanca") << "balanca"
                                         << "custom_exibir_balanca" << true;
        QTest::addRow("display template") << "custom_display"
                                          << "custom_linha4" << true;
        QTest::addRow("import interval") << "sistema"
                                         << "importacao_automatica_intervalo" << true;
        QTest::addRow("capitals") << "zuv"
                                  << "IP_SERVIDOR" << false;
        QTest::addRow("another group's key") << "balanca"
                                             << "ip_servidor" << false;
        QTest::addRow("unknown key") << "sistema"
                                     << "nao_existe" << false;
        QTest::addRow("empty key") << "custom_display"
                                   << "" << false;
    }

    void setterAcceptsOnlyItsGroupsKeys()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        // The same text goes to keys that normally hold a number or a flag, such as
        // importacao_automatica_intervalo. Setters judge the key and not the form of the value, so
        // it has to be accepted there as well.
        const QString value = QStringLiteral("valor novo");
        {
            Config config;
            QCOMPARE(set(config, group, key, value), accepted);
            if (accepted)
                QCOMPARE(get(config, group, key), value);
        }
        // A refused key must leave no trace in the file, hence "<absent>" rather than an empty
        // value. For an accepted key the comparison shows that the value was on disk and not just
        // in memory.
        QCOMPARE(stored(group, key), accepted ? value : QStringLiteral("<absent>"));
        // A later start reads what was set.
        Config again;
        if (accepted)
            QCOMPARE(get(again, group, key), value);
    }

    void getterOfUnknownKeyDoesNotWidenAcceptedKeys()
    {
        {
            // The order get, set, get matters. If the getter added the unknown key to the table
            // that the setter consults, the setter would accept it on the second line, and the key
            // would end up in config.ini.
            Config config;
            QCOMPARE(config.zuv("nao_existe"), QString());
            QVERIFY(!config.setZuv("nao_existe", "x"));
            QCOMPARE(config.zuv("nao_existe"), QString());
        }
        QCOMPARE(stored("zuv", "nao_existe"), QString("<absent>"));
    }

    // The last password holds accents, a semicolon and an equals sign, characters that an ini file
    // treats specially or may write as escapes, so encoding and protection are tested together.
    void handWrittenPasswordIsStoredProtected_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("password");
        QTest::addRow("wifi") << "zuv"
                              << "segredo123";
        QTest::addRow("database") << "database"
                                  << "s3nh@ do banco";
        QTest::addRow("non-ascii") << "zuv" << QString::fromUtf8("coração;=é");
    }

    void handWrittenPasswordIsStoredProtected()
    {
        QFETCH(QString, group);
        QFETCH(QString, password);
        {
            // Written through QSettings instead of writeIni() so that special characters get the
            // quotes and escapes the format needs. The inner block ends the object, which puts the
            // value on disk before Config reads the file.
            QSettings file(QStringLiteral("config.ini"), QSettings::IniFormat);
            file.setValue(group + "/senha", password);
        }
        {
            // Starting is enough to replace the clear text: the getter still gives the password,
            // while the file afterwards holds the protected form.
            Config config;
            QCOMPARE(get(config, group, "senha"), password);
        }
        const QString onDisk = stored(group, "senha");
        QVERIFY(DataProtection::isProtected(onDisk));
        // This looks at the decoded value, which also finds a password that QSettings wrote with
        // escapes. The check of the raw bytes that follows covers the rest of the file, such as a
        // second copy under another key.
        QVERIFY(!onDisk.contains(password));
        QVERIFY(!rawIni().contains(password.toUtf8()));
        Config again;
        QCOMPARE(get(again, group, "senha"), password);
    }

    void setterStoresPasswordProtected_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addRow("wifi") << "zuv";
        QTest::addRow("database") << "database";
    }

    void setterStoresPasswordProtected()
    {
        QFETCH(QString, group);
        {
            Config config;
            // Goes through three states: a password set and read in the same object, then read by
            // a new Config from its protected form, then emptied.
            QVERIFY(set(config, group, "senha", "novaSenha"));
            QCOMPARE(get(config, group, "senha"), QString("novaSenha"));
        }
        QVERIFY(!rawIni().contains("novaSenha"));
        {
            Config config;
            QCOMPARE(get(config, group, "senha"), QString("novaSenha"));
            QVERIFY(set(config, group, "senha", ""));
        }
        // Emptied again: stored as the empty text.
        QCOMPARE(stored(group, "senha"), QString());
    }

    void otherKeysAreNotProtected()
    {
        {
            // ssid and login lie in the same groups as the two passwords. They must stay readable
            // in the file, so protection depends on the key and not on the group.
            Config config;
            QVERIFY(config.setZuv("ssid", "rede-loja"));
            QVERIFY(config.setDatabase("login", "operador"));
        }
        QCOMPARE(stored("zuv", "ssid"), QString("rede-loja"));
        QCOMPARE(stored("database", "login"), QString("operador"));
    }

    // The first three rows hold texts that were never sealed, so they have no password to look
    // for. In the last two, text was sealed with the current key and then made unusable, by
    // changing the text or by removing the key file.
    void protectedValueThatDoesNotDecryptIsKeptAndUnused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("keyLost");
        QTest::addRow("marker without payload") << "zuvprot1:" << QString() << false;
        QTest::addRow("bad base64") << "zuvprot1:!!not base64!!" << QString() << false;
        QTest::addRow("short payload") << "zuvprot1:AAAA" << QString() << false;
        QString tampered = DataProtection::protect("original");
        // Changes one character near the end. 'A' becomes 'B' and anything else becomes 'A', so
        // the result differs from the sealed text whatever stood there.
        tampered[tampered.size() - 3] = tampered.at(tampered.size() - 3) == 'A' ? 'B' : 'A';
        QTest::addRow("tampered ciphertext") << tampered << "original" << false;
        QTest::addRow("key file deleted")
            << DataProtection::protect("segredoAntigo") << "segredoAntigo" << true;
    }

    // Another user, a copied installation or a restore: the stored text is kept for the
    // right key, never taken as the password, and reported once per start.
    void protectedValueThatDoesNotDecryptIsKeptAndUnused()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QFETCH(bool, keyLost);
        const QString keyPath = DataProtection::keyFilePath();
        // The key is kept in memory so that the last row can put it back after both starts and
        // show that the stored text still opens.
        const QByteArray key = zuvtest::readFile(keyPath);
        if (keyLost)
            QVERIFY(QFile::remove(keyPath));
        {
            QSettings file(QStringLiteral("config.ini"), QSettings::IniFormat);
            file.setValue("zuv/senha", text);
        }
        // The raw line is kept instead of the decoded value, so that even a change of quoting or
        // escaping would be noticed.
        const QByteArray before = rawZuvLine("senha");
        QVERIFY(!before.isEmpty());
        // The first start completes a file that holds one key; the second starts from the
        // completed file. The stored text and the single report must be the same both times.
        for (int start = 0; start < 2; ++start) {
            // The spy must exist before the Config, because the error is logged while Config
            // starts.
            QSignalSpy lines(Log::instance(), &Log::newLog);
            {
                Config config;
                QCOMPARE(config.zuv("senha"), QString());
                // What a page saving its rows unchanged does.
                QVERIFY(config.setZuv("senha", ""));
                // Saves another key of the same group, so the file really is written while the
                // unusable password is in it. The line must survive that write too.
                QVERIFY(config.setZuv("ssid", "loja"));
            }
            QCOMPARE(rawZuvLine("senha"), before);
            const QStringList errors = errorLines(lines);
            // One error for the start, and none for the setters: storing an empty password over
            // one that did not decrypt counts as no change and returns true.
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.first().contains("[zuv]"));
            for (const QList<QVariant>& line : lines) {
                QVERIFY(!line.at(0).toString().contains(text));
                // Every string contains the empty string, so the check would fail for the rows
                // without a password.
                if (!password.isEmpty())
                    QVERIFY(!line.at(0).toString().contains(password));
            }
        }
        if (!keyLost)
            return;
        QVERIFY(!QFile::exists(keyPath)); // reading makes no new key
        // With the old key back, the untouched text opens again. This is why Config keeps a value
        // it cannot use instead of clearing it.
        zuvtest::writeFile(keyPath, key);
        QVERIFY(QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner));
        Config config;
        QCOMPARE(config.zuv("senha"), password);
    }

    void newPasswordReplacesOneThatDoesNotDecrypt()
    {
        // The counterpart of the test above: an empty value leaves the unusable text alone, but a
        // real password takes its place. "AAAA" decodes to three bytes, which the previous test
        // shows to be too short to open.
        writeIni("[zuv]\nsenha=zuvprot1:AAAA\n");
        {
            Config config;
            QVERIFY(config.setZuv("senha", "novaSenha"));
            QCOMPARE(config.zuv("senha"), QString("novaSenha"));
        }
        Config again;
        QCOMPARE(again.zuv("senha"), QString("novaSenha"));
    }

    void keyFileIsPrivateAndReused()
    {
        const QString first = DataProtection::protect("abc");
        QVERIFY(DataProtection::isProtected(first));
        // protect() has just been called, so the key file must exist by now, even if an earlier
        // test removed it.
        QFile key(DataProtection::keyFilePath());
        QVERIFY(key.exists());
        QVERIFY(key.fileName().startsWith(userConfig.path()));
        // Qt reports the rights of the current user apart from those of the owner, so the user
        // bits are masked out. What remains must be exactly read and write for the owner, with
        // nothing for group or others.
        QCOMPARE(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // A fresh nonce each time, the same key.
        const QString second = DataProtection::protect("abc");
        // Sealing the same text twice gives different results, so two equal passwords cannot be
        // recognised by comparing what is stored. The first result still opens after the second
        // call, which shows that the key was not replaced in between.
        QVERIFY(first != second);
        QString plain;
        QVERIFY(DataProtection::unprotect(first, &plain));
        QCOMPARE(plain, QString("abc"));
    }

    void valueFromAnotherKeyIsPlainText()
    {
        const QString sealed = DataProtection::protect("abc");
        // The folder now has no key file. unprotect() has to fail with false; the next protect()
        // in a later test makes a new key.
        QVERIFY(QFile::remove(DataProtection::keyFilePath()));
        QString plain;
        QVERIFY(!DataProtection::unprotect(sealed, &plain));
    }

    // A key file that is a link, even to a key of the right size, is neither followed nor
    // replaced.
    void unusableKeyNeverStoresPasswordInClear()
    {
        const QString keyPath = DataProtection::keyFilePath();
        // The result is ignored because an earlier test may have left no key file. The folder may
        // be missing as well, so it is made before the link.
        QFile::remove(keyPath);
        QDir().mkpath(QFileInfo(keyPath).path());
        const QString elsewhere = QDir::current().filePath("outra.key");
        // 32 bytes is the size of a real key, as the key file test further down checks. The size
        // therefore cannot be the reason for refusing this one; what is left is that the path is a
        // link.
        zuvtest::writeFile(elsewhere, QByteArray(32, 'k'));
        QVERIFY(QFile::link(elsewhere, keyPath));
        {
            QSignalSpy lines(Log::instance(), &Log::newLog);
            Config config;
            // With no usable key the setter fails and the value in memory stays empty, rather than
            // falling back to clear text. The one error covers the start and the setter together,
            // and does not repeat the password.
            QVERIFY(!config.setZuv("senha", "semChave"));
            QCOMPARE(config.zuv("senha"), QString());
            QCOMPARE(errorLines(lines).size(), 1);
            QVERIFY(!errorLines(lines).join('\n').contains("semChave"));
        }
        QVERIFY(!rawIni().contains("semChave"));
        // Removes the link itself and not its target, so that later tests can make a key in the
        // shared folder.
        QVERIFY(QFile::remove(keyPath));
    }

    // No key can be made at all: its folder would be under a plain file.
    void keyThatCannotBeMadeFailsTheSetter()
    {
        zuvtest::writeFile(QDir::current().filePath("arquivo"), "x");
        // The key path now leads through a plain file, so its folder cannot be created, even by
        // root. The change takes effect in the middle of the run only because the variable is read
        // again when the path is needed.
        qputenv("XDG_CONFIG_HOME", QDir::current().filePath("arquivo").toLocal8Bit());
        {
            Config config;
            // A missing key stops passwords and nothing else: ssid is saved as usual, before and
            // independently of the failed senha.
            QVERIFY(config.setZuv("ssid", "loja"));
            QVERIFY(!config.setZuv("senha", "semPasta"));
            QCOMPARE(config.zuv("senha"), QString());
        }
        QVERIFY(!rawIni().contains("semPasta"));
        QCOMPARE(stored("zuv", "ssid"), QString("loja"));
    }

    // A config.ini that can be neither read nor written: defaults, and setters fail.
    void unusableFileRunsOnDefaults()
    {
        // A directory in place of the file cannot be opened for reading or writing as one,
        // whatever the rights of the user running the tests.
        QVERIFY(QDir().mkdir(QStringLiteral("config.ini")));
        {
            QSignalSpy lines(Log::instance(), &Log::newLog);
            Config config;
            QCOMPARE(config.zuv("contraste"), QString("50"));
            QCOMPARE(config.sistema("importacao_automatica_intervalo"), QString("3600"));
            // A setter that cannot save also leaves the value in memory alone, so the getter goes
            // on giving 50 and memory does not run ahead of the disk.
            QVERIFY(!config.setZuv("contraste", "70"));
            QCOMPARE(config.zuv("contraste"), QString("50"));
            QCOMPARE(errorLines(lines).size(), 2); // at start and at the setter
        }
        QVERIFY(QFileInfo(QStringLiteral("config.ini")).isDir());
    }

    void readOnlyFileFailsTheSetterAndKeepsTheFile()
    {
        writeIni("[zuv]\ncontraste=70\n");
        // Without this step the next Config would add the missing keys, and the bytes kept in
        // before would differ for that reason alone.
        delete new Config; // completes the file
        const QByteArray before = rawIni();
        {
            // Config starts while the file is still writable, and the spy comes last, so the two
            // errors counted below belong to the two setters and not to the start.
            Config config;
            zuvtest::ReadOnlyFile readOnly(QStringLiteral("config.ini"));
            // Makes sure that the file really refuses writes. Root ignores plain permissions, and
            // the setters would then succeed and the test would fail for the wrong reason.
            QVERIFY(readOnly.active());
            QSignalSpy lines(Log::instance(), &Log::newLog);
            QVERIFY(!config.setZuv("contraste", "80"));
            QVERIFY(!config.setZuv("senha", "naoGravada"));
            QCOMPARE(config.zuv("contraste"), QString("70"));
            QCOMPARE(config.zuv("senha"), QString());
            const QStringList errors = errorLines(lines);
            QCOMPARE(errors.size(), 2);
            QVERIFY(errors.first().contains("config.ini"));
            QVERIFY(!errors.join('\n').contains("naoGravada"));
            QCOMPARE(rawIni(), before);
        }
        // Writable again: what was reported as not saved does not come in later.
        {
            // Saving an unrelated key is what would carry along a value left pending by the failed
            // setters. QSettings objects on one file share their unsaved changes within a process,
            // so a new Config alone does not rule that out.
            Config config;
            QVERIFY(config.setZuv("ssid", "loja"));
        }
        QCOMPARE(stored("zuv", "contraste"), QString("70"));
        QCOMPARE(stored("zuv", "senha"), QString());
        QCOMPARE(stored("zuv", "ssid"), QString("loja"));
    }

    // QSettings takes an unquoted comma as the separator of a list: "a,b" becomes two entries, and
    // toString() of such a list is empty. The rows expect the text whole, with its blanks and even
    // a comma at the end.
    void handWrittenCommaValueIsReadWhole_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");
        QTest::addRow("comma and blank") << QByteArray("Oferta, so hoje") << "Oferta, so hoje";
        QTest::addRow("comma alone") << QByteArray("a,b") << "a,b";
        QTest::addRow("trailing comma") << QByteArray("Leve 3,") << "Leve 3,";
        QTest::addRow("quoted") << QByteArray("\"Oferta, so hoje\"") << "Oferta, so hoje";
    }

    void handWrittenCommaValueIsReadWhole()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        writeIni("[zuv]\npub_linha1=" + line + "\n[custom_display]\ncustom_linha4=" + line + "\n");
        // The first start reads the hand-written line and the second what the program made of it,
        // so a value that was read well but written back badly fails in the second pass.
        for (int start = 0; start < 2; ++start) {
            Config config;
            QCOMPARE(config.zuv("pub_linha1"), value);
            QCOMPARE(config.custom_display("custom_linha4"), value);
        }
        // stored() uses QSettings alone, so it gives the whole value only if Config wrote it back
        // in quotes, as one string and not as a list.
        QCOMPARE(stored("zuv", "pub_linha1"), value);
    }

    // Lines as shop staff write them, each in a hand-written file with a key of the
    // templates, the import path and a key no group names; after them a key whose line must
    // not be swallowed by theirs.
    void handWrittenValueIsReadAsMeant_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");
        // In Qt's ini format an unquoted semicolon begins a comment, so a plain read would give
        // "[nome]" and lose the rest.
        QTest::addRow("semicolon") << QByteArray("[nome]; oferta") << "[nome]; oferta";
        QTest::addRow("semicolon in a path") << QByteArray("/srv/x;y.csv") << "/srv/x;y.csv";
        // A single quote mark opens a quoted part that runs past the end of the line in Qt's
        // reader, which would swallow the key below. This row is the reason for the keys that
        // follow the tested lines.
        QTest::addRow("quote inside") << QByteArray("TV 32\" [nome]") << "TV 32\" [nome]";
        QTest::addRow("quoted word")
            << QByteArray("Oferta \"[nome]\" hoje") << "Oferta \"[nome]\" hoje";
        QTest::addRow("comma") << QByteArray("Leve 3, pague 2") << "Leve 3, pague 2";
        QTest::addRow("equals sign")
            << QByteArray("Total = [preco_varejo]") << "Total = [preco_varejo]";
        QTest::addRow("UTF-8 accent")
            << QByteArray("Pre\xC3\xA7o [nome]") << QString::fromUtf8("Preço [nome]");
        QTest::addRow("UTF-8 path") << QByteArray("/srv/import/pre\xC3\xA7os.csv")
                                    << QString::fromUtf8("/srv/import/preços.csv");
        // The byte E7 followed by 'o' is not valid UTF-8, so the line has to be taken as Latin-1,
        // where E7 is the c with cedilla.
        QTest::addRow("Latin-1 accent")
            << QByteArray("Pre\xE7o [nome]") << QString::fromUtf8("Preço [nome]");
        // \i is no escape of the format but \n is one, for a line break. Both backslashes must
        // come through as written, so the path cannot be decoded piece by piece.
        QTest::addRow("backslash that is no escape")
            << QByteArray("C:\\import\\novo.csv") << "C:\\import\\novo.csv";
        // The outer quotes go, \" becomes a quote mark and \xe7 the c with cedilla, while the
        // semicolon and the comma are ordinary text inside the quotes.
        QTest::addRow("program's quoted form")
            << QByteArray("\"Oferta; TV 32\\\" Pre\\xe7o, [nome]\"")
            << QString::fromUtf8("Oferta; TV 32\" Preço, [nome]");
        QTest::addRow("program's escapes unquoted")
            << QByteArray("Pre\\xe7o \\\"[nome]\\\"") << QString::fromUtf8("Preço \"[nome]\"");
        QTest::addRow("whole value quoted") << QByteArray("\"[nome]\"") << "[nome]";
        // QSettings begins typed values with an at-sign and therefore doubles one that begins a
        // text. Reading takes one off: "@@oferta" is "@oferta".
        QTest::addRow("program's doubled at-sign") << QByteArray("@@oferta") << "@oferta";
    }

    void handWrittenValueIsReadAsMeant()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        // The same line stands under two known keys and under nota, which Config does not load but
        // must keep. A known key follows in each section, so a line that ran on into the next
        // would show as a wrong custom_linha2 or interval.
        writeIni("[custom_display]\ncustom_linha1=" + line + "\nnota=" + line +
                 "\ncustom_linha2=[preco_varejo]\n[sistema]\nimportacao_automatica_dir=" + line +
                 "\nimportacao_automatica_intervalo=60\n");
        // The first start reads the hand-written file and writes it back in its own form;
        // the second reads that.
        for (int start = 0; start < 2; ++start) {
            QSignalSpy lines(Log::instance(), &Log::newLog);
            {
                Config config;
                QCOMPARE(config.custom_display("custom_linha1"), value);
                QCOMPARE(config.sistema("importacao_automatica_dir"), value);
                QCOMPARE(config.custom_display("custom_linha2"), QString("[preco_varejo]"));
                QCOMPARE(config.sistema("importacao_automatica_intervalo"), QString("60"));
            }
            // Odd but readable lines are no error, and after the loop no copy of the file may have
            // been set aside either.
            QCOMPARE(errorLines(lines), QStringList());
            QCOMPARE(stored("custom_display", "custom_linha1"), value);
            QCOMPARE(stored("custom_display", "nota"), value);
            QCOMPARE(stored("sistema", "importacao_automatica_dir"), value);
        }
        QCOMPARE(setAside("config.ini"), QStringList());
    }

    // Whatever a page saves, the next start reads back unchanged: the file's own form is
    // Qt's, with its quotes and escapes.
    void savedValueReadsBackTheSame_data()
    {
        QTest::addColumn<QString>("value");
        // Each value has something that the format would change if it were written bare:
        // separators, quotes, a backslash at the end, outer blanks, a leading at-sign, a tab or a
        // line break. The last one would come back as ?'A if its backslash were not escaped.
        const char* values[] = {
            "[nome]; oferta",
            "a,b",
            "TV 32\" [nome]",
            "\"entre aspas\"",
            "C:\\import\\novo.csv",
            "fim com \\",
            "a=b",
            "  margens  ",
            "@oferta",
            "@@duas",
            "@String(x)",
            "tab\taqui",
            "linha\nquebrada",
            "?'\\x41",
        };
        for (const char* value : values)
            QTest::addRow("%s", value) << QString::fromUtf8(value);
        QTest::addRow("accents") << QString::fromUtf8("Preço Ação é1 ç");
        // A hexadecimal escape has no fixed length, so a '5' or 'a' right after the euro sign's
        // escape would be read as part of its number unless it is escaped as well.
        QTest::addRow("euro and digits") << QString::fromUtf8("€5 €a");
        // This character takes two UTF-16 units, and both must return in order.
        QTest::addRow("outside the basic plane") << QString::fromUtf8("Oferta 😀");
        // The length is given because fromUtf8() would otherwise stop at the NUL and leave just
        // "a".
        QTest::addRow("NUL") << QString::fromUtf8("a\0b", 3);
    }

    void savedValueReadsBackTheSame()
    {
        QFETCH(QString, value);
        {
            Config config;
            QVERIFY(config.setCustomDisplay("custom_linha1", value));
        }
        // The first start reads what the setter wrote. The second makes sure that starting did not
        // change the file, for example by escaping or doubling a character once more.
        for (int start = 0; start < 2; ++start) {
            Config config;
            QCOMPARE(config.custom_display("custom_linha1"), value);
        }
        QCOMPARE(stored("custom_display", "custom_linha1"), value);
    }

    // Whatever the form of its lines, the last line of a key gives its value.
    void lastLineOfAKeyWins_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value");
        QTest::addRow("plain values")
            << QByteArray("[zuv]\npub_linha1=antes\npub_linha1=depois\n") << "depois";
        // This row and the next put the comma line first and then last, so the order of the lines
        // has to decide and not the kind of value.
        QTest::addRow("comma value first")
            << QByteArray("[zuv]\npub_linha1=a, b\npub_linha1=depois\n") << "depois";
        QTest::addRow("comma value last")
            << QByteArray("[zuv]\npub_linha1=antes\npub_linha1=a, b\n") << "a, b";
        // The repeated section continues the first one, even with another section between them, so
        // "c, d" replaces "a, b".
        QTest::addRow("section written twice")
            << QByteArray("[zuv]\npub_linha1=a, b\n[sistema]\n[zuv]\npub_linha1=c, d\n") << "c, d";
    }

    void lastLineOfAKeyWins()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        writeIni(text);
        {
            Config config;
            QCOMPARE(config.zuv("pub_linha1"), value);
        }
        // The file must end up with the winning value as well, or the next start could choose
        // differently.
        QCOMPARE(stored("zuv", "pub_linha1"), value);
    }

    // A file of another encoding, or with lines that are no key, section or comment, is
    // kept as it was beside config.ini before it is written over; a byte-order mark alone
    // loses nothing. Only a write that failed is logged as such.
    void fileNotReadWholeIsKept_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("value");
        // As Windows Notepad saves "Unicode": UTF-16 little-endian with its byte-order mark.
        const QString wide =
            QString(QChar(0xFEFF)) + "[custom_display]\r\ncustom_linha1=U16 [nome]\r\n";
        // The byte count is twice the number of UTF-16 units, and the units are in the byte order
        // of the machine. Nothing in this file can be read as a key, so the expected "[nome]" is
        // the default and not the "U16 [nome]" in the text.
        QTest::addRow("UTF-16") << QByteArray(reinterpret_cast<const char*>(wide.utf16()),
                                              wide.size() * 2)
                                << true << "[nome]";
        QTest::addRow("garbage line")
            << QByteArray("[custom_display]\nlixo\ncustom_linha1=Oferta [nome]\n") << true
            << "Oferta [nome]";
        // In Qt's ini format a comment begins with a semicolon. A line with '#' is therefore lost
        // on rewriting and the file is kept, while the semicolon comment in the last row does not
        // cause a copy.
        QTest::addRow("hash comment")
            << QByteArray("# linhas da loja\n[custom_display]\ncustom_linha1=Oferta [nome]\n")
            << true << "Oferta [nome]";
        QTest::addRow("UTF-8 byte-order mark")
            << QByteArray("\xEF\xBB\xBF[custom_display]\ncustom_linha1=Pre\xC3\xA7o [nome]\n")
            << false << QString::fromUtf8("Preço [nome]");
        QTest::addRow("comment and CR LF")
            << QByteArray("; linhas da loja\r\n[custom_display]\r\ncustom_linha1=Oferta [nome]\r\n")
            << false << "Oferta [nome]";
    }

    void fileNotReadWholeIsKept()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, kept);
        QFETCH(QString, value);
        writeIni(text);
        // The first start sets the file aside and writes a clean one. The second finds nothing to
        // complain about, so it must log no error and add no further copy.
        for (int start = 0; start < 2; ++start) {
            QSignalSpy lines(Log::instance(), &Log::newLog);
            {
                Config config;
                QCOMPARE(config.custom_display("custom_linha1"), value);
            }
            const QStringList errors = errorLines(lines);
            // The condition groups as (kept && start == 0) ? 1 : 0, so an error is expected for a
            // kept file at the first start and at no other time.
            QCOMPARE(errors.size(), kept && start == 0 ? 1 : 0);
            const QStringList keptFiles = setAside("config.ini");
            QCOMPARE(keptFiles.size(), kept ? 1 : 0);
            if (kept) {
                // The copy must hold the original bytes, including the parts that could not be
                // understood, because config.ini itself has been written over by now.
                QCOMPARE(zuvtest::readFile(keptFiles.first()), text);
                QVERIFY(QRegularExpression("^config\\.ini\\.unreadable-\\d{8}-\\d{6}$")
                            .match(keptFiles.first())
                            .hasMatch());
                if (start == 0)
                    QVERIFY2(errors.first().contains(keptFiles.first()),
                             qPrintable(errors.first()));
            }
            QSettings file(QStringLiteral("config.ini"), QSettings::IniFormat);
            // The known keys and nothing more: a line that is no key must not turn into one when
            // the file is written back.
            QCOMPARE(file.allKeys().size(), 55);
            QCOMPARE(file.value("custom_display/custom_linha1").toString(), value);
        }
    }

    // The same garbage line in a file that cannot be written: now the write did fail.
    void fileNotReadWholeThatCannotBeWrittenIsLoggedSo()
    {
        const QByteArray text("[custom_display]\nlixo\ncustom_linha1=Oferta [nome]\n");
        writeIni(text);
        // The spy comes before the Config and the file is already read-only when Config starts, so
        // the errors of the start and of the setter are collected in order: file set aside, keys
        // not completed, setter not saved.
        QSignalSpy lines(Log::instance(), &Log::newLog);
        {
            zuvtest::ReadOnlyFile readOnly(QStringLiteral("config.ini"));
            QVERIFY(readOnly.active());
            Config config;
            QCOMPARE(config.custom_display("custom_linha1"), QString("Oferta [nome]"));
            QVERIFY(!config.setCustomDisplay("custom_linha2", "nova"));
        }
        const QStringList errors = errorLines(lines);
        QCOMPARE(errors.size(), 3);
        // Setting aside works although config.ini is read-only, since the copy is a new file
        // beside it. The fallback "?" avoids reading the first entry of an empty list, so a
        // missing copy shows up as a failed check.
        QVERIFY2(errors.at(0).contains(setAside("config.ini").value(0, "?")),
                 qPrintable(errors.at(0)));
        QVERIFY2(errors.at(1).contains("não foram completadas"), qPrintable(errors.at(1)));
        QVERIFY2(errors.at(2).contains("custom_linha2 não salvo"), qPrintable(errors.at(2)));
        QCOMPARE(rawIni(), text);
    }

    // A config.ini that can be written but not read cannot be kept either: it is left as it
    // is, and nothing is saved to it.
    void fileThatCannotBeOpenedIsLeftAlone()
    {
        const QByteArray text("[custom_display]\ncustom_linha1=Oferta [nome]\n");
        writeIni(text);
        QSignalSpy lines(Log::instance(), &Log::newLog);
        {
            // The guard comes first because it makes permissions count even for root. After that
            // the file gets write permission alone, so opening it to read fails.
            zuvtest::ReadOnlyFile rights(QStringLiteral("config.ini")); // drops root's override
            QVERIFY(rights.active());
            QVERIFY(QFile::setPermissions(QStringLiteral("config.ini"), QFile::WriteOwner));
            Config config;
            // The default, since the file's own "Oferta [nome]" could not be read. The setter is
            // refused although writing would be possible, because saving would destroy content
            // that nobody has seen.
            QCOMPARE(config.custom_display("custom_linha1"), QString("[nome]"));
            QVERIFY(!config.setCustomDisplay("custom_linha2", "nova"));
        }
        const QStringList errors = errorLines(lines);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors.at(0).contains("nem guardado"), qPrintable(errors.at(0)));
        QVERIFY2(errors.at(1).contains("custom_linha2 não salvo"), qPrintable(errors.at(1)));
        // Compared after the block, when the guard is gone: rawIni() needs read permission and
        // would otherwise give an empty array.
        QCOMPARE(rawIni(), text);
        QCOMPARE(setAside("config.ini"), QStringList());
    }

    // A key file left empty by a crash, or of another size, cannot be a key: nothing was
    // sealed with it. It is set aside and a new key is made; a password sealed with a key
    // that is gone stays as it is.
    void keyFileThatCannotBeAKeyIsSetAside_data()
    {
        // The three sizes are 0, 5 and 33 bytes, the last just one more than the 32 of a real key,
        // so a check for a minimum size would not be enough.
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("short") << QByteArray("short");
        QTest::addRow("one byte too long") << QByteArray(33, 'k');
    }

    void keyFileThatCannotBeAKeyIsSetAside()
    {
        QFETCH(QByteArray, content);
        const QString keyPath = DataProtection::keyFilePath();
        const QString lost = DataProtection::protect("doBanco"); // sealed with a key now gone
        QVERIFY(QFile::remove(keyPath));
        // The key folder is shared by the whole run and init() does not empty it. Copies set aside
        // in earlier rows must go, or the count of one below would be wrong.
        for (const QString& old : setAside(keyPath))
            QVERIFY(QFile::remove(QFileInfo(keyPath).dir().filePath(old)));
        zuvtest::writeFile(keyPath, content);
        {
            QSettings file(QStringLiteral("config.ini"), QSettings::IniFormat);
            // The lost password goes into [database] and the new one into [zuv], so both cases can
            // be followed in the same file.
            file.setValue("database/senha", lost);
        }
        // The first pass meets the unusable key file, sets it aside and makes a new key. The
        // second must use that new key and leave the set-aside file alone.
        for (int save = 0; save < 2; ++save) {
            QSignalSpy lines(Log::instance(), &Log::newLog);
            {
                Config config;
                QCOMPARE(config.database("senha"), QString());
                QVERIFY(config.setZuv("senha", "novaSenha"));
            }
            QVERIFY(!rawIni().contains("novaSenha"));
            // Still the text sealed with the lost key, although both passes wrote to the file and
            // a working key exists by then.
            QCOMPARE(stored("database", "senha"), lost);
            const QStringList aside = setAside(keyPath);
            QCOMPARE(aside.size(), 1);
            QCOMPARE(zuvtest::readFile(QFileInfo(keyPath).dir().filePath(aside.first())), content);
            // Set aside once, told once; the unusable stored password is told at every start.
            QCOMPARE(errorLines(lines).filter(aside.first()).size(), save == 0 ? 1 : 0);
            QCOMPARE(errorLines(lines).filter("[database]").size(), 1);
        }
        // The path now holds a key of the proper size, and the last Config shows that it opens the
        // new password.
        QCOMPARE(QFileInfo(keyPath).size(), 32);
        Config again;
        QCOMPARE(again.zuv("senha"), QString("novaSenha"));
    }

    void worldReadableKeyFileIsMadePrivate()
    {
        const QString sealed = DataProtection::protect("segredo");
        const QString keyPath = DataProtection::keyFilePath();
        // Gives group and others read permission after the key was made, as a careless copy might.
        QVERIFY(QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::ReadOther));
        {
            QSettings file(QStringLiteral("config.ini"), QSettings::IniFormat);
            file.setValue("zuv/senha", sealed);
        }
        Config config;
        // The key is still used and the password opens. Narrowing the permissions is part of
        // reading the key, so it has happened by the time they are checked next.
        QCOMPARE(config.zuv("senha"), QString("segredo"));
        QCOMPARE(QFile::permissions(keyPath) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    // The version is a fixed text that a Config gives without help from config.ini, so this line
    // has to change with each new version.
    void versao() { QCOMPARE(Config().versao(), QString("v 01.01.00")); }

    void callOnceRunsOnceAndLateCallersWait()
    {
        // Static variables can be used in the lambda without a capture. The flag is not reset as
        // runs is, so the function body can run just once per process: a second time callOnce
        // would do nothing and runs would stay 0.
        static std::atomic<int> runs{0};
        static std::atomic<bool> finished{false};
        static QAtomicInt flag;
        runs = 0;
        // finished is set after a pause of 50 ms, which leaves time for the other threads to
        // arrive while the first is still at work.
        auto slowOnce = []() {
            ++runs;
            QThread::msleep(50);
            finished = true;
        };
        constexpr int threads = 8;
        // The semaphore starts empty, so the threads wait on it until release(threads) lets all
        // eight go at nearly the same moment.
        QSemaphore start;
        std::atomic<int> sawUnfinished{0};
        std::vector<std::unique_ptr<QThread>> pool;
        for (int i = 0; i < threads; ++i) {
            pool.emplace_back(QThread::create([&]() {
                start.acquire();
                callOnce(slowOnce, flag);
                // A caller that came back from callOnce before the work was done would find
                // finished still false. Late callers must therefore wait and not just skip the
                // call.
                if (!finished)
                    ++sawUnfinished;
            }));
            pool.back()->start();
        }
        start.release(threads);
        // The time limit turns a deadlock into a failed test instead of a run that hangs.
        for (auto& thread : pool)
            QVERIFY(thread->wait(10000));
        QCOMPARE(runs.load(), 1);
        QCOMPARE(sawUnfinished.load(), 0);
    }

    void callOnceUnderContentionRunsOncePerFlag()
    {
        static std::atomic<int> runs{0};
        runs = 0;
        constexpr int rounds = 200;
        constexpr int threads = 8;
        // Every round has a new flag and new threads, so the race for the first call happens 200
        // times. 1600 calls in all must give 200 runs.
        for (int round = 0; round < rounds; ++round) {
            QAtomicInt flag;
            QSemaphore start;
            std::vector<std::unique_ptr<QThread>> pool;
            for (int i = 0; i < threads; ++i) {
                pool.emplace_back(QThread::create([&]() {
                    start.acquire();
                    callOnce([]() { ++runs; }, flag);
                }));
                pool.back()->start();
            }
            start.release(threads);
            for (auto& thread : pool)
                QVERIFY(thread->wait(10000));
            // 2 is the value callOnce leaves in the flag once the function has finished; all
            // threads have ended by now.
            QCOMPARE(flag.loadAcquire(), 2);
        }
        QCOMPARE(runs.load(), rounds);
    }

    void instanceFromTwoThreadsIsOneStore()
    {
        QSemaphore start;
        Config* seen[2] = {nullptr, nullptr};
        std::vector<std::unique_ptr<QThread>> pool;
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value because the loop goes on changing it. Each thread
            // writes its own element of seen, and the array is read after both have ended, so no
            // lock is needed.
            pool.emplace_back(QThread::create([&, i]() {
                start.acquire();
                seen[i] = Config::instance();
            }));
            pool.back()->start();
        }
        start.release(2);
        for (auto& thread : pool)
            QVERIFY(thread->wait(10000));
        QVERIFY(seen[0] != nullptr);
        QCOMPARE(seen[0], seen[1]);
        QCOMPARE(Config::instance(), seen[0]);
        // The other tests build their own objects, so the shared one is first made here, in this
        // test's empty directory, and must have the defaults.
        QCOMPARE(Config::instance()->zuv("contraste"), QString("50"));
    }

    // Every read gives one whole value: the two written differ in length and in every
    // character, and each is a fresh copy, so a read racing a write would see something else.
    void readsWhileAnotherThreadWrites()
    {
        // One Config is used by two threads without a lock in the test, so its accessors have to
        // do the locking themselves.
        Config config;
        const QString shortName(7, QLatin1Char('a'));
        const QString longName(300, QLatin1Char('b'));
        // Set before the writer starts, so that even the first read finds one of the two expected
        // names and not the default.
        QVERIFY(config.setDatabase("nome_tabela_produto", shortName));
        const QString gateway = config.zuv("gateway");
        // The writer goes on until the reader has seen both values (bounded, should it hang):
        // only then did a read race a write.
        std::atomic<bool> stop{false};
        std::atomic<int> writes{0};
        std::unique_ptr<QThread> writer(QThread::create([&]() {
            QElapsedTimer clock;
            clock.start();
            // Three things end the writer: its count, the stop flag, or 60 seconds. Even passes
            // write 300 times 'b' and odd ones 7 times 'a', so the name changes with every write.
            for (int i = 0; i < 200000 && !stop && clock.elapsed() < 60000; ++i) {
                const QChar fill = QLatin1Char(i % 2 ? 'a' : 'b');
                config.setDatabase("nome_tabela_produto", QString(i % 2 ? 7 : 300, fill));
                // Each pass asks for a new unknown key, so the table grows while the other thread
                // is reading gateway from it. That covers getters that change the table as well as
                // setters.
                config.zuv(QString("extra%1").arg(i)); // a getter that inserts
                ++writes;
            }
        }));
        writer->start();
        // A null string means that no wrong read has been seen. The loop ends with the first one,
        // and its text becomes the failure message.
        QString odd;
        int shortReads = 0;
        int longReads = 0;
        for (int i = 0; i < 50000000 && odd.isNull() && !writer->isFinished(); ++i) {
            const QString name = config.database("nome_tabela_produto");
            if (name == shortName)
                ++shortReads;
            else if (name == longName)
                ++longReads;
            else
                odd = QString("table name read %1: %2 characters").arg(i).arg(name.size());
            const QString read = config.zuv("gateway");
            if (read != gateway)
                odd = QString("gateway read %1: \"%2\"").arg(i).arg(read.left(40));
            // After 20000 writes, or 5 million reads on a machine where the writer gets little
            // time, the reader may stop, but only if it has met both names.
            const bool enough = writes >= 20000 || i >= 5000000;
            if (enough && shortReads > 0 && longReads > 0)
                break;
        }
        // The writer uses local variables by reference, so it must be stopped and waited for
        // before a failed check can leave the function. The 70 seconds are longer than the
        // writer's own limit of 60.
        stop = true;
        QVERIFY(writer->wait(70000));
        QVERIFY2(odd.isNull(), qPrintable(odd));
        // Without both names seen, the reads may not have overlapped a write, and a clean result
        // would prove nothing.
        QVERIFY2(shortReads > 0 && longReads > 0,
                 qPrintable(QString("reads of the short name %1, of the long one %2")
                                .arg(shortReads)
                                .arg(longReads)));
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for Q_OBJECT has to be
// included here, after the class, for the slots to be found.
ZUV_TEST_MAIN(ConfigTest)
#include "ConfigTest.moc"
