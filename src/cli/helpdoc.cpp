/*
 * Turns the table of verbs into everything `vro help` prints: the plain help text, a roff manual
 * page, a bash completion script, a JSON listing and a dry check of a command line. UsageOptions
 * is the hub. It scans a verb's usage line for option words and the value word after each one. The
 * completion writer, the checker, the JSON listing and the per-verb help all call it, so none
 * keeps an option list of its own. MatchVerb finds the verb a word list starts with, for the
 * checker and VerbHelp alike. The helpers in the anonymous namespace read value words (choices,
 * ranges) and escape text for roff, and nothing keeps state between calls.
 */
#include "cli/helpdoc.h"

#include "core/util/guidefile.h"
#include "core/util/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <set>

#ifndef VRO_VERSION
// This fallback is used only as the version in the manual page's title line; a definition given to
// the compiler takes its place.
#define VRO_VERSION "0.0.0"
#endif

namespace vro::cli {

namespace {

// A word counts as an option only with something after the two hyphens, so a lone "--" and
// single-hyphen words such as "-h" are not options here; main.cpp keeps the same test.
bool IsOptionWord(const std::string& w) { return w.size() > 2 && w.compare(0, 2, "--") == 0; }

// These are the characters an option name or a choice word may hold. UsageOptions ends a name at
// the first other character, so "--name=X" stops at '=' and "--json]" at ']'.
bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

// Drops the closing brackets a usage word carries for the groups it ends
// ("PATH]]" of "[--port PATH]]"), keeping the ones it opened itself.
std::string DropGroupEnds(std::string w)
{
    auto count = [&w](char c) { return std::count(w.begin(), w.end(), c); };
    // Pops only unmatched closers: "[NAME]]" has two ']' and one '[', so one goes and "[NAME]"
    // stays balanced; "0..3]" loses its ']' because it opened none.
    while (!w.empty() && ((w.back() == ']' && count(']') > count('[')) || (w.back() == ')' && count(')') > count('('))))
        w.pop_back();
    return w;
}

// Names are words split on single spaces, so "device firmware read" gives three parts, which
// MatchVerb compares word by word.
std::vector<std::string> NameParts(const std::string& name) { return Split(name, ' '); }

std::string Join(const std::vector<std::string>& pieces, const char* separator)
{
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        out += (i > 0 ? separator : "") + pieces[i];
    return out;
}

// A value word that is a choice of plain words: "pc|vro", "de|en|fr"; a
// small range "0..3" counts out its numbers. Empty for anything else.
std::vector<std::string> ValueChoices(const std::string& value)
{
    std::vector<std::string> words;
    const auto dots = value.find("..");
    // The range test runs only when no '|' is present, so "0..3" is counted out while "A..L" fails
    // the digit test below and yields nothing.
    if (dots != std::string::npos && value.find('|') == std::string::npos) {
        int lo = 0, hi = 0;
        const std::string a = value.substr(0, dots), b = value.substr(dots + 2);
        // Each bound must be one or two digits, which caps a range at 0..99; "0..10" yields the
        // eleven words 0 to 10, and a reversed "5..2" yields none because the loop never runs.
        if (a.empty() || b.empty() || a.size() > 2 || b.size() > 2 ||
            !std::all_of(a.begin(), a.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            !std::all_of(b.begin(), b.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        // The checks above leave stoi only strings of one or two digits to read.
        lo = std::stoi(a);
        hi = std::stoi(b);
        for (int i = lo; i <= hi; ++i)
            words.push_back(std::to_string(i));
        return words;
    }
    // A single word such as "PATH" or "N" is not a choice.
    if (value.find('|') == std::string::npos)
        return {};
    for (const auto& w : Split(value, '|')) {
        // Every alternative must be lower-case letters, digits or hyphens, and one upper-case
        // alternative voids the list. So "A4|Letter", "C|tab|fixed" and "all|N" get no word
        // completion, while "0|1|2|3" and "de|en|fr" do.
        if (w.empty() || !std::all_of(w.begin(), w.end(), [](char c) { return IsNameChar(c) && !(c >= 'A' && c <= 'Z'); }))
            return {};
        words.push_back(w);
    }
    return words;
}

// How the completion offers an option's value: "w:WORDS" the choices, "f" a
// file, "d" a folder, "" nothing (numbers, texts).
std::string ValueKind(const std::string& value)
{
    if (value.empty())
        return "";
    // Choices are tested before the file rules, so "pc|vro" becomes "w:pc vro".
    if (auto choices = ValueChoices(value); !choices.empty())
        return "w:" + Join(choices, " ");
    if (value == "DIR")
        return "d";
    // A dot marks file names such as "OUT.bin" or "A0.hex", and IN and OUT are file words too. The
    // inner test then drops "A..L" and "[K.]FIELD=TEXT", whose dots are not extensions. "N",
    // "X,Y", "TEXT" and the like fall through to no completion.
    if (value.find("FILE") != std::string::npos || value.find("PATH") != std::string::npos ||
        value.find('.') != std::string::npos || value == "IN" || value == "OUT")
        return value.find("..") == std::string::npos && value.find("[K.]") == std::string::npos ? "f" : "";
    return "";
}

// Text for a roff line: backslashes escaped, hyphens made minus signs (so
// that options copy as typed), a leading dot or apostrophe defused.
std::string Roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // "\e" prints a backslash in roff; a bare backslash would begin an escape sequence.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // At the start of a line, '.' or '\'' would be read as a request. The zero-width "\&" keeps
    // the line as text.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// A usage line for the manual page: the verb's words bold, the words that
// stand for something (all capitals: FILE, PATH, N) italic.
std::string RoffUsage(const TVerb& v)
{
    // This is the part after the verb's name, which is set in bold on its own. It takes each usage
    // line to begin with its name; a usage no longer than the name leaves nothing.
    std::string rest = v.usage.size() > v.name.size() ? v.usage.substr(v.name.size()) : "";
    std::string out = "\\fBvro " + Roff(v.name) + "\\fR";
    std::string word;
    // A word ends at any other character. Upper-case letters, digits and underscores that start
    // with a letter make a placeholder in italics ("PATH", "A0"). Anything else goes through Roff,
    // so "YYYY-MM-DDTHH", which holds hyphens, stays roman.
    auto flush = [&] {
        if (word.empty())
            return;
        const bool placeholder = word.size() > 0 && std::all_of(word.begin(), word.end(), [](char c) {
                                     return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                                 }) && word[0] >= 'A' && word[0] <= 'Z';
        out += placeholder ? "\\fI" + word + "\\fR" : Roff(word);
        word.clear();
    };
    for (char c : rest) {
        if (IsNameChar(c) || c == '_') {
            // A hyphen that opens a word is written as a minus at once, so "--port" becomes "\-\-"
            // and then the word "port". A hyphen inside a word ("read-header") stays in it and
            // Roff escapes it.
            if (c == '-' && word.empty()) {
                out += "\\-";
                continue;
            }
            word += c;
        } else {
            flush();
            // Brackets, bars, spaces and other separators pass through as they are, except
            // backslashes.
            out += c == '\\' ? std::string("\\e") : std::string(1, c);
        }
    }
    flush();
    return out;
}

} // namespace

std::vector<TVerbOption> UsageOptions(const std::string& usage)
{
    std::vector<TVerbOption> options;
    // The first mention of a name wins; a repeat later in the usage is dropped together with
    // whatever value it shows.
    std::set<std::string> seen;
    const auto words = Split(usage, ' ');
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        // Strips the openers "[", "(" and "|" a word may start with, so "[--save" and "(--seconds"
        // become option words. A word made only of openers gives npos, and the min clamps that to
        // erasing the whole word.
        w.erase(0, std::min(w.find_first_not_of("[(|"), w.size()));
        if (!IsOptionWord(w))
            continue;
        std::size_t end = 2;
        while (end < w.size() && IsNameChar(w[end]))
            ++end;
        TVerbOption o{w.substr(0, end), ""};
        const std::string rest = w.substr(end);
        // "--name=VALUE" carries its value inside the word. Any other trailing text, such as the
        // "]" of "--no-anchor]", gives no value.
        if (!rest.empty() && rest[0] == '=') {
            o.value = DropGroupEnds(rest.substr(1));
        } else if (rest.empty() && i + 1 < words.size()) {
            const std::string& next = words[i + 1];
            const bool nextIsValue = !next.empty() && next[0] != '-' && next[0] != '(' && next[0] != '|' &&
                                     next.compare(0, 3, "...") != 0 && next.compare(0, 2, "[-") != 0;
            if (nextIsValue)
                o.value = DropGroupEnds(next);
            // "[NAME]" on its own is a value that may be left out.
            if (o.value.size() > 2 && o.value.front() == '[' && o.value.back() == ']' &&
                o.value.find(']') == o.value.size() - 1) {
                o.value = o.value.substr(1, o.value.size() - 2);
                o.optionalValue = true;
            }
        }
        if (seen.insert(o.name).second)
            options.push_back(std::move(o));
    }
    return options;
}

const TVerb* MatchVerb(const std::vector<std::string>& words, std::size_t& count)
{
    const TVerb* best = nullptr;
    // count is reset even when no verb matches.
    count = 0;
    for (const auto& v : Verbs()) {
        const auto parts = NameParts(v.name);
        // A verb matches when all of its name words equal the first words. The strict > lets the
        // longest name win, and among equal lengths the earlier one in the table. For "device
        // firmware read --area 0" the count is 3; "device" alone matches nothing, because no verb
        // has that name.
        if (parts.size() <= words.size() && parts.size() > count && std::equal(parts.begin(), parts.end(), words.begin())) {
            best = &v;
            count = parts.size();
        }
    }
    return best;
}

std::string CheckCommandLine(const std::vector<std::string>& words)
{
    std::size_t count = 0;
    const TVerb* verb = MatchVerb(words, count);
    if (!verb)
        return words.empty() ? "no verb" : "unknown verb \"" + words[0] + "\"";
    const auto options = UsageOptions(verb->usage);
    // The verb's own words are skipped. Only "--" words are checked; positional words pass
    // unexamined.
    for (std::size_t i = count; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!IsOptionWord(w))
            continue;
        // "--port=/dev/x" is looked up as "--port".
        const std::string name = w.substr(0, w.find('='));
        // --help is accepted on every verb, since main answers it before any verb runs.
        if (name == "--help")
            continue;
        auto o = std::find_if(options.begin(), options.end(), [&](const TVerbOption& x) { return x.name == name; });
        if (o == options.end())
            return "vro " + verb->name + " has no option " + name;
        const bool valueFollows = i + 1 < words.size() && !IsOptionWord(words[i + 1]);
        // The next word is skipped only for the separate "--name VALUE" form of an option that
        // takes a value, and for an optional value only when a non-option follows. Trace: "device
        // download --port /dev/pts/3 --index 0 run.vxrf" skips "/dev/pts/3" and "0", leaves
        // "run.vxrf" as a positional and returns "".
        if (!o->value.empty() && name.size() == w.size() && (!o->optionalValue || valueFollows)) {
            if (i + 1 >= words.size())
                return "vro " + verb->name + ": option " + name + " needs a value";
            ++i;
        }
    }
    return "";
}

std::vector<TVerb> SortedVerbs()
{
    // auto makes a copy of the table, so Verbs() keeps its table order. The byte-wise name order
    // puts the "device ..." verbs next to each other.
    auto verbs = Verbs();
    std::sort(verbs.begin(), verbs.end(), [](const TVerb& a, const TVerb& b) { return a.name < b.name; });
    return verbs;
}

void WriteHelp(std::ostream& out)
{
    out << "usage: vro VERB [ARGS...]\n\n";
    for (const auto& v : SortedVerbs())
        out << "  vro " << v.usage << "\n      " << v.summary << "\n";
}

void WriteManPage(std::ostream& out, const std::string& version)
{
    out << ".\\\" The manual page of vro, written by `vro help --man` from its table of verbs.\n"
        << ".TH VRO 1 \"\" \"vrowin " << Roff(version) << "\" \"User Commands\"\n"
        // Usage lines stay as typed: no hyphenation, no justified spaces.
        << ".ad l\n.nh\n"
        << ".SH NAME\nvro \\- command\\-line companion of vrowin for the VRO 8000 measurement recorder\n"
        << ".SH SYNOPSIS\n.B vro\n.I VERB\n.RI [ ARGS ...]\n.br\n.B vro help\n.RI [ VERB ...]\n"
        << ".SH DESCRIPTION\n"
        << ".B vro\nreads, writes and converts the recorder's files (recordings\n.IR .vxrf ,\n"
        << "setups\n.IR .vxsf ,\nfirmware updates\n.IR .vxupd ),\n"
        << "and talks to a recorder on a serial port\n(\\fB\\-\\-port\\fR \\fIPATH\\fR).\n"
        << "Every window of the desktop program\n.B vrowin\nhas its verbs here, for scripts and tests.\n"
        << ".PP\nA verb prints readable text, or one JSON document with\n.BR \\-\\-json .\n"
        << "Options are written\n\\fB\\-\\-name\\fR \\fIvalue\\fR or \\fB\\-\\-name=\\fR\\fIvalue\\fR;\n"
        << "every verb shows its usage with\n.BR \\-\\-help .\n"
        << "Numbers and dates are read and written in the forms of the user's locale.\n"
        << ".SH VERBS\n";
    for (const auto& v : SortedVerbs()) {
        // Each verb is a tagged paragraph, with its usage line as the tag and its summary as the
        // body.
        out << ".TP\n" << RoffUsage(v) << "\n" << Roff(v.summary) << "\n";
    }
    out << ".SH EXIT STATUS\n"
        << ".TP\n.B 0\nDone.\n"
        << ".TP\n.B 1\nThe work failed or was refused; the reason is on standard error.\n"
        << ".TP\n.B 2\nThe command line is wrong; the verb's usage is on standard error.\n"
        << ".TP\n.B 130\nCancelled with Ctrl\\-C.\n"
        << ".PP\nSome verbs have codes of their own; their descriptions above name them.\n"
        << ".SH EXAMPLES\n"
        << "A simulated recorder on a pseudo\\-terminal, then its recordings:\n"
        << ".PP\n.nf\n.RS\nvro simulate &\nvro device list \\-\\-port /dev/pts/3\n"
        << "vro device download \\-\\-port /dev/pts/3 \\-\\-index 0 run.vxrf\n.RE\n.fi\n"
        << ".SH FILES\n"
        << ".TP\n.I /usr/share/doc/vrowin/guide.md\nThe technician's guide: the tasks of a working day, step by step, with the desktop program\n"
        << ".B vrowin\n"
        << "(Help > Technician's guide...).\n";
}

void WriteBashCompletion(std::ostream& out)
{
    const auto verbs = SortedVerbs();
    out << "# bash completion for vro, written by `vro help --completion` from its table of verbs.\n\n";
    // The names are quoted in the bash array because they hold spaces.
    out << "_vro_verb_names=(";
    for (const auto& v : verbs)
        out << " \"" << v.name << "\"";
    out << " )\n\n";
    // The options of each verb.
    out << "_vro_options()\n{\n    case \"$1\" in\n";
    for (const auto& v : verbs) {
        // Every verb is offered "--help" first, since no usage line shows it.
        std::vector<std::string> names{"--help"};
        for (const auto& o : UsageOptions(v.usage))
            names.push_back(o.name);
        out << "    \"" << v.name << "\") REPLY=\"" << Join(names, " ") << "\" ;;\n";
    }
    out << "    *) REPLY=\"\" ;;\n    esac\n}\n\n";
    // What follows an option that takes a value.
    out << "_vro_value()\n{\n    case \"$1|$2\" in\n";
    // Only options with a value get a "verb|--option" case. A kind of "" or an optional value maps
    // to "-", which makes the script offer nothing after that option. Flags have no case, so REPLY
    // is empty and completion falls through to options or files.
    for (const auto& v : verbs)
        for (const auto& o : UsageOptions(v.usage))
            if (!o.value.empty())
                out << "    \"" << v.name << "|" << o.name << "\") REPLY=\""
                    << (ValueKind(o.value).empty() || o.optionalValue ? "-" : ValueKind(o.value)) << "\" ;;\n";
    out << "    *) REPLY=\"\" ;;\n    esac\n}\n\n";
    // _vro_find_verb picks the longest name the typed words start with; the added space makes a
    // name match whole words only. _vro_next_words offers the next word of the names that fit so
    // far. After "help" only verb words are completed. After an option, _vro_value chooses words,
    // files, folders or nothing. Otherwise a word starting with "-" gets the verb's options and
    // any other word gets file names.
    out << R"BASH(# The verb the words start with (the longest name), or nothing.
_vro_find_verb()
{
    local n name words="$*"
    REPLY=""
    for name in "${_vro_verb_names[@]}"; do
        if [[ "$words " == "$name "* && ${#name} -gt ${#REPLY} ]]; then
            REPLY=$name
        fi
    done
}

# The next word of the verb names that start with the given words.
_vro_next_words()
{
    local name prefix="$*" next=()
    for name in "${_vro_verb_names[@]}"; do
        if [[ -z "$prefix" ]]; then
            next+=("${name%% *}")
        elif [[ "$name" == "$prefix "* ]]; then
            local rest=${name#"$prefix "}
            next+=("${rest%% *}")
        fi
    done
    REPLY="${next[*]}"
}

_vro()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local words=("${COMP_WORDS[@]:1:COMP_CWORD-1}")
    COMPREPLY=()
    # vro help VERB...: complete the verb's words.
    if [[ "${words[0]}" == help && "$cur" != -* ]]; then
        words=("${words[@]:1}")
        _vro_find_verb "${words[@]}"
        [[ -n "$REPLY" ]] && return
        _vro_next_words "${words[@]}"
        COMPREPLY=($(compgen -W "$REPLY" -- "$cur"))
        return
    fi
    _vro_find_verb "${words[@]}"
    local verb=$REPLY
    if [[ -z "$verb" ]]; then
        _vro_next_words "${words[@]}"
        COMPREPLY=($(compgen -W "$REPLY" -- "$cur"))
        return
    fi
    if [[ "$prev" == --* && ${#words[@]} -gt 0 ]]; then
        _vro_value "$verb" "$prev"
        case "$REPLY" in
        w:*) COMPREPLY=($(compgen -W "${REPLY#w:}" -- "$cur")); return ;;
        f) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")); return ;;
        d) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")); return ;;
        -) return ;;
        esac
    fi
    if [[ "$cur" == -* ]]; then
        _vro_options "$verb"
        COMPREPLY=($(compgen -W "$REPLY" -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _vro vro
)BASH";
}

int VerbHelp(TArgs& args)
{
    // --check is read first. After takes every word behind it as the other command line, so those
    // options never count against help's own. CheckAllUsed(0) then refuses any option or
    // positional placed before --check.
    if (auto line = args.After("--check")) {
        args.CheckAllUsed(0);
        // A leading "vro" is dropped, so a whole pasted command can be checked.
        if (!line->empty() && line->front() == "vro")
            line->erase(line->begin());
        const std::string fault = CheckCommandLine(*line);
        // A fault goes out as runtime_error, which main reports with exit status 1 rather than the
        // 2 of a usage error.
        if (!fault.empty())
            throw std::runtime_error(fault);
        std::size_t count = 0;
        // MatchVerb finds a verb here, because CheckCommandLine has already refused a line without
        // one.
        std::cout << "vro " << MatchVerb(*line, count)->name << "\n";
        return 0;
    }
    const bool man = args.Flag("--man");
    const bool completion = args.Flag("--completion");
    const bool guide = args.Flag("--guide");
    const bool self = args.Flag("--help");
    const bool json = args.Flag("--json");
    // Only one mode is allowed, and --help counts as one, so "help --help --man" is refused as a
    // usage error.
    if (int(man) + int(completion) + int(guide) + int(self) + int(json) > 1)
        throw EUsage("--man, --completion, --guide and --json go alone");
    const auto words = args.Positionals();
    // Only the plain form takes positional words (the verb to describe); next to a mode flag any
    // positional is "too many arguments".
    args.CheckAllUsed(man || completion || guide || json ? 0 : words.size());
    if (json) {
        // With nlohmann's default object type the keys of each entry come out in alphabetical
        // order, not in the order written here.
        nlohmann::json all = nlohmann::json::array();
        for (const auto& v : SortedVerbs()) {
            nlohmann::json options = nlohmann::json::array();
            for (const auto& o : UsageOptions(v.usage))
                options.push_back({{"Name", o.name}, {"Value", o.value}, {"OptionalValue", o.optionalValue}});
            all.push_back({{"Verb", v.name}, {"Usage", v.usage}, {"Summary", v.summary}, {"Options", options}});
        }
        std::cout << all.dump(2) << "\n";
    } else if (man) {
        WriteManPage(std::cout, VRO_VERSION);
    } else if (completion) {
        WriteBashCompletion(std::cout);
    } else if (guide) {
        const std::string path = GuideFile();
        // An empty path from GuideFile becomes an error with exit status 1.
        if (path.empty())
            throw std::runtime_error("The technician's guide (guide.md) is not installed.");
        std::cout << path << "\n";
    } else if (self) {
        std::size_t count = 0;
        // help's own usage is found through the table like any other verb's.
        const TVerb* v = MatchVerb({"help"}, count);
        std::cout << "usage: vro " << v->usage << "\n" << v->summary << "\n";
    } else if (words.empty()) {
        WriteHelp(std::cout);
    } else {
        std::size_t count = 0;
        const TVerb* v = MatchVerb(words, count);
        // The words must name a verb exactly. "help device list" works, "help device" fails
        // because no verb is named "device", and "help info extra" fails because count 1 is not 2.
        if (!v || count != words.size())
            throw EUsage("no verb \"" + Join(words, " ") + "\"");
        std::cout << "usage: vro " << v->usage << "\n" << v->summary << "\n";
        const auto options = UsageOptions(v->usage);
        if (!options.empty())
            std::cout << "options:";
        for (const auto& o : options)
            std::cout << " " << o.name;
        std::cout << (options.empty() ? "" : "\n");
    }
    return 0;
}

} // namespace vro::cli
