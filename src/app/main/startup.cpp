/*
 * Answers the configuration's start-up requests with windows: warnings go to the message dialog,
 * the language question to the first-run form unless the run is non-interactive, and connection
 * reloads to a callback its owner sets.
 */
#include "app/main/startup.h"

#include "app/dialogs/firstrunform.h"
#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/windowlayout.h"

#include <QApplication>
#include <QBoxLayout>

namespace vro::app {

void TQtConfigUi::ShowWarning(const std::string& heading, const std::string& text)
{
    ShowMessageDialog(QString::fromStdString(heading), QString::fromStdString(text), miWarning, {}, mbOK);
}

std::optional<std::string> TQtConfigUi::AskLanguage()
{
    if (!interactive_)
        return currentLanguage;
    TFirstRunForm form(QApplication::activeWindow());
    // A cancelled first-run form yields nullopt, not a language code.
    if (!form.Run())
        return std::nullopt;
    return form.Code().toStdString();
}

void TQtConfigUi::ReloadConnectionSettings()
{
    if (onReloadConnection)
        onReloadConnection();
}

} // namespace vro::app
