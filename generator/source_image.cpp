#include "generator/source_image.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <allegro.h>

#include "formats/png_source.h"
#include "formats/tga_reader.h"
#include "platform/file_system.h"
#include "generator/image_ops.h"
#include "generator/notices.h"

namespace {

// A source image as found: the file it was read from (or, for a problem
// with no single file, the stem), and either the image or what is wrong.
struct source_image {
    BITMAP* image = nullptr;
    std::string file;
    std::string problem;
    std::vector<unsigned char> bytes;  // read from file
};

// 0 when path names something, else why not (errno).
int look_up(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? 0 : errno;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool absent(int look_up_error) { return look_up_error == ENOENT || look_up_error == ENOTDIR; }

// The names in the folder of stem, sorted, so that a hint does not depend
// on the order the system lists them in.
std::vector<std::string> names_beside(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a missing source's line adds: that the .png is looked for too, and a
// near miss the folder holds: the name in another case ("names are
// case-sensitive"), or the name with another or a second extension
// (images/boule4.tga.png, images/boule4.jpg).
std::string missing_hint(const std::string& stem) {
    const std::size_t slash = stem.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash);
    const std::string prefix = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
    const std::string png = " (nor is there " + stem + ".png";
    const std::vector<std::string> names = names_beside(folder);
    for (const std::string& name : names)
        for (const char* extension : {".tga", ".png"})
            if (strcasecmp(name.c_str(), (base + extension).c_str()) == 0)
                return png + "; there is " + prefix + name + ": names are case-sensitive)";
    for (const std::string& name : names)
        if (name.size() > base.size() + 1 && strncasecmp(name.c_str(), (base + ".").c_str(), base.size() + 1) == 0)
            return png + "; there is " + prefix + name + ": name it " + stem + ".tga or " + stem + ".png)";
    return png + ")";
}

// Reads the source stem + ".tga", or where that does not exist stem +
// ".png"; both present is a problem, and so is neither (named as the .tga,
// with a hint when the folder holds the name in another case).
source_image load_source_image(const std::string& stem) {
    source_image source;
    const std::string tga = stem + ".tga";
    const std::string png = stem + ".png";
    const int tga_error = look_up(tga);
    const int png_error = look_up(png);
    for (const std::string& name : {tga, png}) {
        source.file = name;
        if (const std::string target = dangling_link_target(name); !target.empty()) {
            source.problem = "is a link to " + target + ", which does not exist";
            return source;
        }
        if (is_folder(name)) {
            source.problem = "a folder, not an image file";
            return source;
        }
    }
    if (tga_error == 0 && png_error == 0) {
        source.file = stem;
        source.problem = "both .tga and .png exist; keep one";
    } else if (absent(tga_error) && absent(png_error)) {
        source.file = tga;
        source.problem = std::strerror(tga_error) + missing_hint(stem);
    } else if (absent(tga_error)) {
        // Found, or not to be looked up for another reason, which reading it names.
        source.file = png;
        const png_source_image loaded = load_checked_png(png, &source.bytes);
        source.image = loaded.image;
        source.problem = loaded.problem;
    } else {
        source.file = tga;
        const tga_image loaded = load_tga(tga, tga_kind::generated, &source.bytes);
        source.image = loaded.image;
        source.problem = loaded.problem;
    }
    return source;
}

// A folder without images/ at all is one problem, not 22.
file_problem images_folder_problem() {
    struct stat st {};
    const std::string hint = " (the source sprites go there; cursors-starter DIR writes a set to start from)";
    if (stat("images", &st) != 0) return {"images", std::strerror(errno) + hint};
    if (!S_ISDIR(st.st_mode)) return {"images", "not a folder" + hint};
    return {};
}

// Keeps an image made from a loaded source; the problem when there is none.
file_problem keep_derived(BITMAP*& derived, BITMAP* made, const char* name) {
    derived = made;
    if (!made) return {name, "cannot create the bitmap"};
    return {};
}

}  // namespace


std::vector<file_problem> load_source_images(source_images& sources, run_notices& notes,
                                             const std::function<void(int read)>& each) {
    const file_problem folder = images_folder_problem();
    if (failed(folder)) return {folder};
    std::vector<file_problem> problems;
    for (int id = 0; id < source_count; ++id) {
        if (each) each(id);
        const source_image loaded = load_source_image(std::string("images/") + source_names[id]);
        BITMAP* image = loaded.image;
        sources.image[id] = image;
        if (!image) {
            problems.push_back({loaded.file, loaded.problem});
            continue;
        }
        sources.digest[id] = digest_of(loaded.file, loaded.bytes);
        note_source(notes, loaded.file, image);
        file_problem derived;
        if (id == source_hourglass) derived = keep_derived(sources.hourglass_half_turned, half_turned(image), "hourglass_rev");
        if (id == source_move_arrow) derived = keep_derived(sources.move_arrow_transposed, transposed(image), "move_arrow2");
        // Out of memory: the run stops at once.
        if (failed(derived)) return {derived};
        if (id == source_blue && image->h < 2) problems.push_back({loaded.file, "blue must be at least 2 rows high"});
    }
    return problems;
}

BITMAP* base_image(const source_images& sources, source_id base) {
    return base == source_none ? nullptr : sources.image[base];
}

void destroy_source_images(source_images& sources) {
    for (BITMAP*& image : sources.image) {
        if (image) destroy_bitmap(image);
        image = nullptr;
    }
    for (BITMAP** derived : {&sources.hourglass_half_turned, &sources.move_arrow_transposed}) {
        if (*derived) destroy_bitmap(*derived);
        *derived = nullptr;
    }
}
