// A multiple-reading result (type code 140): one value handed to the host in several readings,
// each of its own type (the current moment as a string, a date-time, a date and a time).  A
// member returns a CLectures; its handler builds the host's multiple value (VM slots 273 and
// 274) and gives it to the result slot with code 140.
#pragma once

#include <cstddef>
#include <vector>

#include "datetime/calendar.h"
#include "abi/host_api.h"
#include "runtime/xystring.h"

class CLectures {
  public:
    // A reading given as text: type 121 (string), 24 (Date), 25 (Time)...
    void Ajoute(CXYString<wchar_t> texte, int nType);
    void Ajoute(const yv::dt::CDateTime& dt);  // type 26

    // Builds the host's multiple value and hands it over; std::bad_alloc when the host gives
    // no multiple value.
    void Rend(const yv::host::STJXAppel* pAppel, int nCode) const;

  private:
    struct Lecture {
        int nType = 0;
        CXYString<wchar_t> texte;
        yv::dt::CDateTime dateHeure;
    };
    std::vector<Lecture> m_lectures;
};
