#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/committed_set.h"
#include "page/content_hash.h"
#include "page/page_text.h"

// A set as the live page shows it: the preview page's data (preview_page.h)
// with the content hash of each image, so that a page is sent only the
// images it lacks.
struct live_set {
    long long version = 0;  // counts the sets a server has published
    std::string gadgets = "[]";
    std::vector<std::string> images;
    std::vector<std::string> hashes;
    std::string name;  // the set folder's name
    std::string sources = "[]";  // the source sprites (preview_page.h)
};

struct live_set_read {
    std::shared_ptr<live_set> set;  // null when the set cannot be read
    std::string problem_line;       // then the line that tells why
};

// Reads the finished set in folder as cursors-sheet does. Starts the
// graphics library for the reading, unless it runs already. With known,
// the pictures of the set read before are not encoded again (known is left
// with this set's).
live_set_read read_live_set(const std::string& folder, encoded_pictures* known = nullptr);

// The set a run has just committed in folder, as read_live_set reads it,
// from the run's own description and the bytes of the frame files it wrote
// or found already holding them: those are not read back. Any other file
// the description names (a static cursor's image) is read from folder.
live_set_read read_committed_set(const std::string& folder, const committed_set& committed,
                                 encoded_pictures* known = nullptr);

