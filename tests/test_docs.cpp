#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "fixtures.h"

// The README and the documents beside it: the first screen a new user
// reads, and links that lead somewhere.
namespace {

const std::string source_dir = CURSORS_SOURCE_DIR;

// A heading's anchor as the project's host makes it: lower case, spaces as
// -, punctuation but - and _ dropped.
std::string anchor_of(const std::string& heading) {
    std::string anchor;
    for (const char c : heading) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == ' ')
            anchor += '-';
        else if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80)
            anchor += static_cast<char>(std::tolower(u));
    }
    return anchor;
}

std::set<std::string> anchors_in(const std::string& text) {
    std::set<std::string> anchors;
    std::istringstream lines(text);
    bool in_code = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) in_code = !in_code;
        if (in_code || line.empty() || line[0] != '#') continue;
        anchors.insert(anchor_of(line.substr(line.find_first_not_of('#') + 1)));
    }
    return anchors;
}

// The README's first screen, up to its surprises, is what it is, the two
// commands, a set of one's own and watching it, in 60 lines.
TEST(Docs, ReadmeFirstScreenFitsSixtyLines) {
    const std::string readme = read_text(source_dir + "/README.md");
    const std::size_t surprises = readme.find("\n## Before you edit: three things that surprise\n");
    ASSERT_NE(surprises, std::string::npos);
    const std::string first = readme.substr(0, surprises + 1);
    EXPECT_LE(std::count(first.begin(), first.end(), '\n'), 60);
    for (const char* part : {"\n## The two commands\n", "\n## Making your own set\n", "\n## Watching it\n",
                             "    cursors my-set ", "    cursors-sheet my-set ", "    cursors --watch my-set "})
        EXPECT_NE(first.find(part), std::string::npos) << part;
    for (const char* trap : {"-orient TopLeft", "*fully opaque*"})
        EXPECT_NE(readme.find(trap, surprises), std::string::npos) << trap;
    EXPECT_LT(readme.find("<!-- user part: end -->"), readme.find("\n## For developers\n"));
}

// Every relative link of the README and of docs/*.md names a file of the
// tree, and an anchor names a heading of its document.
TEST(Docs, EveryLinkOfTheDocumentsResolves) {
    std::vector<std::filesystem::path> documents = {source_dir + "/README.md"};
    for (const auto& entry : std::filesystem::directory_iterator(source_dir + "/docs"))
        if (entry.path().extension() == ".md") documents.push_back(entry.path());
    const std::regex link("\\]\\(([^)\\s]+)\\)");
    int links = 0;
    for (const std::filesystem::path& document : documents) {
        SCOPED_TRACE(document.string());
        const std::string text = read_text(document.string());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) continue;
            SCOPED_TRACE(target);
            ++links;
            const std::size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const std::filesystem::path named = file.empty() ? document : document.parent_path() / file;
            ASSERT_TRUE(std::filesystem::exists(named));
            if (hash != std::string::npos) {
                EXPECT_EQ(anchors_in(read_text(named.string())).count(target.substr(hash + 1)), 1u);
            }
        }
    }
    EXPECT_GT(links, 40);
}

}  // namespace
