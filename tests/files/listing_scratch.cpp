#include "listing_scratch.h"

#include "files/listing.h"

namespace f2test {

void Scratch::chmodTree(const std::string& dir) {
    chmod(dir.c_str(), 0700);
    std::vector<std::string> names;
    if (yv::files::nLitRepertoire(dir, names) != 0) return;
    for (const auto& n : names) {
        const std::string p = dir + "/" + n;
        struct stat st {};
        if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) chmodTree(p);
    }
}

}  // namespace f2test
