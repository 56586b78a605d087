// vro recover: the recovery copies of measurements that were never saved
// (a read-out in the desktop program, an online run of either program):
// list them, write one to a recording file, or discard one. An entry whose
// program still runs is refused with text 1405.
#include "cli/verb.h"

#include "core/recording/recording.h"
#include "core/recovery/recoverystore.h"
#include "core/text/texts.h"
#include "core/util/text.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace vro::cli {

namespace {

using TJson = nlohmann::ordered_json;

// A live entry: text 1405 and exit 1, as any refusal.
void RefuseLive(const TRecoveryStore& store, const std::string& id)
{
    const auto e = store.Find(id);
    if (!e)
        throw std::runtime_error("no measurement \"" + id + "\" to recover (see vro recover list)");
    if (e->Live)
        throw std::runtime_error(text(1405));
}

} // namespace

int VerbRecoverList(TArgs& args)
{
    const bool asJson = args.Flag("--json");
    args.CheckAllUsed(0);
    TRecoveryStore store("vro");
    const auto list = store.List();
    if (asJson) {
        TJson all = TJson::array();
        for (const auto& e : list)
            all.push_back({{"Id", e.Id},
                           {"Origin", RecoveryOriginWord(e.Origin)},
                           {"Program", e.Program},
                           {"Name", e.Name},
                           {"Created", e.Created},
                           {"Channels", e.Channels},
                           {"Samples", e.Samples},
                           {"Live", e.Live}});
        std::cout << all.dump(2) << "\n";
        return 0;
    }
    for (const auto& e : list)
        std::cout << e.Id << "\t" << RecoveryOriginWord(e.Origin) << "\t" << e.Program << "\t" << e.Name << "\t"
                  << e.Created << "\t" << e.Channels << " channels\t" << e.Samples << " samples"
                  << (e.Live ? "\tlive" : "") << "\n";
    return 0;
}

int VerbRecoverRestore(TArgs& args)
{
    args.CheckAllUsed(2);
    const std::string id = args.Positional(0, "ID");
    const std::string out = args.Positional(1, "OUT.vxrf");
    if (!HasExtension(out, ".vxrf"))
        throw EUsage("unsupported output format \"" + out + "\" (only .vxrf)");
    TRecoveryStore store("vro");
    RefuseLive(store, id);
    auto r = store.Restore(id);
    r->FileName = out;
    r->NameConfirmed = true;
    r->SaveToFile();
    // Written: the copy has done its work.
    store.Discard(id);
    std::cout << out << "\n";
    return 0;
}

int VerbRecoverDiscard(TArgs& args)
{
    args.CheckAllUsed(1);
    const std::string id = args.Positional(0, "ID");
    TRecoveryStore store("vro");
    RefuseLive(store, id);
    store.Discard(id);
    return 0;
}

} // namespace vro::cli
