// The VM interface of a call record: what a handler and its member function may ask of the
// running program.  One object per call; the result handle of the call record is its CallState.
//
// Implemented slots:
//   13  (13, item)              routine information: 1 label L"yv", 2 name L"main", 3 line 1
//   75  ()                      interruption request: 0 (never interrupted)
//   143 ()                      number of further arguments (repeated parameter)
//   146 (index, out, type)      further argument `index` converted to `type` (see ConvertExtra)
//   149 (handle, value, type)   the result; dynamic blocks get a reference held by the host
//   193 (error object)          a warning: recorded, the call does not fail for it
//   218 ()                      access-time diagnostics wanted: 0
//   238 ()                      string mode of the calling code
//   278 ()                      language information of the host language (STInfoLangue)
// Every other slot aborts with "yvhost: VM slot N not implemented".
#include <cstring>

#include "host_internal.h"
#include "interfaces.h"
#include "yvhost/blocks.h"
#include "yvhost/convert.h"
#include "yvhost/text.h"

namespace yvhost {

namespace {

CallState* StateOf(void* self) {
    return static_cast<VmObject*>(self)->state;
}

intptr_t SlotInfoTraitement(void*, int /*what*/, int item) {
    switch (item) {
        case 1:
            return reinterpret_cast<intptr_t>(L"yv");
        case 2:
            return reinterpret_cast<intptr_t>(L"main");
        case 3:
            return 1;
        default:
            return 0;
    }
}

int SlotZero(void*) {
    return 0;
}

int SlotNbArgSupp(void* self) {
    return static_cast<int>(StateOf(self)->extras.size());
}

int SlotArgSupp(void* self, int index, void* out, int type) {
    CallState* st = StateOf(self);
    if (index < 0 || static_cast<size_t>(index) >= st->extras.size() || !out) return 102;
    return ConvertExtra(st->extras[static_cast<size_t>(index)], type, out);
}

void HoldBlock(CallState* st, void* payload) {
    ReleaseBlock(st->heldBlock);
    st->heldBlock = payload;
    AddRef(payload);
}

void SlotResultat(void* self, void* handle, const void* value, int type) {
    CallState* st = StateOf(self);
    if (handle != st) {
        std::fprintf(stderr, "yvhost: VM slot 149 called with a foreign result handle\n");
        std::abort();
    }
    st->hasResult = true;
    st->type = static_cast<uint8_t>(type);
    ReleaseBlock(st->heldBlock);
    st->heldBlock = nullptr;
    Value v;
    auto i32 = [&] {
        int32_t n;
        std::memcpy(&n, value, sizeof n);
        return n;
    };
    auto payload = [&] {
        void* p;
        std::memcpy(&p, value, sizeof p);
        return p;
    };
    switch (type) {
        case 0:
            break;
        case 1:
            v = Value::FromBool(i32() != 0);
            break;
        case 8:
        case 140:
            v = Value::FromInt(i32());
            break;
        case 9: {
            int64_t n;
            std::memcpy(&n, value, sizeof n);
            v = Value::FromInt(n);
            break;
        }
        case 12: {
            double d;
            std::memcpy(&d, value, sizeof d);
            v = Value::FromReal(d);
            break;
        }
        case 110: {
            const auto* s = static_cast<const wchar_t*>(payload());
            v = Value::FromString(s ? s : L"");
            break;
        }
        case 121:
        case 126:
        case 130: {
            void* p = payload();
            if (p) HoldBlock(st, p);
            v = Value::FromString(ReadWideBlock(p));
            break;
        }
        case 19:
        case 28: {
            void* p = payload();
            if (p) HoldBlock(st, p);
            v = type == 19 ? Value::FromAnsi(ReadByteBlock(p))
                           : Value::FromBuffer(ReadByteBlock(p));
            break;
        }
        case 10: {  // currency: five 16-bit words, kept as they are
            v.kind = Value::Kind::Raw;
            v.bytes.assign(static_cast<const char*>(value), 10);
            v.text = Utf8ToWide(MoneyToText(v.bytes));
            break;
        }
        case 26: {  // date-time record, shown as YYYYMMDDHHMMSSmmm
            DateTimeRecord d;
            std::memcpy(&d.dwDate, value, 4);
            std::memcpy(&d.dwMilli, static_cast<const char*>(value) + 4, 4);
            v.kind = Value::Kind::Raw;
            v.bytes.assign(static_cast<const char*>(value), 8);
            v.text = Utf8ToWide(DateTimeToText(d));
            break;
        }
        case 27: {  // duration record, shown as milliseconds
            uint32_t lo, hi;
            std::memcpy(&lo, value, 4);
            std::memcpy(&hi, static_cast<const char*>(value) + 4, 4);
            v.kind = Value::Kind::Raw;
            v.bytes.assign(static_cast<const char*>(value), 8);
            v.integer = static_cast<int64_t>(static_cast<uint64_t>(hi) << 32 | lo);
            v.text = std::to_wstring(v.integer);
            break;
        }
        default:  // variant and host-only types: not decoded by this host
            v.kind = Value::Kind::Raw;
            break;
    }
    st->value = std::move(v);
}

void SlotAvertissement(void* self, void* error) {
    if (!error) return;
    const auto* e = static_cast<const ErrorView*>(error);
    Warning w;
    w.level = e->nLevel;
    w.code = e->nUserCode;
    if (e->pszUserMessage) w.message = e->pszUserMessage;
    StateOf(self)->warnings.push_back(std::move(w));
}

int SlotModeChaine(void* self) {
    return StateOf(self)->stringMode;
}

const void* SlotInfoLangue(void*) {
    return LanguageInfo(CurrentSettings().language);
}

}  // namespace

void* const* VmTable() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::VM, 300>();
        t.Set(13, &SlotInfoTraitement);
        t.Set(75, &SlotZero);
        t.Set(143, &SlotNbArgSupp);
        t.Set(146, &SlotArgSupp);
        t.Set(149, &SlotResultat);
        t.Set(193, &SlotAvertissement);
        t.Set(218, &SlotZero);
        t.Set(238, &SlotModeChaine);
        t.Set(278, &SlotInfoLangue);
        return t;
    }();
    return table.slots.data();
}

}  // namespace yvhost
