#include "page/page_encoders.h"

#include <string_view>

#include "page/preview_page_assets.h"

namespace {

// A licence as a comment of the script.
std::string licence_comment(std::string_view what, std::string_view text) {
    std::string comment = "/* ";
    comment += what;
    comment += "\n";
    for (std::size_t i = 0; i < text.size(); ++i) {
        comment += text[i];
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') comment += ' ';
    }
    return comment + "\n*/\n";
}

}  // namespace

std::string page_encoders_js() {
    std::string script = licence_comment("pako 1.0.11", pako_licence());
    script += pako_js();
    script += "\n;" + licence_comment("UPNG.js 2.1.0", upng_licence());
    script += upng_js();
    // gifenc's build is a CommonJS module: its exports become window.gifenc.
    script += "\n;" + licence_comment("gifenc 1.0.3", gifenc_licence());
    script += "(function () {\nvar exports = {};\n";
    script += gifenc_js();
    script += "\nwindow.gifenc = exports;\n})();\n";
    return script;
}
