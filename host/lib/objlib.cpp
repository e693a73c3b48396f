// The object library's currency-rate table, as the runtime's object library hands it to the
// standard library: the exported C function OBJ_pclGetTauxDeChange answers the address of one
// process-wide table (layout in numbers/currency_rates.h).  It holds the euro and the
// irrevocable conversion rates of the national currencies the euro replaced; the library's
// eInitDevise changes its entries in place, and the changes last as long as the process.
#include "numbers/currency_rates.h"

extern "C" __attribute__((visibility("default"))) yv::num::CTauxDeChange* OBJ_pclGetTauxDeChange() {
    static yv::num::CTauxDeChange table = yv::num::CTauxDeChange::TableParDefaut();
    return &table;
}
