/*
 * Installs the Qt translation once, then opens the import page's file dialog and checks the
 * captions it shows. The dialog holds up the mouse click that opens it, so a timer queued
 * beforehand reads its labels and buttons from within and closes it. The assertions run only after
 * the click returns.
 */
#include "TestMain.h"
#include "UiTestHelpers.h"

#include "QtTranslation.h"
#include "ViewController.h"
#include "pages/ImportPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QTest>
#include <QTimer>

#include <functional>

#include <memory>

// Qt's own dialogs speak the window's language, whatever the machine's locale.
class QtTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
        // A skip here, in initTestCase, skips the whole class, so a machine without the
        // translation files does not count as a failure.
        if (!QFile::exists(folder + "/qt_pt_BR.qm"))
            QSKIP(qPrintable("Qt's Brazilian Portuguese texts are not installed in " + folder +
                             " (Debian package qttranslations5-l10n)"));
        QVERIFY(QtTranslation::install(qApp));
    }

    void fileDialogSpeaksPortuguese()
    {
        ViewController hub;
        ImportPage page(&hub);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList texts;
        bool seen = false;
        // The dialog is modal: read it once it is up, then cancel it as the operator would.
        std::function<void(int)> readDialog = [&](int tries) {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                // With 50 ms between tries, the initial 200 allow about 10 seconds; after that
                // seen stays false. tries is captured by value because this call has ended when
                // the timer fires.
                if (tries > 0)
                    QTimer::singleShot(50, [&, tries] { readDialog(tries - 1); });
                return;
            }
            seen = true;
            uitest::screenshot(dialog, "file-dialog");
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisible())
                    texts << label->text();
            for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                if (button->isVisible() && !button->text().isEmpty())
                    texts << button->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        };
        QTimer::singleShot(0, [&] { readDialog(200); });
        QTest::mouseClick(uitest::button(&page, "Importação de\nprodutos"), Qt::LeftButton);
        QVERIFY(seen);
        const QString shown = texts.join(" | ");
        for (const char* english : {"Look in:", "File name:", "Files of type:", "Cancel", "Open"})
            QVERIFY2(!texts.contains(english), qPrintable(shown));
        // An empty list would pass the loop above, so one translated caption must be present,
        // matched as a whole entry.
        QVERIFY2(texts.contains("Cancelar"), qPrintable(shown));
    }
};

ZUV_TEST_MAIN(QtTranslationTest)
#include "QtTranslationTest.moc"
