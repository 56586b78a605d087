#include "app/main/showforms.h"

#include "app/devicewin/vro8setupframe.h"
#include "app/devicewin/vroform.h"
#include "app/devicewin/vropage.h"
#include "app/graph/graphicframe.h"
#include "app/graph/remarkforms.h"
#include "app/main/mainform.h"
#include "app/setup/setuppages.h"

#include "device/manager/vro8manager.h"
#include "link/connection/dvxconnection.h"

#include <QMap>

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
    RegisterShowForm(QStringLiteral("TRemarkListForm"), [](TMainForm& main) -> QWidget* {
        graph::TGraphicView& v = main.GraphicFrame()->View();
        return v.Recording ? new TRemarkListForm(v, &main) : nullptr;
    });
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
            QStringLiteral("--remark")};
}
void SetShowFormOption(const QString& name, const QString& value) { OptionValues().insert(name, value); }
QString ShowFormOption(const QString& name) { return OptionValues().value(name); }

} // namespace vro::app
