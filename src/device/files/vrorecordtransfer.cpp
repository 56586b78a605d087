/*
 * Downloads the selected recordings one at a time and either passes each to the `deliver` hook or
 * saves it as a "vxrf" file at the path EntryFilePath gives. Each load runs asynchronously on the
 * connector. The loop waits in 50 ms steps, calling the pump and progress hooks and cancelling
 * once when the abort hook says so, until the connector is idle and the state has left kLoading.
 * The first failure shows a message and ends the run as Failed, and an abort ends it as Aborted.
 * Either way the report keeps the files written before that point.
 */
#include "device/files/vrorecordtransfer.h"

#include "core/construct/construct.h"
#include "device/manager/takedownload.h"
#include "core/recording/recording.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "device/files/vrofilesui.h"
#include "device/manager/vro8manager.h"
#include "device/vro8device.h"
#include "link/dvxv24connector.h"

#include <cstdio>

namespace vro {

TVroTransferReport RecordingsToFolder(TVro8Device& device, const std::vector<int>& indexes,
                                      const std::filesystem::path& folder, const TVroNaming& naming, IVroFilesUi& ui,
                                      const TVroRecordingHooks& hooks)
{
    TVroTransferReport report;
    std::vector<TVro8Entry> entries;
    for (int i : indexes)
        entries.push_back(device.Directory.Entry(i));
    TDvxV24Connector& c = device.Connector();
    TVro8Recording& rec = device.Recording;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const TVro8Entry& e = entries[k];
        char line[64];
        // The item label reads like the default file name: the entry name, "-" and a five-digit
        // number.
        std::snprintf(line, sizeof line, "-%5.5u", e.Number);
        if (hooks.onItem)
            hooks.onItem(static_cast<int>(k) + 1, static_cast<int>(entries.size()), e.Name + line);
        const auto fail = [&] {
            ui.ShowError(FormatMessage(text(553), {e.Name})); // 553: Transfer of file %s failed.
            report.Result = TVroTransferResult::Failed;
            return report;
        };
        bool aborted = false;
        try {
            rec.StartLoad(indexes[k]);
            // Until the worker has ended and its completion has been delivered.
            while (c.IsAsyncActive() || rec.LoadState() == TVro8Recording::kLoading) {
                c.WaitAsyncEnded(50);
                if (hooks.pump)
                    hooks.pump();
                // Progress is sent in thousandths, and only once a total is known.
                const auto total = c.GetProgressTotal();
                if (hooks.onProgress && total > 0)
                    hooks.onProgress(static_cast<int>(c.GetProgressDone() * 1000 / total));
                if (!aborted && hooks.aborted && hooks.aborted()) {
                    aborted = true;
                    c.Cancel();
                }
            }
        } catch (const std::exception&) {
            // An exception once abort was requested ends the run as Aborted, with no error
            // message.
            if (aborted || (hooks.aborted && hooks.aborted())) {
                report.Result = TVroTransferResult::Aborted;
                return report;
            }
            return fail();
        }
        // A load that finished even though abort was requested is still discarded.
        if (aborted || rec.LoadState() == TVro8Recording::kCancelled) {
            report.Result = TVroTransferResult::Aborted;
            return report;
        }
        if (rec.LoadState() != TVro8Recording::kLoaded)
            return fail();
        if (hooks.deliver) {
            // Open mode: the device window's hand-off takes the download
            // into the documents (text 482 when it cannot be built).
            try {
                hooks.deliver(DeviceRecordingData(rec));
            } catch (const std::exception&) {
                ui.ShowError(text(482)); // 482: Error while reading the recordings
                report.Result = TVroTransferResult::Failed;
                return report;
            }
            // In open mode nothing is written, so Written and Sources stay empty.
            continue;
        }
        try {
            const std::filesystem::path path = EntryFilePath(folder, naming, e.Name, e.Number, e.Date, "vxrf");
            TTakeReport taken;
            const auto r = TakeDownload(DeviceRecordingData(rec), TTakeNaming::InFile(path.string()), taken);
            r->SaveToFile();
            report.Written.push_back(path);
            report.Sources.push_back({indexes[k], e.Name, e.Number, e.Date});
            // A message from TakeDownload is shown as information and does not stop the run.
            if (!taken.Message.empty())
                ui.ShowInformation(taken.Message);
        } catch (const std::exception&) {
            return fail();
        }
    }
    return report;
}

} // namespace vro
