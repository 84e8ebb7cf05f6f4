/*
 * Builds a command line that can be pasted into a shell, quoting only the words that need it.
 * shell_command picks the quoting and the program's name for the platform at compile time, then
 * joins program, options and operands with spaces. Both quoting functions first ask is_plain, each
 * with its own list of harmless punctuation.
 */
#include "platform/shell_words.h"

#include <cstring>

namespace {

bool is_plain(const std::string& word, const char* also_plain) {
    // An empty word must be quoted, or it would vanish from the line.
    if (word.empty()) return false;
    for (const char c : word) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Bytes of UTF-8 letters mean nothing to either shell.
        if (!letter_or_digit && u < 0x80 && !std::strchr(also_plain, c)) return false;
    }
    return true;
}

}  // namespace

std::string posix_shell_word(const std::string& word) {
    if (is_plain(word, "-_./:,+=@%")) return word;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// In double quotes, as a program's runtime splits its command line: n
// backslashes before a " or the closing quote stand for n / 2 of them.
std::string command_prompt_word(const std::string& word) {
    if (is_plain(word, "-_./:\\+@#$~[]{}`'")) return word;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            quoted += c;
            continue;
        }
        // The run before the quote is already written once; adding as many again and one more
        // escapes the quote, so a\"b gives a\\\"b inside the quotes.
        if (c == '"') quoted += std::string(backslashes + 1, '\\');
        quoted += c;
        backslashes = 0;
    }
    // A run at the end is doubled, or it would escape the closing quote.
    return quoted + std::string(backslashes, '\\') + "\"";
}

std::string shell_command(const std::string& program, const std::vector<std::string>& options,
                          const std::vector<std::string>& operands) {
#ifdef _WIN32
    std::string line = command_prompt_word(program + ".exe");
    std::string (*quote)(const std::string&) = command_prompt_word;
#else
    std::string line = posix_shell_word(program);
    std::string (*quote)(const std::string&) = posix_shell_word;
#endif
    for (const std::string& option : options) line += " " + quote(option);
    bool dashed = false;
    for (const std::string& operand : operands) dashed = dashed || (!operand.empty() && operand[0] == '-');
    // After -- an operand such as -x.png is not taken for an option; the marker is left out when
    // no operand needs it.
    if (dashed) line += " --";
    for (const std::string& operand : operands) line += " " + quote(operand);
    return line;
}
