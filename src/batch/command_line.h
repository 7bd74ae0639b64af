// The one reader of the command line's words for every command of `aquaprog-batch`: each command
// is a row of a table (its options with a value, its flags, the options it needs, whether it takes
// one input word) and the few texts in which the commands word their faults differently.
//
// The rules are the same for all: "-h" or "--help" anywhere asks for the help; a word starting
// with "-" (other than "-" itself) is an option, "--name=value" giving its value in the same word,
// "--" ending the options; a value may not be empty and an option may not come twice; any other
// word is an input. A fault raises UsageError with its message (exit status 2 for the caller).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/calendar.h"

namespace ap::batch {

struct UsageError {
    std::string text;
};

// How one command words the faults of its command line. In each text "{command}" stands for the
// command's name, "{name}" for the option's name, "{word}" for the word as given.
struct UsageTexts {
    const char* unknownOption = "コマンド {command} にオプション「{name}」はありません。";
    const char* neededOption = "コマンド {command} にはオプション {name} が必要です。";
    const char* missingInput = "コマンド {command} の入力ファイルを指定してください。";
    const char* extraInput = "入力ファイルは一つだけ指定してください: {word}";
    const char* unwantedInput = "コマンド {command} に入力ファイルは指定できません: {word}";
};

struct CommandRules {
    const char* name;
    std::set<std::string> valued;    // options followed by a value
    std::set<std::string> required;  // of those, the ones the command needs
    std::set<std::string> flags{};   // options without a value
    bool takesInput = true;          // exactly one input word (a file or a folder); else none
    UsageTexts texts{};
};

struct CommandLine {
    std::string command;
    std::string input;  // the input word, when the command takes one
    std::map<std::string, std::string> options;  // a flag given has the value "yes"
    bool help = false;

    std::optional<std::string> Option(const std::string& name) const {
        auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
    bool Has(const std::string& name) const { return options.count(name) > 0; }
};

// True when a word asks for the help.
bool IsHelpWord(const std::string& word);

// The words after the command word (`words[0]` is the command) read by the rules of `rules`.
CommandLine ReadCommandLine(const std::vector<std::string>& words, const CommandRules& rules);

// `text` with "{command}", "{name}" and "{word}" replaced.
std::string UsageText(const char* text, const std::string& command, const std::string& name = {},
                      const std::string& word = {});

// The day the option `name` gives (YYYY-MM-DD within the official files' range of dates); a usage
// fault naming the range otherwise. The option must be there.
CalendarDate DateOption(const CommandLine& line, const std::string& name);

}  // namespace ap::batch
