#include "generator/source_image.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "formats/png_source.h"
#include "formats/tga_reader.h"

namespace {

// 0 when path names something, else why not (errno).
int look_up(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? 0 : errno;
}

bool absent(int look_up_error) { return look_up_error == ENOENT || look_up_error == ENOTDIR; }

// " (there is images/Carre.tga: names are case-sensitive)" when the folder
// of stem holds stem's .tga or .png name in another case, else "".
std::string case_hint(const std::string& stem) {
    const std::size_t slash = stem.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash);
    const std::string prefix = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return "";
    std::string hint;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        for (const char* extension : {".tga", ".png"})
            if (hint.empty() && strcasecmp(name.c_str(), (base + extension).c_str()) == 0)
                hint = " (there is " + prefix + name + ": names are case-sensitive)";
    }
    closedir(dir);
    return hint;
}

}  // namespace

source_image load_source_image(const std::string& stem) {
    source_image source;
    const std::string tga = stem + ".tga";
    const std::string png = stem + ".png";
    const int tga_error = look_up(tga);
    const int png_error = look_up(png);
    if (tga_error == 0 && png_error == 0) {
        source.file = stem;
        source.problem = "both .tga and .png exist; keep one";
    } else if (absent(tga_error) && absent(png_error)) {
        source.file = tga;
        source.problem = std::strerror(tga_error) + case_hint(stem);
    } else if (absent(tga_error)) {
        // Found, or not to be looked up for another reason, which reading it names.
        source.file = png;
        source.image = load_checked_png(png, source.problem);
    } else {
        source.file = tga;
        const tga_image loaded = load_tga(tga, tga_kind::generated);
        source.image = loaded.image;
        source.problem = loaded.problem;
    }
    return source;
}
