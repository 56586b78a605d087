// What `vro help` makes of the table of verbs (main.cpp): the help text, the
// vro.1 manual page and the bash completion script, and a dry check of a
// command line. The table's usage lines are the one source of the verbs'
// names and options: an option is every "--name" a usage line shows, and
// the word after it (when it is not itself an option or a bracket) names
// its value, so a verb added to the table appears everywhere at once.
#pragma once

#include "cli/verb.h"

#include <ostream>
#include <string>
#include <vector>

namespace vro::cli {

struct TVerbOption {
    std::string name;  // "--port"
    std::string value; // "PATH", "pc|vro", "0..3"; empty for a flag
    bool optionalValue = false; // "--printer [NAME]": the value may be left out
};

// The options a usage line names, in order, each once (--help is implied).
std::vector<TVerbOption> UsageOptions(const std::string& usage);

// The verb the words start with, the longest name winning ("device
// identify" before "device"); nullptr when none. `count` gets the number of
// words the name takes.
const TVerb* MatchVerb(const std::vector<std::string>& words, std::size_t& count);

// An empty text when the words (without "vro") name a verb and only options
// its usage line shows; otherwise what is wrong. Nothing is run.
std::string CheckCommandLine(const std::vector<std::string>& words);

// The verbs sorted by name, as the help text, the manual page and the
// completion list them.
std::vector<TVerb> SortedVerbs();

void WriteHelp(std::ostream& out);
void WriteManPage(std::ostream& out, const std::string& version);
void WriteBashCompletion(std::ostream& out);

} // namespace vro::cli
