/*
 * Puts the files interface on the program's Qt dialogs. Text questions go through the prompt box
 * under the dialog caption. Yes/no questions, errors and information go through the message box.
 * The naming template goes through the filename input form.
 */
#include "app/devicewin/qtfilesui.h"

#include "app/dialogs/filenameinputform.h"
#include "app/dialogs/messagedialog.h"
#include "app/dialogs/promptbox.h"
#include "app/look/windowlayout.h"

#include <QDateTime>

namespace vro::app {

std::optional<std::string> TQtFilesUi::AskText(const std::string& prompt, const std::string& initial)
{
    QString value = QString::fromStdString(initial);
    // A cancelled prompt gives no value at all, so the caller can tell it apart from an empty
    // answer.
    if (!Prompt(DialogCaption(), {}, QString::fromStdString(prompt), false, value))
        return std::nullopt;
    return value.toStdString();
}

bool TQtFilesUi::AskYesNo(const std::string& question)
{
    return MessageBox(QString::fromStdString(question), {}, MB_YESNO | MB_ICONQUESTION) == mrYes;
}

void TQtFilesUi::ShowError(const std::string& text)
{
    MessageBox(QString::fromStdString(text), {}, MB_OK | MB_ICONERROR);
}

void TQtFilesUi::ShowInformation(const std::string& text)
{
    MessageBox(QString::fromStdString(text), {}, MB_OK | MB_ICONINFORMATION);
}

int TQtFilesUi::AskTemplate(std::string& pattern)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A whole-day count from the base date in the code, plus the elapsed part of today as a
    // fraction; at 18:00 the fraction is 64800000 / 86400000 = 0.75.
    const double day = QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
    return TFilenameInputForm::Run(pattern, "SomeName", 2, day);
}

} // namespace vro::app
