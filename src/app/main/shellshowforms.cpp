// The `vrowin --show` entries of the panes and of the shell's dialogs: the
// main window with the properties, description or explorer pane in view,
// and the merge, options, first-run, print and about dialogs over it.
#include "app/dialogs/aboutform.h"
#include "app/dialogs/firstrunform.h"
#include "app/dialogs/mergerecordingsform.h"
#include "app/dialogs/optionssettingsform.h"
#include "app/dialogs/printingform.h"
#include "app/main/documents.h"
#include "app/main/mainform.h"
#include "app/main/showforms.h"

#include "core/recording/recording.h"

#include <QAction>
#include <QListWidget>

namespace vro::app {

void RegisterShellShowForms()
{
    RegisterShowForm(QStringLiteral("TPropertiesFrame"), [](TMainForm& main) -> QWidget* {
        main.MainMenu().viewProperties->trigger();
        return &main;
    });
    RegisterShowForm(QStringLiteral("TDescriptionFrame"), [](TMainForm& main) -> QWidget* {
        main.MainMenu().viewDescription->trigger();
        return &main;
    });
    RegisterShowForm(QStringLiteral("TExplorerFrame"), [](TMainForm& main) -> QWidget* { return &main; });
    // The merge dialog's file list holds the files given on the command line,
    // as if inserted one after another.
    RegisterShowForm(QStringLiteral("TMergeRecordingsForm"), [](TMainForm& main) -> QWidget* {
        auto* form = new TMergeRecordingsForm(main.Config(), main.Documents().Manager(), &main);
        for (int i = 0; i < main.Documents().Count(); ++i)
            form->FileList()->addItem(QString::fromStdString(main.Documents().Item(i)->FileName));
        return form;
    });
    RegisterShowForm(QStringLiteral("TOptionsSettingsForm"), [](TMainForm& main) -> QWidget* {
        return new TOptionsSettingsForm(
            main.Config(), [&main] { main.ApplyTexts(); }, &main);
    });
    RegisterShowForm(QStringLiteral("TFirstRunForm"),
                     [](TMainForm& main) -> QWidget* { return new TFirstRunForm(&main); });
    // The print dialog over the active recording (the first FILE), the graph
    // section preselected as from the graph pane.
    RegisterShowForm(QStringLiteral("TPrintingForm"), [](TMainForm& main) -> QWidget* { return main.PreparePrint(); });
    RegisterShowForm(QStringLiteral("TAboutForm"), [](TMainForm& main) -> QWidget* { return new TAboutForm(&main); });
}

} // namespace vro::app
