/*
 * Copies recorder setups to files and files to setups through the one live setup object, and
 * deletes directory entries. Both copy directions first write the live setup to a backup file,
 * moving any earlier backup aside, and keep an in-memory copy. Each item is then loaded into the
 * live setup and saved to its target. Restore writes the copy back and deletes the backup; it runs
 * when the loop completes or an abort stops it after the current item, while a failing item
 * returns Failed at once. AskNaming and AskNewName collect the naming input.
 */
#include "device/files/vrosetuptransfer.h"

#include "core/util/text.h"

#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "device/files/vrofilesui.h"
#include "device/setup/vro8setup.h"
#include "device/vro8device.h"
#include "device/window/vro8setupstore.h"
#include "link/dvxv24connector.h"

#include <algorithm>

namespace vro {

namespace {

// Reads the live setup and writes the backup; false (text 1293 shown) when
// the file cannot be written. Device errors pass on.
bool WriteBackup(TVro8Setup& setup, const std::filesystem::path& backup, IVroFilesUi& ui)
{
    // ReadAll is outside the try, so a recorder error reaches the caller instead of showing text
    // 1293.
    setup.ReadAll();
    try {
        setup.SaveToFile(backup);
        return true;
    } catch (const std::exception&) {
        ui.ShowError(FormatMessage(text(1293), {kVroSetupBackupName})); // 1293: Error occured, file:
        return false;
    }
}

// Puts the live setup back and deletes the backup file only once it is
// written. The blocks come from the copy read at the start, byte for byte
// (the file holds what the setup file format carries, which is all the
// user needs should the program stop half-way).
TVroTransferResult Restore(TVro8Setup& setup, const TVro8SetupData& saved, const std::filesystem::path& backup,
                           const TVroTransferProgress& p, TVroTransferResult result)
{
    if (p.onRestore)
        p.onRestore();
    try {
        // The copy taken before the loop replaces whatever the last item loaded. If writing fails,
        // the backup file is kept.
        setup.Data = saved;
        setup.WriteAll();
    } catch (const std::exception&) {
        return TVroTransferResult::RestoreFailed;
    }
    std::error_code ec;
    // A failure to delete the backup is ignored and does not change the result.
    std::filesystem::remove(backup, ec);
    return result;
}

// Without an aborted hook, the run is never aborted.
bool Aborted(const TVroTransferProgress& p) { return p.aborted && p.aborted(); }

} // namespace

bool AskNewName(IVroFilesUi& ui, std::string& name)
{
    // A cancelled prompt gives no value and returns false without a message.
    const std::optional<std::string> typed = ui.AskText(text(540), {}); // 540: Please enter a new name:
    if (!typed)
        return false;
    if (!IsValidNewName(*typed)) {
        ui.ShowError(text(541)); // 541: The file name that was entered is invalid.
        return false;
    }
    // The stored name is trimmed, and that trimmed form is what IsValidNewName checked.
    name = Trim(*typed);
    return true;
}

bool AskNaming(IVroFilesUi& ui, TVroNaming& naming)
{
    if (naming.Option == noTemplate) {
        // AskTemplate result: 0 accepts, 2 shows text 541 and declines, and any other value
        // declines silently.
        const int r = ui.AskTemplate(naming.Pattern);
        if (r == 2)
            ui.ShowError(text(541)); // 541: The file name that was entered is invalid.
        return r == 0;
    }
    if (naming.Option == noNewName)
        return AskNewName(ui, naming.NewName);
    // Other options need no input.
    return true;
}

std::filesystem::path PrepareBackup(const std::filesystem::path& folder)
{
    const std::filesystem::path backup = folder / kVroSetupBackupName;
    std::error_code ec;
    // An existing backup is renamed to the first free "CurrentConfig-N.backup", with N counting
    // from 1. A failed rename is ignored, and the same backup path is returned anyway.
    if (std::filesystem::exists(backup, ec)) {
        for (int n = 1;; ++n) {
            const std::filesystem::path old = folder / ("CurrentConfig-" + std::to_string(n) + ".backup");
            if (!std::filesystem::exists(old, ec)) {
                std::filesystem::rename(backup, old, ec);
                break;
            }
        }
    }
    return backup;
}

TVroTransferReport SetupsToFolder(TVro8Setup& setup, TVro8Directory& directory, const std::vector<int>& indexes,
                                  const std::filesystem::path& folder, const TVroNaming& naming, IVroFilesUi& ui,
                                  const TVroTransferProgress& progress)
{
    TVroTransferReport report;
    // The entries as selected: loading one does not change the list, but
    // the names are taken before anything else talks to the recorder.
    std::vector<TVro8Entry> entries;
    for (int i : indexes)
        entries.push_back(directory.Entry(i));
    const std::filesystem::path backup = PrepareBackup(folder);
    if (!WriteBackup(setup, backup, ui)) {
        report.Result = TVroTransferResult::NotStarted;
        return report;
    }
    // The copy is taken after WriteBackup's ReadAll, so it holds the setup as just read from the
    // recorder.
    const TVro8SetupData saved = setup.Data;
    bool aborted = false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const TVro8Entry& e = entries[k];
        if (progress.onItem)
            progress.onItem(static_cast<int>(k) + 1, static_cast<int>(entries.size()), e.Name);
        try {
            // The lowest free number is looked up again for every file.
            const std::filesystem::path path = EntryFilePath(folder, naming, e.Name, e.Number, e.Date, "vxsf");
            // Loading replaces the live setup with the stored one, which SaveToFile then writes
            // out.
            setup.LoadFromDirectory(indexes[k]);
            setup.SaveToFile(path);
            report.Written.push_back(path);
            report.Sources.push_back({indexes[k], e.Name, e.Number, e.Date});
        } catch (const std::exception&) {
            ui.ShowError(FormatMessage(text(1293), {e.Name})); // 1293: Error occured, file:
            report.Result = TVroTransferResult::Failed;
            return report;
        }
        // Abort is checked only after an item is saved, so the current file is always finished.
        if (Aborted(progress)) {
            aborted = true;
            break;
        }
    }
    report.Result =
        Restore(setup, saved, backup, progress, aborted ? TVroTransferResult::Aborted : TVroTransferResult::Done);
    return report;
}

TVroTransferReport FilesToSetups(TVro8Setup& setup, TVro8Directory& directory,
                                 const std::vector<std::filesystem::path>& files, const TVroNaming& naming,
                                 IVroFilesUi& ui, const TVroTransferProgress& progress)
{
    TVroTransferReport report;
    if (files.empty())
        return report;
    // The directory is re-read so that the numbers below reflect what the recorder holds now.
    directory.RefreshSetups();
    std::vector<std::pair<std::string, std::uint32_t>> known;
    for (const TVro8Entry& e : directory.Entries())
        known.emplace_back(Trim(e.Name), e.Number);
    // Returns the highest number stored under exactly this name plus one, or 1 for a new name.
    // With ("Show", 3) and ("Show", 7) known, "Show" gets 8.
    const auto nextNumber = [&known](const std::string& name) {
        std::uint32_t highest = 0;
        bool any = false;
        for (const auto& [n, number] : known)
            if (n == name) {
                highest = any ? std::max(highest, number) : number;
                any = true;
            }
        return any ? highest + 1 : 1u;
    };
    // The backup goes into the folder of the first file.
    const std::filesystem::path backup = PrepareBackup(files.front().parent_path());
    if (!WriteBackup(setup, backup, ui)) {
        report.Result = TVroTransferResult::NotStarted;
        return report;
    }
    const TVro8SetupData saved = setup.Data;
    bool aborted = false;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::filesystem::path& file = files[k];
        const std::string fileName = file.filename().string();
        if (progress.onItem)
            progress.onItem(static_cast<int>(k) + 1, static_cast<int>(files.size()), fileName);
        try {
            setup.LoadFromFile(file);
        } catch (const std::exception&) {
            ui.ShowError(FormatMessage(text(1297), {fileName})); // 1297: Invalid file %s
            report.Result = TVroTransferResult::Failed;
            return report;
        }
        const TVroNameNumber parsed = NameAndNumberFromFile(file.stem().string());
        // The name is the typed new name or the one from the file stem, passed through
        // StoredSetupName. An empty result stops the run.
        const std::string name = StoredSetupName(naming.Option == noNewName ? naming.NewName : parsed.Name);
        if (name.empty()) {
            ui.ShowError(text(1298)); // 1298: You didn't enter a name
            report.Result = TVroTransferResult::Failed;
            return report;
        }
        // Free-number and new-name modes number past existing entries. Other modes keep the number
        // parsed from the file name.
        const std::uint32_t number =
            naming.Option == noFreeNumber || naming.Option == noNewName ? nextNumber(name) : parsed.Number;
        try {
            setup.SaveToDirectory(name, number);
        } catch (const std::exception&) {
            ui.ShowError(FormatMessage(text(1291), {fileName})); // 1291: %s couldn't be transferred.
            report.Result = TVroTransferResult::Failed;
            return report;
        }
        // Recorded so that a second file with the same name gets the next number, 9 after 8 in the
        // example above.
        known.emplace_back(name, number);
        report.Written.push_back(file);
        report.Stored.emplace_back(name, number);
        if (Aborted(progress)) {
            aborted = true;
            break;
        }
    }
    report.Result =
        Restore(setup, saved, backup, progress, aborted ? TVroTransferResult::Aborted : TVroTransferResult::Done);
    return report;
}

int DeleteEntries(TVro8Directory& directory, TDvxV24Connector& connector, const std::vector<int>& indexes,
                  int failureText, IVroFilesUi& ui)
{
    // Sets the connector's byte timeout to 10000 for the deletes and restores it when the function
    // exits, also through an exception.
    struct TTimeout {
        TDvxV24Connector& c;
        explicit TTimeout(TDvxV24Connector& connector) : c(connector) { c.SetByteTimeout(10000); }
        ~TTimeout() { c.RestoreByteTimeout(); }
    } timeout(connector);
    int deleted = 0;
    for (int i : indexes) {
        // Copied before deleting, so the failure message can still name the entry.
        const TVro8Entry e = directory.Entry(i);
        try {
            directory.DeleteEntry(i);
            ++deleted;
        } catch (const std::exception&) {
            ui.ShowError(FormatMessage(text(failureText), {e.Name, std::to_string(e.Number)}));
            // Stops at the first failure. The return value counts only the entries deleted before
            // it.
            break;
        }
    }
    return deleted;
}

} // namespace vro
