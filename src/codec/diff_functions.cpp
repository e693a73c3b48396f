// diffCree and diffApplique: a delta from a source buffer to a target buffer, and the target
// rebuilt from the source and the delta (format in diff.cpp).  Options of diffCree: 2 refuses a
// delta larger than the given percentage of the source (default 50); 4 (project element files)
// is accepted and has no effect, the delta then holding one section as for plain buffers.
// Every failure raises 81649 + the delta reader's error kind and gives an empty buffer.
#include "codec/diff.h"
#include "codec/errors.h"
#include "frame/composante.h"
#include "frame/kit.h"

namespace {

namespace yc = yv::codec;

using yv::kit::Octets;

CJXBIN Resultat(CComposanteStandard& compo, yc::DiffStatus st, const yc::Octets& o) {
    if (yv::kit::bLeve(compo, yc::erreurs::kDiff, st)) return {};
    return yv::kit::Buffer(o);
}

}  // namespace

CJXBIN CComposanteStandard::diffCree(const CJXBIN& source, const CJXBIN& cible, int32_t nOptions,
                                     int32_t nPourcentageMax) {
    yc::Octets delta;
    const auto st = yc::DiffCree(Octets(source), Octets(cible), delta,
                                 static_cast<uint32_t>(nOptions), nPourcentageMax);
    return Resultat(*this, st, delta);
}

CJXBIN CComposanteStandard::diffApplique(const CJXBIN& source, const CJXBIN& delta) {
    yc::Octets cible;
    return Resultat(*this, yc::DiffApplique(Octets(source), Octets(delta), cible), cible);
}
