// The command-line texts of both programs in the user's language: written in English, translated
// through gettext's catalogue of the "leksotron" domain. Only what goes to the command line passes
// through here; the trainer's screens are Polish whatever the locale.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lk {

// Marks a text for the catalogue and gives its translation.
const char* tr(const char* english);

// The singular or plural form for `n`, by the rules of the language (Polish has three).
const char* trn(const char* one, const char* many, unsigned long n);

// `pattern` with {1}, {2}, ... replaced by the arguments, so that a translation may reorder them.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args);

// Takes the language of the messages (LC_MESSAGES, LANGUAGE) from the environment and finds the
// catalogues: in a build folder beside the program, in an install relative to the program (a package
// unpacked anywhere), else under the install prefix. Only LC_MESSAGES and LC_CTYPE are set, so that
// numbers are printed as before.
void useMessagesOfTheEnvironment(const std::filesystem::path& program);

}  // namespace lk
