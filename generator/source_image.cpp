#include "generator/source_image.h"

#include <cctype>
#include <utility>
#include <vector>

#include <allegro.h>

#include "formats/png_source.h"
#include "formats/tga_reader.h"
#include "platform/file_system.h"
#include "generator/image_ops.h"
#include "generator/near_miss.h"
#include "generator/notices.h"

namespace {

// A source image as found: the file it was read from (or, for a problem
// with no single file, the stem), and either the image or what is wrong.
struct source_image {
    BITMAP* image = nullptr;
    std::string file;
    std::string problem;
    std::string notice;  // of an image that loaded
    std::vector<unsigned char> bytes;  // read from file
};

// Whether name starts with start but for the case of ASCII letters.
bool starts_but_for_case(const std::string& name, const std::string& start) {
    if (name.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(start[i])))
            return false;
    return true;
}

// What a missing source's line adds: that the .png is looked for too, and a
// near miss the folder holds: the name in another case ("names are
// case-sensitive"), the name with another or a second extension
// (images/boule4.tga.png, images/boule4.jpg), or the file likely meant.
std::string missing_hint(const std::string& stem) {
    const std::size_t slash = stem.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash);
    const std::string prefix = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
    const std::string png = " (nor is there " + stem + ".png";
    // Sorted, so that a hint does not depend on the order the system lists them in.
    const std::vector<std::string> names = names_in_folder(folder);
    for (const std::string& name : names)
        for (const char* extension : {".tga", ".png"})
            if (name.size() == base.size() + 4 && starts_but_for_case(name, base + extension))
                return png + "; there is " + prefix + name + ": names are case-sensitive)";
    for (const std::string& name : names)
        if (name.size() > base.size() + 1 && starts_but_for_case(name, base + "."))
            return png + "; there is " + prefix + name + ": name it " + stem + ".tga or " + stem + ".png)";
    const std::string meant = likely_meant(base, names);
    if (!meant.empty())
        return png + "; is " + prefix + meant + " the one meant? name it " + stem +
               (meant.size() >= 4 && starts_but_for_case(meant.substr(meant.size() - 4), ".png") ? ".png" : ".tga") + ")";
    return png + ")";
}

// Reads the source stem + ".tga", or where that does not exist stem +
// ".png"; both present is a problem, and so is neither (named as the .tga,
// with a hint when the folder holds the name in another case).
source_image load_source_image(const std::string& stem) {
    source_image source;
    const std::string tga = stem + ".tga";
    const std::string png = stem + ".png";
    const entry_found tga_found = look_up_entry(tga);
    const entry_found png_found = look_up_entry(png);
    for (const auto& [name, found] : {std::pair{tga, tga_found}, std::pair{png, png_found}}) {
        source.file = name;
        if (const std::string target = dangling_link_target(name); !target.empty()) {
            source.problem = "is a link to " + target + ", which does not exist";
            return source;
        }
        if (found.folder) {
            source.problem = "a folder, not an image file";
            return source;
        }
    }
    if (tga_found.found && png_found.found) {
        source.file = stem;
        source.problem = "both .tga and .png exist; keep one";
    } else if (tga_found.absent && png_found.absent) {
        source.file = tga;
        source.problem = tga_found.problem + missing_hint(stem);
    } else if (tga_found.absent) {
        // Found, or not to be looked up for another reason, which reading it names.
        source.file = png;
        png_source_image loaded = load_checked_png(png);
        source.image = loaded.image;
        source.problem = loaded.problem;
        source.notice = loaded.notice;
        source.bytes = std::move(loaded.bytes);
    } else {
        source.file = tga;
        tga_image loaded = load_tga(tga, tga_kind::generated);
        source.image = loaded.image;
        source.problem = loaded.problem;
        source.bytes = std::move(loaded.bytes);
    }
    return source;
}

// A folder without images/ at all is one problem, not 22.
file_problem images_folder_problem() {
    const std::string hint = " (the source sprites go there; cursors-starter DIR writes a set to start from)";
    const entry_found images = look_up_entry("images");
    if (!images.found) return {"images", images.problem + hint};
    if (!images.folder) return {"images", "not a folder" + hint};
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
        if (!loaded.notice.empty()) notes.source_notes.emplace_back(loaded.file, loaded.notice);
        sources.digest[id] = digest_of(loaded.file, loaded.bytes);
        sources.files.push_back(loaded.file);
        note_source(notes, static_cast<source_id>(id), loaded.file, image);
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
    sources.files.clear();
}
