// Fuzz target: the line readers over a stream that hands its bytes out in small, uneven
// blocks (so terminators and separators fall on block edges).  Input: a flags byte (reader,
// Unicode, block size), then separator NUL content.  Checks that the offset always advances and
// that the lines plus their terminators never exceed the content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "entree_fuzz.h"
#include "files/disk_file.cpp"
#include "files/line_reader.cpp"

namespace {

class CMemStream : public yv::files::IXStream {
  public:
    CMemStream(std::string_view s, size_t bloc) : m_s(s), m_nBloc(bloc) {}
    void Close() override {}
    bool bWrite(const void*, uint32_t, uint32_t*) override { return false; }
    bool bRead(void* p, uint32_t n, uint32_t* pn) override {
        size_t k = std::min<size_t>(n, m_s.size() - m_nPos);
        memcpy(p, m_s.data() + m_nPos, k);
        m_nPos += k;
        if (pn) *pn = static_cast<uint32_t>(k);
        return pn || k == n;
    }
    bool bSeek(int64_t n, eSEEK e) override {
        int64_t base = e == SEEK_DEBUT     ? 0
                       : e == SEEK_COURANT ? static_cast<int64_t>(m_nPos)
                                           : static_cast<int64_t>(m_s.size());
        if (base + n < 0 || base + n > static_cast<int64_t>(m_s.size())) return false;
        m_nPos = static_cast<size_t>(base + n);
        return true;
    }
    bool bApercu(const unsigned char** pp, size_t* pn) override {
        *pp = reinterpret_cast<const unsigned char*>(m_s.data() + m_nPos);
        *pn = std::min(m_nBloc, m_s.size() - m_nPos);
        return true;
    }
    bool bAvance(size_t n) override {
        if (n > m_s.size() - m_nPos) abort();
        m_nPos += n;
        return true;
    }
    int64_t oGetOffset() const override { return static_cast<int64_t>(m_nPos); }
    bool bIsOpen() const override { return true; }

  private:
    std::string_view m_s;
    size_t m_nBloc;
    size_t m_nPos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    auto parts = yv::fuzz::Parts(data + 1, size - 1, 2);
    CMemStream s(parts[1], 1 + (flags >> 3));
    const bool unicode = flags & 4;
    std::string line;
    size_t total = 0;
    for (;;) {
        const int64_t before = s.oGetOffset();
        yv::files::eLecture e;
        switch (flags & 3) {
            case 0:
                e = yv::files::LitLigne(s, unicode, line);
                break;
            case 1:
                e = yv::files::LitLigneTexte(s, unicode, line);
                break;
            default:
                e = yv::files::LitJusquA(s, unicode, parts[0], line);
                break;
        }
        if (e != yv::files::eLecture::LIGNE) break;
        if (s.oGetOffset() <= before) abort();
        total += line.size();
        if (total > parts[1].size()) abort();
    }
    return 0;
}
