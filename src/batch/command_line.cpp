/*
 * Reads a command's words into a CommandLine under a CommandRules table. The first word is the
 * command, a help word anywhere stops the reading, and the remaining words are sorted into options
 * and input words. Each fault becomes a UsageError, whose text comes from the rules with its
 * markers filled in by UsageText. DateOption reads a date option once the line is parsed.
 */
#include "batch/command_line.h"

namespace ap::batch {

bool IsHelpWord(const std::string& word) { return word == "-h" || word == "--help"; }

std::string UsageText(const char* text, const std::string& command, const std::string& name,
                      const std::string& word) {
    std::string out(text);
    for (const auto& [marker, value] : {std::pair<std::string, const std::string*>{"{command}", &command},
                                        {"{name}", &name},
                                        {"{word}", &word}}) {
        // The search resumes after the inserted value, so a value that itself contains a marker is
        // not replaced again.
        for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + value->size()))
            out.replace(at, marker.size(), *value);
    }
    return out;
}

CommandLine ReadCommandLine(const std::vector<std::string>& words, const CommandRules& rules) {
    CommandLine line;
    line.command = words.empty() ? std::string() : words[0];
    // The scan covers every word, option values included, so "-o --help" still sets help.
    for (const std::string& word : words)
        if (IsHelpWord(word)) {
            line.help = true;
            return line;
        }
    const UsageTexts& t = rules.texts;
    auto fault = [&](const char* text, const std::string& name = {}, const std::string& word = {}) {
        return UsageError{UsageText(text, line.command, name, word)};
    };

    std::vector<std::string> inputs;
    bool optionsEnded = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A word is an input when it is empty, does not start with '-', is a lone "-", or comes
        // after "--".
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            inputs.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word, value;
        bool hasValue = false;
        // Only double-dash words are split at '=': "--venue=3" gives name "--venue" and value "3",
        // while "-o=x" stays whole as its own name.
        if (const size_t eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
            hasValue = true;
        }
        // A flag written with '=' falls through to the valued check and is refused unless it is
        // also valued. A repeated flag is not an error.
        if (rules.flags.count(name) && !hasValue) {
            line.options[name] = "yes";
            continue;
        }
        if (!rules.valued.count(name)) throw fault(t.unknownOption, name, word);
        if (!hasValue) {
            if (i + 1 >= words.size()) throw UsageError{"オプション " + name + " の値を指定してください。"};
            // The next word is taken as the value even when it starts with '-'.
            value = words[++i];
        }
        if (value.empty()) throw UsageError{"オプション " + name + " の値が空です。"};
        if (line.options.count(name)) throw UsageError{"オプション " + name + " が二度指定されています。"};
        line.options[name] = value;
    }
    if (!rules.takesInput) {
        if (!inputs.empty()) throw fault(t.unwantedInput, {}, inputs[0]);
    } else {
        if (inputs.empty()) throw fault(t.missingInput);
        if (inputs.size() > 1) throw fault(t.extraInput, {}, inputs[1]);
        line.input = inputs[0];
    }
    for (const std::string& name : rules.required)
        if (!line.options.count(name)) throw fault(t.neededOption, name);
    return line;
}

CalendarDate DateOption(const CommandLine& line, const std::string& name) {
    // at() throws when the option is absent, so this is only for options the rules require or the
    // caller has checked.
    const std::string text = line.options.at(name);
    const CalendarDate today = Today();
    const std::optional<CalendarDate> day = ParseFileDay(text, today);
    if (!day)
        throw UsageError{"オプション " + name + " には " + FileDayRangeText(today) + "の日付を YYYY-MM-DD で指定してください: " + text};
    return *day;
}

}  // namespace ap::batch
