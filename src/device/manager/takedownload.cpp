/*
 * Builds one recording from a recorder download or an online run, names it, and checks its time
 * stamps. TakeDownload and TakeOnline differ only in how they fill the new recording. Both then
 * run Name and CheckAndRepair in that order, so a repair message can fall back to the file name
 * just set. AskThroughDocuments and AddToDocuments connect a taken recording to the recording
 * manager: one supplies the repair question, the other adds the recording and can apply the
 * reference settings.
 */
#include "device/manager/takedownload.h"

#include "core/construct/construct.h"
#include "core/manager/recordingmanager.h"
#include "core/recording/recording.h"
#include "core/template/filenameparser.h"
#include "core/template/safefilename.h"
#include "device/files/vrofilenames.h"

namespace vro {

namespace {

// NameConfirmed ends up true only when a non-empty name resulted. For example, a File naming with
// an empty FileName leaves the recording unconfirmed. None clears the name and returns before the
// final check.
void Name(TRecording& r, const TTakeNaming& naming)
{
    switch (naming.Kind) {
    case TTakeNaming::None:
        r.FileName.clear();
        r.NameConfirmed = false;
        return;
    case TTakeNaming::File: r.FileName = naming.FileName; break;
    case TTakeNaming::Automatic:
        r.FileName = DeviceFileName(naming.Folder, r.DeviceRecordingName, r.DeviceRecordingNumber);
        break;
    case TTakeNaming::Template:
        // The pattern is filled with the device name, the recording number, the start time and the
        // "vxrf" extension. The result is then passed through UniqueFilePath together with the
        // folder.
        r.FileName = UniqueFilePath(naming.Folder, MakeTemplateFileName(naming.Pattern, r.DeviceRecordingName,
                                                                        r.DeviceRecordingNumber, r.StartTime, "vxrf"))
                         .string();
        break;
    }
    r.NameConfirmed = !r.FileName.empty();
}

void CheckAndRepair(TRecording& r, TTakeReport& report, const TRepairQuestion& repair)
{
    // The report is cleared first, so a sound recording returns all fields zero or empty and never
    // stale values from an earlier take.
    report = {};
    report.Fault = CheckTimeStamps(r);
    if (report.Fault == 0)
        return;
    report.FaultIndex = r.TimeStampFaultIndex;
    // An empty question counts as a yes, so callers that pass none always get the repair.
    report.Repaired = !repair || repair(report.Fault);
    if (report.Repaired)
        RepairTimeStamps(r);
    // A bound reference to one of the two members, used only within this function. For example:
    // "take3: faulty time stamps from sample 12, not repaired". Any fault other than 1 reads as
    // faulty time stamps.
    const std::string& name = r.DeviceRecordingName.empty() ? r.FileName : r.DeviceRecordingName;
    report.Message = name + ": " + (report.Fault == 1 ? "faulty data" : "faulty time stamps") + " from sample " +
                     std::to_string(report.FaultIndex) + (report.Repaired ? ", repaired" : ", not repaired");
}

} // namespace

std::unique_ptr<TRecording> TakeDownload(const TDeviceRecordingData& data, const TTakeNaming& naming,
                                         TTakeReport& report, const TRepairQuestion& repair)
{
    auto r = std::make_unique<TRecording>();
    FillFromDevice(*r, data, false, {}, {});
    Name(*r, naming);
    CheckAndRepair(*r, report, repair);
    return r;
}

std::unique_ptr<TRecording> TakeOnline(const TOnlineRecordingData& data, std::int32_t count, const TTakeNaming& naming,
                                       TTakeReport& report, const TRepairQuestion& repair)
{
    auto r = std::make_unique<TRecording>();
    FillFromOnline(*r, data, count);
    Name(*r, naming);
    CheckAndRepair(*r, report, repair);
    return r;
}

TRepairQuestion AskThroughDocuments(TRecordingManager& documents)
{
    // The lambda keeps a reference to documents, so the manager must outlive every use of the
    // returned question.
    return [&documents](int fault) { return documents.AskRepairTimeStamps(fault); };
}

TRecording& AddToDocuments(TRecordingManager& documents, std::unique_ptr<TRecording> taken, bool applyReference,
                           TRecordingOrigin origin)
{
    TRecording& r = documents.AddRecording(std::move(taken), true, origin);
    // The reference is applied by the index of the recording just added, so it must run after
    // AddRecording.
    if (applyReference)
        documents.ApplyReference(documents.IndexOf(&r));
    return r;
}

} // namespace vro
