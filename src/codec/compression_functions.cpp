// Compresse and Decompresse: a Korvane value in the compressed container and back.
//
// The value's bytes go into the container of compresseur.h: a Unicode string as its 32-bit
// code units (kind 2), an ANSI string as its bytes (kind 1), a buffer as its bytes (kind 1 from
// a caller working with 8-bit strings, kind 0 otherwise).  Mode -2 hands the value to the
// external archive component "RadoDor" instead, when the host's library shop provides one; its
// format is its own.  Decompresse first offers the buffer to that component, then reads it as a
// container.  A buffer that is not a readable container gives an empty buffer and error 81901.
#include "codec/compresseur.h"
#include "codec/errors.h"
#include "frame/composante.h"
#include "abi/information.h"
#include "frame/kit.h"

namespace {

using yv::host::CallSlot;

using yv::kit::Octets;

// The archive component as this library reaches it: the library shop hands it out (slot 13)
// and it is released through its slot 7; it gives a compressor object whose compression and
// decompression operations take (data, size, output buffer, error) and answer success.  The
// host fixes only how the component is obtained and released; the compressor's slots below are
// the ones this library expects of the component.
namespace radodor {
enum : unsigned {
    kSlotShopComposant = 13,  // library shop: (3, 42, 2, 1, "RadoDor", 8, error) -> component
    kSlotCompresseur = 8,     // component: (error) -> compressor object, null when none
    kSlotRelease = 2,         // compressor object: release
    kSlotCompresse = 3,       // compressor: (data, size, CJXBIN* out, error) -> nonzero on success
    kSlotDecompresse = 4,     // compressor: same arguments
};

// The component, obtained once per component object (null when the shop offers none).
void* piComposant(void*& piRadoDor) {
    if (piRadoDor == nullptr && CInformationDLL::ms_piLibShop != nullptr) {
        CXError clErreur;
        piRadoDor = CallSlot<void*>(CInformationDLL::ms_piLibShop, kSlotShopComposant, intptr_t{3},
                                    intptr_t{42}, intptr_t{2}, intptr_t{1}, L"RadoDor", intptr_t{8},
                                    &clErreur);
    }
    return piRadoDor;
}

// Runs the compression (bCompresse) or decompression operation of the component's compressor.
bool bOperation(void* piRadoDor, bool bCompresse, yv::codec::ByteView in, CJXBIN& out,
                CXError* pclErreur) {
    void* piCompresseur = CallSlot<void*>(piRadoDor, kSlotCompresseur, pclErreur);
    if (piCompresseur == nullptr) return false;
    const int bOk = CallSlot<int>(piCompresseur, bCompresse ? kSlotCompresse : kSlotDecompresse,
                                  static_cast<const void*>(in.data()),
                                  static_cast<uint32_t>(in.size()), &out, pclErreur);
    CallSlot<intptr_t>(piCompresseur, kSlotRelease);
    return bOk != 0;
}
}  // namespace radodor

// The bytes of a value and the container kind they travel with; a Unicode string's code units
// are laid out in `tampon`.
yv::codec::ByteView Contenu(const STManipAUB& valeur, bool bModeAnsi, yv::codec::Octets& tampon,
                            uint8_t& nGenre) {
    namespace yc = yv::codec;
    if (valeur.bEstUnicode()) {
        nGenre = yc::kGenreUnicode;
        tampon = yc::UnicodeEnOctets({valeur.pszGetStringW(), size_t(valeur.nGetLongueur())});
        return tampon;
    }
    const bool bAnsi = bModeAnsi || valeur.m_nType == STManipAUB::kChaineA;
    nGenre = bAnsi ? yc::kGenreAnsi : yc::kGenreBufferUnicode;
    return Octets(valeur);
}

// The output area of a decoder as the memory of a result buffer.
class ZoneBuffer final : public yv::codec::ZoneSortie {
  public:
    explicit ZoneBuffer(CJXBIN& b) : m_b(b) {}
    uint8_t* Agrandit(size_t n) override {
        if (n > size_t(CJXBIN::kMaxTaille) || m_b.nSetMemorySize(int(n)) != 0) return nullptr;
        return m_b.pbyGetBuffer();
    }

  private:
    CJXBIN& m_b;
};

}  // namespace

CJXBIN CComposanteStandard::Compresse(const STManipAUB& valeur, int32_t nMode) {
    namespace yc = yv::codec;
    if (static_cast<uint32_t>(nMode) == yc::kModeExterne) {
        CJXBIN clResultat;
        if (void* pi = radodor::piComposant(m_piRadoDor))
            radodor::bOperation(pi, true, Octets(valeur), clResultat, m_pclErreur);
        return clResultat;
    }
    yc::Octets tampon, out;
    uint8_t nGenre = 0;
    const yc::ByteView in = Contenu(valeur, bModeAnsi(), tampon, nGenre);
    if (yc::GetCompressMethod(static_cast<uint32_t>(nMode)) == 1) {
        // The default pack method is coded straight into the result.
        CJXBIN clResultat;
        ZoneBuffer zone(clResultat);
        uint8_t* p = zone.Agrandit(yc::TailleMaxConteneurLZW(in.size()));
        if (yv::kit::bLeve(*this, yc::erreurs::kCompresse,
                           p ? yc::CompresseStatus::Ok : yc::CompresseStatus::Memoire))
            return {};
        clResultat.SetUtilSize(int(yc::CompresseLZWVers(in, nGenre, p)));
        return clResultat;
    }
    if (yv::kit::bLeve(*this, yc::erreurs::kCompresse,
                       yc::Compresse(in, nGenre, static_cast<uint32_t>(nMode), out)))
        return {};
    return yv::kit::Buffer(out);
}

CJXBIN CComposanteStandard::Decompresse(const CJXBIN& buffer) {
    namespace yc = yv::codec;
    const yc::ByteView in = Octets(buffer);
    if (void* pi = radodor::piComposant(m_piRadoDor)) {
        CJXBIN clResultat;
        CXError clErreur;
        if (radodor::bOperation(pi, false, in, clResultat, &clErreur)) return clResultat;
    }
    CJXBIN clResultat;
    ZoneBuffer zone(clResultat);
    size_t n = 0;
    if (yv::kit::bLeve(*this, yc::erreurs::kCompresse, yc::DecompresseVers(in, zone, n))) return {};
    clResultat.SetUtilSize(int(n));
    return clResultat;
}
