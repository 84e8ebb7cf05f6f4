/*
 * Picks, from a list of file names, the image whose name comes closest to a wanted source. Each
 * candidate is split into stem and extension, filtered, and given a rank from three tests tried
 * from strictest to loosest; the lowest rank wins.
 */
#include "generator/near_miss.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "formats/cursor_set.h"

namespace {

// The cast matters: tolower is undefined for negative values, which bytes beyond ASCII have where
// char is signed.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// ".tga" of "red copy.tga"; "" when the name has no extension.
std::string extension_of(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : lower(name.substr(dot));
}

std::string stem_of(const std::string& name) { return name.substr(0, name.size() - extension_of(name).size()); }

// The name without separators (space, _, -, .), in lower case.
std::string squeezed(const std::string& name) {
    std::string text;
    for (const char c : lower(name))
        if (c != ' ' && c != '_' && c != '-' && c != '.') text += c;
    return text;
}

// Whether rest is what an editor adds to a copy's name: " copy", "_new",
// " (1)", "-1", " - Copy", " copy 2", "_old", "2".
bool editor_suffix(const std::string& rest) {
    static const std::regex suffix("( ?- ?| |_|-)?(copy|new|old|edit|edited|final|\\([0-9]+\\)|[0-9]+)( ?[0-9]+)?",
                                   std::regex::icase);
    return !rest.empty() && std::regex_match(rest, suffix);
}

// The edit distance of a and b: insertions, deletions, substitutions and
// two letters swapped, one edit each.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    // d[i][j] is the cost of turning the first i letters of a into the first j of b. For bleu and
    // blue the swap test at i = j = 4 takes d[2][2] + 1, which is 1 instead of the 2 of two
    // substitutions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

bool is_source_name(const std::string& stem) {
    for (const char* name : source_names)
        if (stem == name) return true;
    return false;
}

}  // namespace

std::string likely_meant(const std::string& source, const std::vector<std::string>& names) {
    // Short names get less slack, one edit up to four letters and two beyond, since two edits
    // could turn one short word into another.
    const std::size_t most = source.size() <= 4 ? 1 : 2;
    std::string best;
    // One more than the worst rank a match can get (most + 1), so it stands for no match.
    std::size_t best_distance = most + 2;
    for (const std::string& name : names) {
        const std::string extension = extension_of(name);
        const std::string stem = stem_of(name);
        if ((extension != ".tga" && extension != ".png") || name[0] == '.' || is_source_name(stem)) continue;
        std::size_t distance = most + 2;
        if (squeezed(stem) == squeezed(source))
            distance = 0;
        else if (lower(stem).compare(0, source.size(), source) == 0 && editor_suffix(stem.substr(source.size())))
            distance = 1;
        else if (const std::size_t edits = edit_distance(lower(stem), source); edits <= most)
            distance = edits + 1;
        // Strictly less, so of equal ranks the earlier name stays. For yellow, "yellow copy" ranks
        // 1 and beats yelow, whose one edit ranks 2.
        if (distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    return best;
}

