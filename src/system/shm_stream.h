// A shared-memory zone behind a Korvane file handle: the zone seen as an IXStream of the table
// of open files, so fLit, fEcrit, fPositionne, fTaille and fFerme work on it.  The size is that
// of the zone and cannot change; positions stay inside the zone (a seek to or beyond its size
// fails, from the end up to the size itself); a write is cut at the end of the zone and still
// succeeds.  Locks, size changes and the file name are refused (the file functions raise 80406
// for this kind of handle).
#pragma once

#include <string>

#include "files/xstream.h"
#include "system/shared_memory.h"

namespace yv::shm {

class CZoneStream : public yv::files::IXStream {
  public:
    using IXStream::bRead;
    using IXStream::bWrite;

    CFileSharedMemory& Zone() { return m_zone; }

    void Close() override { m_zone.Close(); }
    bool bWrite(const void* p, uint32_t nTaille, uint32_t* pnEcrit) override;
    bool bRead(void* p, uint32_t nTaille, uint32_t* pnLu) override;
    bool bSeek(int64_t nOffset, eSEEK eOrigine) override;
    int64_t oGetSize() override { return m_zone.oGetSize(); }
    int64_t oGetSizeFast() override;
    int64_t oGetOffset() const override { return m_zone.oGetOffset(); }
    bool bApercu(const unsigned char** pp, size_t* pn) override;
    bool bAvance(size_t n) override;
    bool bIsOpen() const override { return m_zone.nTaille() > 0; }
    std::wstring sGetName() const override { return m_zone.nom(); }

  private:
    CFileSharedMemory m_zone;
    std::string m_apercu;
};

}  // namespace yv::shm
