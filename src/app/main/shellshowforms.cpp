// The `vrowin --show` entries of the panes and of the shell's dialogs: the
// main window with the properties, description or explorer pane in view,
// and the merge, options, first-run, print, about, connection, export and
// calculated-channel dialogs over it.
#include "app/calc/channelforms.h"
#include "app/connection/connectionforms.h"
#include "app/dialogs/aboutform.h"
#include "app/dialogs/firstrunform.h"
#include "app/dialogs/mergerecordingsform.h"
#include "app/dialogs/optionssettingsform.h"
#include "app/dialogs/printingform.h"
#include "app/main/documents.h"
#include "app/main/mainform.h"
#include "app/main/showforms.h"
#include "app/export/exportforms.h"

#include "core/export/exportparameter.h"
#include "core/recording/recording.h"
#include "device/manager/vro8manager.h"

#include <QAction>
#include <QLineEdit>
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
    // Device > Connection: the port of --port (or the configured one) is
    // opened and the recorder identified first, as Connect would.
    RegisterShowForm(QStringLiteral("TDvxConnectionForm"), [](TMainForm& main) -> QWidget* {
        if (!main.DeviceManager())
            return nullptr;
        auto* form = new TDvxConnectionForm(main.Connection(), *main.DeviceManager(), &main);
        form->Connect();
        form->Refresh();
        return form;
    });
    // File > Export...: the settings of a single file's export, at their defaults.
    RegisterShowForm(QStringLiteral("TExportDataSettingsForm"), [](TMainForm& main) -> QWidget* {
        static vro::TExportParameter parameter;
        return new TExportDataSettingsForm(parameter, false, &main);
    });
    // Edit > Adding calculated channels over the active recording, with the
    // formula of --formula typed in and calculated.
    RegisterShowForm(QStringLiteral("TCalcChannelForm"), [](TMainForm& main) -> QWidget* {
        vro::TRecording* r = main.Documents().Active();
        if (!r)
            return nullptr;
        auto* form = new TCalcChannelForm(*r, &main);
        const QString formula = ShowFormOption(QStringLiteral("--formula"));
        if (!formula.isEmpty()) {
            form->FormulaEdit()->setText(formula);
            form->Calculate();
        }
        return form;
    });
}

} // namespace vro::app
