#include "listing_scratch.h"

#include "files/listing_tree.h"

namespace f2test {

namespace {

// Gives every directory of the tree back to its owner (read, write, search) before it is
// entered, so that whatever a test took away, the tree can be removed.
class OpenUp : public yv::files::CVisiteurArbre {
  public:
    yv::files::Suite Element(const yv::files::ElementArbre& e) override {
        if (!S_ISDIR(e.st.st_mode)) return yv::files::Suite::Continuer;
        fchmodat(e.nFdRep, e.nom.c_str(), 0700, 0);
        return yv::files::Suite::Entrer;
    }
};

}  // namespace

void Scratch::chmodTree(const std::string& dir) {
    chmod(dir.c_str(), 0700);
    OpenUp v;
    yv::files::ParcoursArbre(dir, v);
}

}  // namespace f2test
