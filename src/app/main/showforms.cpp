#include "app/main/showforms.h"
#include "app/analysis/spectrumform.h"

#include "app/devicewin/vro8setupframe.h"
#include "app/devicewin/vroform.h"
#include "app/devicewin/vropage.h"
#include "app/graph/graph.h"
#include "app/graph/graphicframe.h"
#include "app/graph/graphtools.h"
#include "app/graph/overlayform.h"
#include "app/graph/pictureform.h"
#include "app/graph/rangestatsform.h"
#include "app/graph/trackerform.h"
#include "app/graph/remarkforms.h"
#include "app/graph/settingsforms.h"
#include "app/main/documents.h"
#include "app/look/apptext.h"
#include "app/main/mainform.h"
#include "app/main/recoveryform.h"
#include "app/setup/setuppages.h"

#include "device/manager/vro8manager.h"
#include "link/connection/dvxconnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>

#include <cstdio>

namespace vro::app {

namespace {

QMap<QString, TShowForm>& Forms()
{
    static QMap<QString, TShowForm> forms;
    return forms;
}

// The device window photographed on a recorder: the port of --port (or the
// configured one) is opened and identified first, as the connection dialog
// would; without a recorder the window shows its unconnected state.
TVroForm* OpenConnectedDeviceWindow(TMainForm& main)
{
    try {
        if (!main.Connection().IsOpen())
            main.Connection().Open();
        if (main.DeviceManager() && !main.DeviceManager()->IsConnected())
            main.DeviceManager()->Connect();
    } catch (const std::exception&) {
    }
    return main.OpenDeviceWindow();
}

// --page N as a number (or `fallback`).
int PageOption(int fallback)
{
    bool ok = false;
    const int n = ShowFormOption(QStringLiteral("--page")).toInt(&ok);
    return ok ? n : fallback;
}

// The graph dialogs over the active recording's graph: the graph settings
// (--page N: the tab), the scale settings, the picture window and the curve
// overlay wizard (--page 2 builds the overlay with the second open file and
// shows the slider).
void RegisterGraphDialogShowForms()
{
    RegisterShowForm(QStringLiteral("TSettingsForm"), [](TMainForm& main) -> QWidget* {
        graph::TGraphicView& v = main.GraphicFrame()->View();
        if (!v.Recording)
            return nullptr;
        auto* f = new TSettingsForm(v, -1, &main);
        f->SelectPage(PageOption(0));
        return f;
    });
    RegisterShowForm(QStringLiteral("TScaleSettingsForm"), [](TMainForm& main) -> QWidget* {
        return new TScaleSettingsForm(main.GraphicFrame()->View(), &main);
    });
    RegisterShowForm(QStringLiteral("TPictureForm"), [](TMainForm& main) -> QWidget* {
        if (!main.GraphicFrame()->View().Recording)
            return nullptr;
        // The pane takes its size from the window first: the picture is
        // what the pane then shows.
        QApplication::processEvents();
        QApplication::processEvents();
        return TPictureForm::Open(*main.GraphicFrame());
    });
    RegisterShowForm(QStringLiteral("TCurvesOverlayAssistentForm"), [](TMainForm& main) -> QWidget* {
        if (!main.GraphicFrame()->View().Recording)
            return nullptr;
        auto* f = new TCurvesOverlayAssistentForm(main.Documents().Manager(), *main.GraphicFrame(), &main);
        if (f->Wizard().Refusal() != 0) {
            std::fprintf(stderr, "vrowin: %s\n", qPrintable(Txt(f->Wizard().Refusal())));
            delete f;
            return nullptr;
        }
        if (PageOption(1) == 2)
            f->Next();
        return f;
    });
}

void RegisterShowForms()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShowForm(QStringLiteral("MainForm"), [](TMainForm& main) -> QWidget* { return &main; });
    RegisterShowForm(QStringLiteral("TVroForm"),
                     [](TMainForm& main) -> QWidget* { return OpenConnectedDeviceWindow(main); });
    RegisterLiveShowForms();
    RegisterFirmwareShowForms();
    RegisterShellShowForms();
    RegisterSetupShowForms();
    // The stored-settings list window of the setup editor page (Load from
    // VRO), on its own at its own size.
    RegisterShowForm(QStringLiteral("TVroSettingsListForm"), [](TMainForm& main) -> QWidget* {
        TVroForm* form = OpenConnectedDeviceWindow(main);
        form->OpenPage(TVroAction::Settings);
        auto* page = qobject_cast<TVro8SetupFrame*>(form->CurrentPage());
        if (!page)
            return form;
        TVroSettingsListForm* list = page->PrepareSettingsList();
        if (!list)
            return form;
        list->setModal(false);
        list->show();
        return list;
    });
    // The remark editor (--remark N, default -1: a new remark at the plot
    // centre) and the remark list, over the active recording's graph.
    RegisterShowForm(QStringLiteral("TRemarkToolForm"), [](TMainForm& main) -> QWidget* {
        graph::TGraphicView& v = main.GraphicFrame()->View();
        if (!v.Recording)
            return nullptr;
        bool ok = false;
        int n = ShowFormOption(QStringLiteral("--remark")).toInt(&ok);
        if (!ok || n >= v.RemarkCount())
            n = -1;
        const int x = n < 0 ? v.XExtent / 2 : -1, y = n < 0 ? v.YExtent / 2 : -1;
        return new TRemarkToolForm(v, n, x, y, &main);
    });
    // The delta tracker's statistics window over the active recording, the
    // cursors at a fifth and at four fifths of the visible window.
    RegisterShowForm(QStringLiteral("TRangeStatsForm"), [](TMainForm& main) -> QWidget* {
        graph::TGraphicView& v = main.GraphicFrame()->View();
        if (!v.Recording || !v.Recording->Time)
            return nullptr;
        if (v.ActiveTool != graph::toolDeltaTracker)
            v.SetTool(graph::toolDeltaTracker);
        auto* tool = dynamic_cast<TDeltaTracker*>(main.GraphicFrame()->Graph()->Tool());
        if (!tool)
            return nullptr;
        const auto& t = *v.Recording->Time;
        const std::int32_t span = t.LastIndex - t.FirstIndex;
        tool->Form()->SetValue1(t.FirstIndex + span / 5, false);
        tool->Form()->SetValue2(t.FirstIndex + span * 4 / 5, false);
        tool->ShowStatistics(true);
        tool->MoveTo(tool->Form()->Value1, tool->Form()->Value2);
        return tool->StatsForm();
    });
    // The spectrum window over the active recording's visible window; the
    // spectrum of a long window is waited for, so the picture shows it.
    RegisterShowForm(QStringLiteral("TSpectrumForm"), [](TMainForm& main) -> QWidget* {
        TSpectrumForm* form = main.OpenSpectrum();
        QElapsedTimer waited;
        waited.start();
        while (form->Computing() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        return form;
    });
    // The recovery window over the orphaned copies of the recovery folder
    // (XDG_STATE_HOME), as File > Recover measurements opens it.
    RegisterShowForm(QStringLiteral("TRecoveryForm"),
                     [](TMainForm& main) -> QWidget* { return main.OpenRecoveryForm(); });
    RegisterShowForm(QStringLiteral("TRemarkListForm"), [](TMainForm& main) -> QWidget* {
        graph::TGraphicView& v = main.GraphicFrame()->View();
        return v.Recording ? new TRemarkListForm(v, &main) : nullptr;
    });
    RegisterGraphDialogShowForms();
    // The device window on each registered page.
    RegisterDevicePages();
    for (int i = 0; i < kVroActionCount; ++i) {
        const auto action = static_cast<TVroAction>(i);
        const QString name = VroPageFormName(action);
        if (name.isEmpty())
            continue;
        RegisterShowForm(name, [action](TMainForm& main) -> QWidget* {
            TVroForm* form = OpenConnectedDeviceWindow(main);
            form->OpenPage(action);
            return form;
        });
    }
}

} // namespace

void RegisterShowForm(const QString& name, TShowForm open) { Forms().insert(name, std::move(open)); }

QStringList ShowFormNames()
{
    RegisterShowForms();
    return Forms().keys();
}

TShowForm FindShowForm(const QString& name)
{
    RegisterShowForms();
    return Forms().value(name);
}

namespace {
QMap<QString, QString>& OptionValues()
{
    static QMap<QString, QString> values;
    return values;
}
} // namespace

QStringList ShowFormOptionNames()
{
    return {QStringLiteral("--online"), QStringLiteral("--update-file"), QStringLiteral("--next"),
            QStringLiteral("--remark"), QStringLiteral("--page"), QStringLiteral("--formula")};
}
void SetShowFormOption(const QString& name, const QString& value) { OptionValues().insert(name, value); }
QString ShowFormOption(const QString& name) { return OptionValues().value(name); }

} // namespace vro::app
