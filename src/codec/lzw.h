// LZW block coder with variable code width (block method 4) -- see lzw.cpp for the format.
#pragma once

#include <memory>

#include "codec/bloc.h"

namespace yv::codec {

class CZLWCodeur {
  public:
    CZLWCodeur();
    ~CZLWCodeur();
    CZLWCodeur(const CZLWCodeur&) = delete;
    CZLWCodeur& operator=(const CZLWCodeur&) = delete;

    // Appends one complete block (method 4, or method 0 when coding does not pay) coding `in`.
    void Compresse(ByteView in, Octets& out);

  private:
    struct Tables;
    std::unique_ptr<Tables> m_pTables;
};

// Decodes a block of method 4 or 0 and appends the plain bytes.  Other methods give
// UnknownMethod and append nothing; on any failure `out` keeps its previous size.
BlocStatus DecompresseZLW(ByteView bloc, Octets& out);

}  // namespace yv::codec
