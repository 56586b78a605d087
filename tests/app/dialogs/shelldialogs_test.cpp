// The options, first-run and about dialogs as a user meets them: the
// folder question answered each way, failing folders, the language choice
// before OK, and the about box's keys and link.
#include "app/dialogs/aboutform.h"
#include "app/dialogs/firstrunform.h"
#include "app/dialogs/optionssettingsform.h"
#include "app/look/apptext.h"
#include "core/config/applicationconfig.h"
#include "core/config/optionssettings.h"
#include "core/text/texts.h"
#include "support/app_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using namespace vro::app;
using namespace vro::apptest;

namespace {

// Answers the next message dialog with the named label and records its text.
void AnswerMessage(const QString& button, QString& text)
{
    // The handler runs only when the next modal dialog opens, which happens inside a later call
    // such as Ok(). So the caller's QString must still exist then. A dialog without a MessageLabel
    // leaves the text unchanged but is still answered.
    AnswerNextModal([button, &text](QWidget* w) {
        if (auto* l = w->findChild<QLabel*>(QStringLiteral("MessageLabel")))
            text = l->text();
        ClickChild(w, button);
    });
}

// Clicks a language button as the mouse would on its caption.
bool Choose(QWidget* form, const QString& name)
{
    // Returns false for a missing or hidden button, so a test can assert that the choice was
    // actually possible on screen.
    auto* radio = form->findChild<QRadioButton*>(name);
    if (!radio || !radio->isVisible())
        return false;
    // Clicks to the right of the indicator icon by 12 pixels, at mid height, so the hit lands on
    // the caption text. For example, a 16-pixel icon gives x = 28.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(radio->iconSize().width() + 12, radio->height() / 2));
    return true;
}

// Every "%s" in the text is replaced by the folder. So a text with one "%s" and the folder
// "/t/new/deeper" yields that text with the path spliced in.
QString Expected(int number, const QString& folder) { return Txt(number).replace(QStringLiteral("%s"), folder); }

// Each rig gives a test its own configuration in a fresh temp file, set to English before the form
// is built. The form therefore starts on "English", and "applied" counts how often the form calls
// its apply callback.
struct TOptionsRig {
    vro::TApplicationConfig config{TempConfigFile().toStdString()};
    int applied = 0;
    std::unique_ptr<TOptionsSettingsForm> form;
    // Remembered because accepting a folder changes the process's current directory. The
    // destructor puts it back so the following tests start from the same directory.
    QString startFolder = QDir::currentPath();

    TOptionsRig()
    {
        config.Load();
        config.SetLanguage("en");
        // The callback only counts calls, so a test can check that OK applied the texts exactly
        // once.
        form = std::make_unique<TOptionsSettingsForm>(config, [this] { ++applied; });
        form->show();
    }
    ~TOptionsRig() { QDir::setCurrent(startFolder); }
};

} // namespace


class ShellDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Checks three rows with the first caption bold, the three language names in this order, and
    // that the preselected name follows the stored language code.
    void optionsRowsShowTheConfiguration()
    {
        TOptionsRig rig;
        QTableWidget* list = rig.form->ValueList();
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->item(0, 0)->text(), Txt(141));
        QVERIFY(list->item(0, 0)->font().bold());
        QCOMPARE(list->item(1, 0)->text(), Txt(139));
        QCOMPARE(list->item(2, 0)->text(), Txt(138));
        QStringList names;
        for (int i = 0; i < rig.form->LanguageBox()->count(); ++i)
            names << rig.form->LanguageBox()->itemText(i);
        QCOMPARE(names,
                 (QStringList{QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Francaise")}));
        QCOMPARE(rig.form->LanguageBox()->currentText(), QStringLiteral("English"));
        rig.config.SetLanguage("fr");
        // A second form built after the code changed to "fr" shows "Francaise". It is never shown
        // and has an empty callback, because only its preselection is read.
        TOptionsSettingsForm french(rig.config, {});
        QCOMPARE(french.LanguageBox()->currentText(), QStringLiteral("Francaise"));
    }

    // OK must store the language and call the apply callback even when the language did not
    // change. In the second rig, Return goes the same way as Ok().
    void okStoresLanguageAndAppliesTextsEvenUnchanged()
    {
        TOptionsRig rig;
        rig.form->LanguageBox()->setCurrentText(QStringLiteral("English"));
        rig.form->Ok();
        QCOMPARE(rig.applied, 1);
        QCOMPARE(rig.form->result(), int(QDialog::Accepted));
        TOptionsRig second;
        second.form->LanguageBox()->setCurrentText(QStringLiteral("Deutsch"));
        QTest::keyClick(second.form.get(), Qt::Key_Return);
        QCOMPARE(second.config.Language(), std::string("de"));
        QCOMPARE(second.applied, 1);
        // Sets the text language back to English so the captions compared in later tests are the
        // English ones.
        SelectLanguage(QStringLiteral("en"));
    }

    void missingFolderAnsweredEachWay()
    {
        const QString base = TempDir();
        const QString missing = base + QStringLiteral("/new/deeper");
        QString shown;
        {
            // Cancel: silent, the dialog stays open, nothing created or stored.
            TOptionsRig rig;
            rig.form->FolderEdit()->setText(missing);
            // The answer is queued before Ok() because Ok() blocks in the modal question until the
            // handler clicks.
            AnswerMessage(QStringLiteral("CancelLabel"), shown);
            rig.form->Ok();
            // The question is text 4 with the full missing path, which is two levels deep.
            QCOMPARE(shown, Expected(4, missing));
            QVERIFY(rig.form->isVisible());
            QVERIFY(!QFileInfo::exists(missing));
            QCOMPARE(rig.config.WorkingDirectory(), std::string());
        }
        {
            // No: not created, so no file can be made there: text 6.
            TOptionsRig rig;
            // German is picked so the test can show that the language is stored even though the
            // folder is refused.
            rig.form->LanguageBox()->setCurrentText(QStringLiteral("Deutsch"));
            rig.form->FolderEdit()->setText(missing);
            // Two handlers are queued and used in order: the first answers the question with No,
            // and the second records and closes the error message that follows.
            AnswerMessage(QStringLiteral("NoLabel"), shown);
            QString error;
            AnswerNextModal([&error](QWidget* w) {
                error = w->findChild<QLabel*>(QStringLiteral("MessageLabel"))->text();
                ClickChild(w, QStringLiteral("OkLabel"));
            });
            rig.form->Ok();
            QVERIFY(rig.form->isVisible());
            // Answering No still ends in text 6: the folder was not created, so nothing can be
            // written into it.
            QCOMPARE(error, Expected(6, missing));
            QCOMPARE(rig.config.Language(), std::string("de")); // the language stays stored
            QCOMPARE(rig.config.WorkingDirectory(), std::string());
        }
        {
            // Yes: created with its parents, stored, the current directory.
            TOptionsRig rig;
            // The trailing slash is given on purpose. The stored folder and the current path both
            // compare equal to the path without it.
            rig.form->FolderEdit()->setText(missing + QStringLiteral("/"));
            AnswerMessage(QStringLiteral("YesLabel"), shown);
            rig.form->Ok();
            QVERIFY(QFileInfo(missing).isDir());
            QCOMPARE(rig.form->result(), int(QDialog::Accepted));
            QCOMPARE(QString::fromStdString(rig.config.WorkingDirectory()), missing);
            QCOMPARE(QDir::currentPath(), missing);
            // The new folder must be left empty, so nothing written while checking it may stay
            // behind.
            QCOMPARE(QDir(missing).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        }
    }

    void folderThatCannotBeCreatedOrWrittenKeepsTheOld()
    {
        TOptionsRig rig;
        const QString base = TempDir();
        // A folder under a plain file cannot be created: text 5.
        QFile file(base + QStringLiteral("/plain"));
        // Creates a plain file, so that a folder path running through it cannot be made.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString below = base + QStringLiteral("/plain/sub");
        QString shown, error;
        rig.form->FolderEdit()->setText(below);
        // The error handler is registered from inside the question's handler, so it answers the
        // dialog that opens after Yes.
        AnswerNextModal([&](QWidget* w) {
            ClickChild(w, QStringLiteral("YesLabel"));
            AnswerMessage(QStringLiteral("OkLabel"), error);
        });
        rig.form->Ok();
        QCOMPARE(error, Expected(5, below));
        QVERIFY(rig.form->isVisible());
        // A folder nobody may write to (the kernel's, for root too): text 6.
        rig.form->FolderEdit()->setText(QStringLiteral("/proc"));
        AnswerMessage(QStringLiteral("OkLabel"), error);
        rig.form->Ok();
        QCOMPARE(error, Expected(6, QStringLiteral("/proc")));
        // After both refusals, neither the stored folder nor the current directory has changed.
        QCOMPARE(rig.config.WorkingDirectory(), std::string());
        QCOMPARE(QDir::currentPath(), rig.startFolder);
    }

    void writeProtectedFolderGivesText6()
    {
        // Root writes into folders whatever their permission bits, so the locked folder would not
        // fail for it.
        if (geteuid() == 0)
            QSKIP("root writes into write-protected folders; /proc covers the case above");
        TOptionsRig rig;
        const QString folder = TempDir() + QStringLiteral("/locked");
        QVERIFY(QDir().mkpath(folder));
        // Owner may read and enter but not write.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        rig.form->FolderEdit()->setText(folder);
        QString error;
        AnswerMessage(QStringLiteral("OkLabel"), error);
        rig.form->Ok();
        QCOMPARE(error, Expected(6, folder));
        // No file may be left behind by the write check.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // Write permission is restored so the temporary directory can be removed afterwards.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Until a language is chosen, OK stays hidden and Return neither closes nor accepts the
    // dialog, so the result stays Rejected.
    void firstRunNeedsAChoiceBeforeOk()
    {
        TFirstRunForm form;
        QStringList chosen;
        form.onChoose = [&chosen](const QString& code) { chosen << code; };
        form.show();
        auto* ok = form.findChild<QWidget*>(QStringLiteral("OkLabel"));
        auto* message = form.findChild<QLabel*>(QStringLiteral("MessageLabel"));
        QVERIFY(ok->isHidden());
        QCOMPARE(message->text(), QString::fromStdString(vro::FirstRunPrompt()));
        QCOMPARE(form.windowTitle(), ApplicationTitle());
        QTest::keyClick(&form, Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));

        // Choosing German shows OK and switches the message and heading to German at once, before
        // OK is pressed.
        QVERIFY(Choose(&form, QStringLiteral("GermanRadioButton")));
        QVERIFY(!ok->isHidden());
        QCOMPARE(message->text(), QString::fromStdString(vro::FirstRunTextsFor("de", "VROWIN").Message));
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("TopLabel"))->text(), QStringLiteral("Willkommen bei VROWIN"));
        QVERIFY(Choose(&form, QStringLiteral("EnglishRadioButton")));
        QCOMPARE(form.Code(), QStringLiteral("en"));
        // onChoose is called once for each choice, in order; French is chosen only afterwards.
        QCOMPARE(chosen, (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
        QCOMPARE(message->text(), QString::fromStdString(vro::FirstRunTextsFor("en", "VROWIN").Message));
        QVERIFY(Choose(&form, QStringLiteral("FrenchRadioButton")));
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("TopLabel"))->text(), QStringLiteral("Bienvenue dans VROWIN"));
        // With a choice made, Return accepts.
        QTest::keyClick(&form, Qt::Key_Return);
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    // Run() is true only when OK follows a choice. Closing the window after a choice, or pressing
    // Escape, gives false.
    void firstRunOkTrueOtherwiseFalse()
    {
        {
            TFirstRunForm form;
            AnswerNextModal([](QWidget* w) {
                Choose(w, QStringLiteral("GermanRadioButton"));
                ClickChild(w, QStringLiteral("OkLabel"));
            });
            QVERIFY(form.Run());
            QCOMPARE(form.Code(), QStringLiteral("de"));
        }
        {
            TFirstRunForm form;
            AnswerNextModal([](QWidget* w) {
                Choose(w, QStringLiteral("FrenchRadioButton"));
                w->close();
            });
            QVERIFY(!form.Run());
        }
        {
            TFirstRunForm form;
            AnswerNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
            QVERIFY(!form.Run());
        }
    }

    void aboutBoxTitleKeysAndLink()
    {
        // The catcher records the https links that are opened instead of letting them through, so
        // the click can be checked without a browser.
        TUrlCatcher catcher(QStringLiteral("https"));
        // Each of Return, Escape and Enter must close a freshly shown box.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter}) {
            TAboutForm form;
            form.show();
            QCOMPARE(form.windowTitle(), Txt(291) + QStringLiteral(" VROWIN"));
            QVERIFY(form.findChild<QLabel*>(QStringLiteral("VersionLabel"))->text().contains(ProgramVersion()));
            QCOMPARE(form.findChild<QLabel*>(QStringLiteral("NameLabel"))->font().pointSize(), 20);
            QTest::keyClick(&form, key);
            QVERIFY(!form.isVisible());
        }
        TAboutForm form;
        form.show();
        auto* link = form.findChild<QLabel*>(QStringLiteral("LinkLabel"));
        QVERIFY(link->font().underline());
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        // Exactly one link was opened, and it is the project address.
        QCOMPARE(catcher.seen, (QList<QUrl>{QUrl(QString::fromLatin1(kProjectAddress))}));
        QVERIFY(ClickChild(&form, QStringLiteral("OkLabel")));
        QVERIFY(!form.isVisible());
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test.
QTEST_MAIN(ShellDialogsTest)
#include "shelldialogs_test.moc"
