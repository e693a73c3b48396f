// LZW block coder with variable code width (block method 4) -- see lzw.cpp for the format.
#pragma once

#include <memory>

#include "codec/bloc.h"

namespace yv::codec {

// Output memory a decoder writes into, supplied by its caller: the decoder asks for more as the
// plain bytes arrive and writes at the start of the area.
class ZoneSortie {
  public:
    virtual ~ZoneSortie() = default;
    // An area of at least n bytes holding the bytes written so far at its start; null when the
    // memory cannot be had (the decoder then stops with BlocStatus::Memoire).
    virtual uint8_t* Agrandit(size_t n) = 0;
};

class CZLWCodeur {
  public:
    CZLWCodeur();
    ~CZLWCodeur();
    CZLWCodeur(const CZLWCodeur&) = delete;
    CZLWCodeur& operator=(const CZLWCodeur&) = delete;

    // Room CompresseVers needs at `dst` for n plain bytes: the largest block, and the last
    // word stores of its bit writer, which reach a few bytes past the code stream.
    static constexpr size_t TailleMaxBloc(size_t n) { return n + 32; }

    // Appends one complete block (method 4, or method 0 when coding does not pay) coding `in`.
    void Compresse(ByteView in, Octets& out);
    // Writes at `dst` (room: TailleMaxBloc of the total) the block coding `tete` followed by
    // `corps`, as if they were one input; returns the length of the block.
    size_t CompresseVers(ByteView tete, ByteView corps, uint8_t* dst);

    // How the coder finds the codes of its dictionary: by the fixed table, by a hash of the
    // strings, or either, chosen at each reset (the default).  All give the same bytes; tests
    // compare them, with hash look-ups of few probes, which lose codes to the fixed table.
    enum class Recherche { Auto, Slots, Hachage };
    void ChoisitRecherche(Recherche r, int nEssaisHache = kEssaisHache) {
        m_recherche = r;
        m_nEssaisHache = nEssaisHache;
    }

  private:
    struct Tables;
    static constexpr int kEssaisHache = 32;
    std::unique_ptr<Tables> m_pTables;
    Recherche m_recherche = Recherche::Auto;
    int m_nEssaisHache = kEssaisHache;
};

// Decodes a block of method 4 or 0 and appends the plain bytes.  Other methods give
// UnknownMethod and append nothing; on any failure `out` keeps its previous size.
BlocStatus DecompresseZLW(ByteView bloc, Octets& out);

// Decodes a block of method 4 or 0: its first nTete plain bytes (at most 8) go to `tete`, the
// rest to the start of `zone`, whose length is set in nTaille.  A block of fewer than nTete
// plain bytes is Corrupt.
BlocStatus DecompresseZLWVers(ByteView bloc, size_t nTete, uint8_t* tete, ZoneSortie& zone,
                              size_t& nTaille);

}  // namespace yv::codec
