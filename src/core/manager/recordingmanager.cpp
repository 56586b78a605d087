/*
 * Keeps the open recordings in docs_ (each owned recording with its list text) together with the
 * active index, and routes opening, importing, saving and closing through the ui_ interface for
 * questions and messages. AddRecording is the one way in: it checks time stamps, numbers the
 * recording, names an untitled one, tracks recovery copies and activates it. Document saves go
 * through SaveDocument, which drops the recovery copy on success, and removals go through Destroy.
 * OnBeforeSave runs before Saved is read so that pending edits count. While a TBulkScope holds
 * bulk_, Close asks nothing and Refresh raises OnListChanged only once, afterwards.
 */
#include "core/manager/recordingmanager.h"
#include "core/util/text.h"
#include "core/construct/loadrecordingfile.h"

#include <algorithm>
#include <filesystem>

#include "core/config/configkeys.h"
#include "core/construct/construct.h"
#include "core/recovery/recoverystore.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/textimport/textfilehandler.h"
#include "core/util/atomicfile.h"
#include "core/values/dvxdatautils.h"

namespace vro {

namespace fs = std::filesystem;

namespace {

// An absolute, normalised form of a file name typed or chosen by the user,
// so that later changes of the current folder do not move the file.
std::string AbsoluteName(const std::string& name)
{
    // An empty name comes back empty instead of becoming a folder name, so callers still see that
    // nothing was given.
    if (name.empty())
        return name;
    std::error_code ec;
    const fs::path p = fs::absolute(fs::path(name), ec);
    // On error the name is kept as typed; lexically_normal works on the text only, e.g.
    // "/a/b/../c.vxrf" becomes "/a/c.vxrf".
    return ec ? name : p.lexically_normal().string();
}

// The name without its extension (the part from the last "." of the last
// path component on).
std::pair<std::string, std::string> SplitExtension(const std::string& name)
{
    // Only '/' counts as a separator. Examples: "/x/rec.vxrf" gives {"/x/rec", ".vxrf"};
    // "/d/run.v2/rec" has its dot before the slash and ".cfg" or "d/.cfg" start the component with
    // the dot, so all three have no extension.
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

// Clears the bulk flag again whatever happens.
class TBulkScope {
public:
    // The previous value is restored rather than cleared, so a scope opened inside another leaves
    // bulk_ set for the outer one.
    explicit TBulkScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~TBulkScope() { flag_ = old_; }
    TBulkScope(const TBulkScope&) = delete;
    TBulkScope& operator=(const TBulkScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

} // namespace

// ---- TRecordingManager ----------------------------------------------------

TRecordingManager::TRecordingManager(TIniList& config, IRecordingManagerUi& ui) : config_(config), ui_(ui) {}

TRecordingManager::~TRecordingManager() = default;

bool TRecordingManager::SameFileName(const std::string& a, const std::string& b)
{
    // Both names are normalised as text and compared without case, so "/a/./B.vxrf" and
    // "/a/b.vxrf" match; the file system is not asked, so links are not followed.
    return EqualNoCase(fs::path(a).lexically_normal().string(), fs::path(b).lexically_normal().string());
}

int TRecordingManager::IndexOf(const TRecording* recording) const
{
    // A linear search by address; a null or unknown recording gives -1.
    for (int i = 0; i < Count(); ++i)
        if (docs_[static_cast<std::size_t>(i)].recording.get() == recording)
            return i;
    return -1;
}

std::vector<TRecording*> TRecordingManager::All() const
{
    std::vector<TRecording*> list;
    for (const auto& d : docs_)
        list.push_back(d.recording.get());
    return list;
}

bool TRecordingManager::AskRepairTimeStamps(int fault)
{
    // Fault 1 asks with text 22 and fault 2 with text 23; any other value, 0 included, asks
    // nothing and repairs nothing.
    return (fault == 1 || fault == 2) &&
           ui_.Ask(text(fault == 1 ? 22 : 23), TMsgButtons::YesNo, TMsgIcon::Warning) == TMsgAnswer::Yes;
}

TRecording& TRecordingManager::AddRecording(std::unique_ptr<TRecording> recording, bool stampsChecked,
                                            TRecordingOrigin origin)
{
    // A null recording is refused before any state changes.
    if (!recording)
        throw std::invalid_argument("AddRecording: no recording");
    // Callers that already checked pass true; RestoreRecovery does so, and the user is asked
    // nothing.
    if (!stampsChecked && AskRepairTimeStamps(CheckTimeStamps(*recording)))
        RepairTimeStamps(*recording);
    recording->SequenceNumber = NextSequenceNumber();
    recording->Host = this;
    TRecording& r = *recording;
    // r stays valid after the move, since it refers to the owned object and not to the vector
    // element.
    docs_.push_back({std::move(recording), {}});
    // The counter only grows, so numbers are not reused, and names still held by other documents
    // are skipped: with untitled_ at 2 and text(1)+"2" open, the name gets 3 and untitled_ ends at
    // 4.
    if (!r.NameConfirmed && r.FileName.empty()) {
        const auto taken = [&](const std::string& name) {
            for (const auto& d : docs_)
                if (d.recording.get() != &r && d.recording->FileName == name)
                    return true;
            return false;
        };
        std::string name;
        do
            name = text(1) + std::to_string(untitled_++); // 1: Recording
        while (taken(name));
        r.FileName = name;
    }
    docs_.back().text = r.FileName;
    // Recordings opened from a file get no recovery copy; any other origin is tracked only when
    // KeepsRecoveryCopies holds.
    if (origin != TRecordingOrigin::File && KeepsRecoveryCopies())
        Recovery->Track(r, origin);
    // Activate notifies the previously active recording and refreshes the list.
    Activate(Count() - 1);
    return r;
}

bool TRecordingManager::KeepsRecoveryCopies() const
{
    // Both the recovery object and the configuration switch are needed.
    return Recovery && cfg::Read(config_, cfg::kRecoveryEnabled);
}

TRecording& TRecordingManager::RestoreRecovery(const std::string& id)
{
    if (!Recovery)
        throw ERecovery("no recovery copies are kept");
    TRecoveryStore& store = Recovery->Store();
    store.Adopt(id);
    // true skips the time-stamp question for the restored recording; the Recovered origin lets
    // AddRecording track it when copies are kept.
    TRecording& doc = AddRecording(store.Restore(id), true, TRecordingOrigin::Recovered);
    // Without a copy of its own (switched off, a failed write) the old entry
    // stays, now under this program's lock.
    if (Recovery->EntryOf(doc))
        store.Discard(id);
    return doc;
}

void TRecordingManager::LoadWarnings(TRecording& r)
{
    // One warning message per entry, in stored order.
    for (const auto& w : r.LoadWarnings)
        ui_.ShowMessage(w, TMsgIcon::Warning);
}

TRecording* TRecordingManager::OpenFile(const std::string& nameIn)
{
    // Normalising first lets an already open file be found and activated instead of loaded a
    // second time.
    const std::string name = AbsoluteName(nameIn);
    if (FindAndActivate(name))
        return Active();
    auto r = std::make_unique<TRecording>();
    try {
        // Loading fills a fresh recording; on any exception nothing is added and the exception
        // text stays in lastError_.
        LoadRecordingFile(name, *r);
    } catch (const std::exception& e) {
        lastError_ = e.what();
        ui_.ShowMessage(FormatMessage(text(7), {name}), TMsgIcon::Error); // 7: File %s can't be opened.
        return nullptr;
    }
    // The dialogs start here and the document list names files relative to
    // it; the process's working folder stays where it was.
    const fs::path folder = fs::path(name).parent_path();
    if (!folder.empty())
        currentFolder_ = folder.string();
    // An opened file leaves the recent list; Close puts a confirmed name back on top.
    RemoveRecent(name);
    LoadWarnings(*r);
    return &AddRecording(std::move(r));
}

void TRecordingManager::OpenWithDialog()
{
    const auto files = ui_.AskOpenFiles(currentFolder_);
    if (files.empty())
        return;
    {
        TBulkScope bulk(bulk_);
        for (const auto& f : files) {
            // The reference goes only onto a recording that was really opened.
            if (OpenFile(f) && UseReferenceWhileOpening && active_ >= 0)
                ApplyReference(active_);
        }
    }
    // One list notification for the whole batch, after bulk_ is restored.
    Refresh();
}

TRecording* TRecordingManager::ImportTextFile(const std::string& nameIn)
{
    const std::string name = AbsoluteName(nameIn);
    if (FindAndActivate(name))
        return Active();
    auto r = std::make_unique<TRecording>();
    try {
        textimport::TTextFileHandler handler;
        std::string content = ReadWholeFile(name);
        // The callback lets the handler ask the user for import settings; a refusal returns
        // without a message.
        const bool accepted =
            handler.Analyse(name, std::move(content),
                            [this](textimport::TTextFileSettings& choice, const textimport::TTextImportSettings& a) {
                                return ui_.AskTextImportSettings(choice, a);
                            });
        if (!accepted)
            return nullptr;
        FillFromTextFile(*r, handler);
    } catch (const std::exception& e) {
        lastError_ = e.what();
        ui_.ShowMessage(FormatMessage(text(7), {name}), TMsgIcon::Error); // 7: File %s can't be opened.
        return nullptr;
    }
    // Unlike OpenFile, importing leaves the current folder and the recent list unchanged.
    return &AddRecording(std::move(r));
}

void TRecordingManager::ImportWithDialog()
{
    const auto files = ui_.AskImportFiles(currentFolder_);
    if (files.empty())
        return;
    {
        TBulkScope bulk(bulk_);
        for (const auto& f : files)
            ImportTextFile(f);
    }
    Refresh();
}

namespace {

TSaveOutcome SaveRecording(TRecording& r, bool withNameCheck, IRecordingManagerUi& ui)
{
    try {
        // With the name check the user is asked for a file name; a cancelled dialog throws nothing
        // and leaves Saved false.
        if (withNameCheck)
            r.SaveWithNameCheck();
        else
            r.SaveToFile();
    } catch (const ERecording& e) {
        ui.ShowMessage(e.what(), TMsgIcon::Error);
        return TSaveOutcome::Failed;
    } catch (const std::exception& e) {
        // A write error after the file was created: the old file is intact.
        ui.ShowMessage(text(18) + "\n\n" + e.what(), TMsgIcon::Error); // 18: The file could not be saved under...
        return TSaveOutcome::Failed;
    }
    // No error and still unsaved: the save dialog was cancelled.
    return r.Saved ? TSaveOutcome::Saved : TSaveOutcome::Cancelled;
}

} // namespace

TSaveOutcome TRecordingManager::SaveDocument(TRecording& r, bool withNameCheck)
{
    // SaveDetached calls SaveRecording directly, so only saves through here remove a recovery
    // copy.
    const TSaveOutcome o = SaveRecording(r, withNameCheck, ui_);
    // Saved, the recording exists in its file: its recovery copy goes.
    if (o == TSaveOutcome::Saved && Recovery)
        Recovery->Forget(r);
    return o;
}

bool TRecordingManager::SaveNow(TRecording& r, bool withNameCheck)
{
    return SaveDocument(r, withNameCheck) == TSaveOutcome::Saved;
}

bool TRecordingManager::Save(TRecording* recording)
{
    // Null means the active recording; with none active nothing is saved.
    TRecording* r = recording ? recording : Active();
    if (!r)
        return false;
    // The notification comes first, so edits still pending mark the recording unsaved before Saved
    // is tested.
    BeforeSave(*r);
    if (r->Saved)
        return true; // an unchanged recording is not written
    return SaveNow(*r, false);
}

bool TRecordingManager::SaveAs()
{
    TRecording* r = Active();
    if (!r)
        return false;
    BeforeSave(*r);
    // Always asks for a name, even for an unchanged recording.
    return SaveNow(*r, true);
}

bool TRecordingManager::SaveDetached(TRecording& r)
{
    std::string chosen;
    // Repeats until the dialog is cancelled or gives a name no open document uses, comparing as
    // SameFileName does.
    while (true) {
        const auto name = AskSaveName(r.FileName);
        if (!name)
            return false;
        if (IsNameFree(*name)) {
            chosen = *name;
            break;
        }
        ShowError(FormatMessage(text(10), {*name})); // 10: Another measurement with the same name ("%s") is open.
    }
    r.FileName = chosen;
    r.NameConfirmed = true;
    // Cleared before saving, so the save reaches nothing of the manager's.
    r.Host = nullptr; // no document: nothing of the manager's follows its save
    return SaveRecording(r, false, ui_) == TSaveOutcome::Saved;
}

void TRecordingManager::SaveAll() { SaveAll(All()); }

void TRecordingManager::SaveAll(const std::vector<TRecording*>& list)
{
    {
        TBulkScope bulk(bulk_);
        // Saved from last to first; a failed save goes on with the next one, and only a cancelled
        // dialog stops the loop.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            TRecording& r = **it;
            if (r.Saved)
                continue;
            BeforeSave(r);
            // Tested again because the notification may have left the recording saved.
            if (r.Saved)
                continue;
            if (SaveDocument(r, false) == TSaveOutcome::Cancelled)
                break; // a cancelled dialog ends the command
        }
    }
    Refresh();
}

void TRecordingManager::Destroy(int index)
{
    // The index is not checked; it must name an entry.
    TRecording* r = docs_[static_cast<std::size_t>(index)].recording.get();
    // The reference pointer is cleared before the recording is destroyed, so it never points to a
    // freed object.
    if (reference_ == r)
        reference_ = nullptr;
    // Closed, saved or not: the user is done with it, and so is its copy.
    if (Recovery)
        Recovery->Forget(*r);
    // Erasing the entry destroys the owned recording.
    docs_.erase(docs_.begin() + index);
}

bool TRecordingManager::Close(TRecording* recording)
{
    TRecording* r = recording ? recording : Active();
    const int index = IndexOf(r);
    if (index < 0)
        return false;
    BeforeSave(*r);
    // Inside a bulk scope no question is asked; CloseAll has already asked through CheckUnsaved.
    if (!r->Saved && !bulk_) {
        // 9: Save the changes to measurement "%s"?
        const TMsgAnswer a = ui_.Ask(FormatMessage(text(9), {r->FileName}), TMsgButtons::YesNoCancel, TMsgIcon::Question);
        if (a == TMsgAnswer::Cancel)
            return false;
        // A save that failed or was cancelled keeps the recording open.
        if (a == TMsgAnswer::Yes && SaveDocument(*r, false) != TSaveOutcome::Saved)
            return false;
    }
    // Only confirmed names enter the recent list, never generated untitled ones.
    if (r->NameConfirmed)
        PushRecent(r->FileName);
    const bool wasActive = index == active_;
    Destroy(index);
    // The entry at the same position (or the last one) becomes active; the
    // closed recording gets no before-save notification any more.
    if (wasActive)
        active_ = -1;
    else if (active_ > index)
        --active_;
    // Examples: active 3, closing 2 makes active_ 2, equal to the index, so only Refresh runs;
    // active 2, closing 0 makes active_ 1, then Activate(0) selects the entry now at 0; closing
    // the active last entry passes an out-of-range index, and Activate picks the new last one.
    if (index == active_)
        Refresh(); // the entry now at that position was already active
    else
        Activate(index);
    return true;
}

void TRecordingManager::CloseAll() { CloseAll(All()); }

void TRecordingManager::CloseAll(const std::vector<TRecording*>& list)
{
    // One combined question for the whole list; a cancel or a lost save closes nothing.
    if (!CheckUnsaved(list))
        return;
    {
        TBulkScope bulk(bulk_);
        // Closed from last to first; the bulk flag keeps Close from asking again.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            Close(*it);
    }
    Refresh();
}

bool TRecordingManager::CheckUnsaved() { return CheckUnsaved(All()); }

bool TRecordingManager::CheckUnsaved(const std::vector<TRecording*>& list)
{
    // Every recording is notified before any Saved flag is read.
    for (TRecording* r : list)
        BeforeSave(*r);
    std::vector<TRecording*> unsaved;
    for (TRecording* r : list)
        if (!r->Saved)
            unsaved.push_back(r);
    if (unsaved.empty())
        return true;
    std::vector<std::string> names;
    for (TRecording* r : unsaved)
        names.push_back(r->FileName);
    std::vector<bool> checked(unsaved.size(), true);
    const TCheckSaveAnswer a = ui_.AskCheckFileSave(names, checked);
    if (a == TCheckSaveAnswer::Cancel)
        return false;
    if (a == TCheckSaveAnswer::CloseWithoutSaving)
        return true;
    // A reply vector shortened by the dialog gets false entries, so missing marks mean "do not
    // save".
    checked.resize(unsaved.size(), false);
    bool all = true;
    // Saved from last to first; a cancelled dialog stops at once, and a failure continues with the
    // others but makes the result false.
    for (std::size_t i = unsaved.size(); i-- > 0;) {
        if (!checked[i])
            continue;
        const TSaveOutcome o = SaveDocument(*unsaved[i], false);
        if (o == TSaveOutcome::Cancelled)
            return false;
        if (o == TSaveOutcome::Failed)
            all = false;
    }
    // Closing goes on only when nothing the user wanted saved is lost.
    return all;
}

void TRecordingManager::Extract()
{
    TRecording* a = Active();
    if (!a)
        return;
    BeforeSave(*a);
    // When no extract is returned nothing is added.
    if (auto extract = ExtractVisibleRange(*a))
        AddRecording(std::move(extract));
}

void TRecordingManager::Activate(int index)
{
    // An in-range index that is already active does nothing, so the outgoing recording is not
    // notified and the list is not refreshed.
    if (index >= 0 && index < Count() && index == active_)
        return;
    if (TRecording* a = Active())
        BeforeSave(*a);
    if (docs_.empty())
        active_ = -1;
    else
        active_ = (index < 0 || index >= Count()) ? Count() - 1 : index;
    Refresh();
}

bool TRecordingManager::FindAndActivate(const std::string& name)
{
    // The first entry whose name matches becomes active.
    for (int i = 0; i < Count(); ++i)
        if (SameFileName(Items(i).FileName, name)) {
            Activate(i);
            return true;
        }
    return false;
}

void TRecordingManager::Refresh()
{
    // Texts are taken again from the file names, since saving under a new name changes them.
    for (auto& d : docs_)
        d.text = d.recording->FileName;
    if (!bulk_ && OnListChanged)
        OnListChanged();
}

bool TRecordingManager::IsNameFree(const std::string& name)
{
    for (const auto& d : docs_)
        if (SameFileName(d.recording->FileName, name))
            return false;
    return true;
}

std::optional<std::string> TRecordingManager::AskSaveName(const std::string& current)
{
    auto chosen = ui_.AskSaveFile(SplitExtension(current).first);
    // A cancelled dialog or a blank name gives none.
    if (!chosen || DvxTrim(*chosen).empty())
        return std::nullopt;
    std::string name = *chosen;
    // A name without an extension gets ".vxrf"; the dialog was preset with the current name minus
    // its extension.
    if (SplitExtension(name).second.empty())
        name += ".vxrf";
    return AbsoluteName(name);
}

void TRecordingManager::BeforeSave(TRecording& recording)
{
    if (OnBeforeSave)
        OnBeforeSave(recording);
}

void TRecordingManager::ShowError(const std::string& message) { ui_.ShowMessage(message, TMsgIcon::Error); }

std::string TRecordingManager::SeriesName(const std::string& base, int number)
{
    const auto [stem, ext] = SplitExtension(base);
    char digits[16];
    // At least three digits, zero-padded: ("/x/rec.vxrf", 7) gives "/x/rec-007.vxrf", and 1234
    // gives "-1234".
    std::snprintf(digits, sizeof digits, "%3.3d", number);
    return stem + "-" + digits + ext;
}

bool TRecordingManager::SeriesExists(const std::string& base) const
{
    const fs::path p(base);
    const auto [stemPath, ext] = SplitExtension(p.filename().string());
    const std::string prefix = stemPath + "-";
    fs::path folder = p.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    // A folder that cannot be read ends the scan, and no series is reported.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string f = it->path().filename().string();
        // Shorter names cannot hold prefix, three digits and extension; the test also keeps both
        // substrings in range.
        if (f.size() < prefix.size() + ext.size() + 3)
            continue;
        // Case is ignored: for "/x/rec.vxrf", "REC-012.VXRF" and "rec-1000.vxrf" match,
        // "rec-12.vxrf" does not.
        if (!EqualNoCase(std::string_view(f).substr(0, prefix.size()), prefix) ||
            !EqualNoCase(std::string_view(f).substr(f.size() - ext.size()), ext))
            continue;
        // Three or more digits: series beyond 999 count too.
        const std::string_view mid = std::string_view(f).substr(prefix.size(), f.size() - prefix.size() - ext.size());
        if (mid.size() >= 3 && std::all_of(mid.begin(), mid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return true;
    }
    return false;
}

std::optional<std::string> TRecordingManager::AskSeriesName()
{
    while (true) {
        auto chosen = ui_.AskSaveFile("");
        if (!chosen || DvxTrim(*chosen).empty())
            return std::nullopt;
        std::string name = *chosen;
        if (SplitExtension(name).second.empty())
            name += ".vxrf";
        name = AbsoluteName(name);
        if (!SeriesExists(name))
            return name;
        // 8: Series files named %s already exist.
        const TMsgAnswer a = ui_.Ask(FormatMessage(text(8), {name}), TMsgButtons::YesNoCancel, TMsgIcon::Error);
        // Yes takes the name anyway, No asks for another, Cancel gives up.
        if (a == TMsgAnswer::Yes)
            return name;
        if (a == TMsgAnswer::Cancel)
            return std::nullopt;
    }
}

void TRecordingManager::RemoveRecent(const std::string& name)
{
    // Every entry naming the same file is removed, not just the first.
    recent_.erase(
        std::remove_if(recent_.begin(), recent_.end(), [&](const std::string& f) { return SameFileName(f, name); }),
        recent_.end());
}

void TRecordingManager::PushRecent(const std::string& name)
{
    RemoveRecent(name);
    // The name moves to the front; the oldest entries beyond kMaxRecentFiles are dropped.
    recent_.insert(recent_.begin(), name);
    if (recent_.size() > static_cast<std::size_t>(cfg::kMaxRecentFiles))
        recent_.resize(static_cast<std::size_t>(cfg::kMaxRecentFiles));
}

void TRecordingManager::LoadSettings()
{
    try {
        recent_ = cfg::ReadRecentFiles(config_);
        UseReferenceWhileOpening = cfg::Read(config_, cfg::kUseReferenceWhileOpening);
        UseReferenceReceive = cfg::Read(config_, cfg::kUseReferenceReceive);
    } catch (const std::exception&) {
        // Damaged settings leave the defaults.
    }
}

void TRecordingManager::RememberRecentFiles()
{
    // Pushed from last to first, so the first open document ends on top of the list.
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i).NameConfirmed)
            PushRecent(Items(i).FileName);
    cfg::WriteRecentFiles(config_, recent_);
}

std::string TRecordingManager::RelativeName(const TRecording& r) const
{
    if (r.FileName.empty() || currentFolder_.empty())
        return r.FileName;
    // Worked on the text only: with currentFolder_ "/data", "/data/a/r.vxrf" gives "a/r.vxrf" and
    // "/other/r.vxrf" gives "../other/r.vxrf"; an empty result falls back to the full name.
    const fs::path rel = fs::path(r.FileName).lexically_relative(currentFolder_);
    return rel.empty() ? r.FileName : rel.string();
}

std::vector<std::pair<std::string, TRecording*>> TRecordingManager::GetNames() const
{
    std::vector<std::pair<std::string, TRecording*>> names;
    // Pairs follow the document order, each with its recording's address.
    for (const auto& d : docs_)
        names.emplace_back(RelativeName(*d.recording), d.recording.get());
    return names;
}

} // namespace vro
