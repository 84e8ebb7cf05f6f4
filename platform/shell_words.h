#pragma once
#include <string>
#include <vector>

// Commands the programs print for the user to paste, quoted for the shell
// that reads them: a POSIX shell on Linux, the Command Prompt on Windows.

// word as a POSIX shell reads it back: bare when it holds only letters,
// digits and -_./:,+=@%, else in single quotes (a ' in it as '\'').
std::string posix_shell_word(const std::string& word);

// word as the Command Prompt hands it to a program's command line: bare when
// nothing in it is special to either, else in double quotes, a trailing
// backslash doubled. A % stays as it is: the console has no escape for it
// within quotes, so only a name that holds %NAME% of a variable that is set
// would read back changed.
std::string command_prompt_word(const std::string& word);

// The command line that runs this platform's program (cursors.exe on
// Windows) with options, each word quoted for its shell; a -- goes before
// the operands when one of them starts with -.
std::string shell_command(const std::string& program, const std::vector<std::string>& options,
                          const std::vector<std::string>& operands = {});
