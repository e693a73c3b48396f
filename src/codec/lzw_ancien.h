// Old LZW block coder (block method 2), kept for reading and writing older data -- see
// lzw_ancien.cpp for the format.
#pragma once

#include <memory>

#include "codec/bloc.h"

namespace yv::codec {

class CVieuxBlocCodeur {
  public:
    CVieuxBlocCodeur();
    ~CVieuxBlocCodeur();
    CVieuxBlocCodeur(const CVieuxBlocCodeur&) = delete;
    CVieuxBlocCodeur& operator=(const CVieuxBlocCodeur&) = delete;

    // Appends one block (method 2, or method 0 when coding does not pay).
    void Compresse(ByteView in, Octets& out);

  private:
    struct Tables;
    std::unique_ptr<Tables> m_pTables;
};

// Decodes a block of method 2 or 0 and appends the plain bytes; `out` is unchanged on failure.
BlocStatus DecompresseVieuxLZW(ByteView bloc, Octets& out);

}  // namespace yv::codec
