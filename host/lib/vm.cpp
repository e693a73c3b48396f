// The VM interface of a call record: what a handler and its member function may ask of the
// running program.  One object per call; the result handle of the call record is its CallState.
//
// Implemented slots:
//   13  (13, item)              routine information: 1 label L"yv", 2 name L"main", 3 line 1
//   75  ()                      interruption request: 0 (never interrupted)
//   143 ()                      number of further arguments (repeated parameter)
//   146 (index, out, type)      further argument `index` converted to `type` (see ConvertExtra)
//   149 (handle, value, type)   the result; dynamic blocks get a reference held by the host,
//                               a variant (31) record's block is taken over, 140 names a
//                               multiple-value result made with 273/274
//   273 ()                      a new multiple-value result: its handle
//   274 (handle, index, value, type)  stores one reading of it (121/24/25 wide dynamic strings,
//                               26 date-time record; 1, 8, 9, 12, 10, 27 too)
//   193 (error object)          a warning: recorded, the call does not fail for it
//   218 ()                      access-time diagnostics wanted: 0
//   238 ()                      string mode of the calling code
//   278 ()                      language information of the host language (STInfoLangue)
// Every other slot aborts with "yvhost: VM slot N not implemented".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/host_api.h"

#include "host_internal.h"
#include "interfaces.h"
#include "yvhost/blocks.h"
#include "yvhost/convert.h"
#include "yvhost/text.h"

namespace yvhost {

namespace api = ::yv::host;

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

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "yvhost: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void* PointerAt(const void* value) {
    void* p;
    std::memcpy(&p, value, sizeof p);
    return p;
}

void CheckBlock(const void* payload, const char* what) {
    if (payload && !IsLiveBlock(payload)) Fault(what);
}

Value RawRecord(uint16_t type, const void* value, size_t size) {
    Value v;
    v.kind = Value::Kind::Raw;
    v.hostType = type;
    v.bytes.assign(static_cast<const char*>(value), size);
    return v;
}

// A variant result (STVariantHote): the record carries one reference of its dynamic block,
// which the host takes over and gives back once the content is read.
Value DecodeVariant(const void* value) {
    api::STVariantHote st;
    std::memcpy(&st, value, sizeof st);
    Value v;
    void* dyn = nullptr;
    switch (st.nType) {
        case 16:
        case 19:
        case 28:
        case 24:
        case 25:
            dyn = st.v.pDyn;
            CheckBlock(dyn, "variant result: a string or buffer the allocator did not hand out");
            if (st.nType == 19 || st.nType == 28)
                DecodeValue(&dyn, st.nType, &v);
            else
                DecodeValue(&dyn, st.nType == 16 ? 121 : st.nType, &v);
            ReleaseBlock(dyn);
            break;
        case 0:
            break;
        case 1:
        case 8:
        case 9:
        case 12:
        case 10:
        case 26:
        case 27:
            DecodeValue(st.v.aby, st.nType, &v);
            break;
        default:  // a type a variant does not carry here: its bytes only
            v.kind = Value::Kind::Raw;
            v.bytes.assign(reinterpret_cast<const char*>(st.v.aby), sizeof st.v.aby);
            break;
    }
    v.hostType = st.nType;
    return v;
}

}  // namespace

bool DecodeValue(const void* value, int type, Value* out) {
    Value v;
    auto i32 = [&] {
        int32_t n;
        std::memcpy(&n, value, sizeof n);
        return n;
    };
    bool known = true;
    switch (type) {
        case 0:
            break;
        case 1:
            v = Value::FromBool(i32() != 0);
            break;
        case 8:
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
            const auto* s = static_cast<const wchar_t*>(PointerAt(value));
            v = Value::FromString(s ? s : L"");
            break;
        }
        case 121:
        case 126:
        case 130: {
            const void* p = PointerAt(value);
            CheckBlock(p, "a string result the allocator did not hand out");
            v = Value::FromString(ReadWideBlock(p));
            break;
        }
        case 19:
        case 28: {
            const void* p = PointerAt(value);
            CheckBlock(p, "a string or buffer result the allocator did not hand out");
            v = type == 19 ? Value::FromAnsi(ReadByteBlock(p))
                           : Value::FromBuffer(ReadByteBlock(p));
            break;
        }
        case 24:  // date and time as wide dynamic strings (YYYYMMDD, HHMMSSmmm)
        case 25: {
            const void* p = PointerAt(value);
            CheckBlock(p, "a date or time the allocator did not hand out");
            v.kind = Value::Kind::Raw;
            v.text = ReadWideBlock(p);
            break;
        }
        case 10:  // currency: five 16-bit words, kept as they are
            v = RawRecord(10, value, 10);
            v.text = Utf8ToWide(MoneyToText(v.bytes));
            break;
        case 26: {  // date-time record, shown as YYYYMMDDHHMMSSmmm
            DateTimeRecord d;
            std::memcpy(&d.dwDate, value, 4);
            std::memcpy(&d.dwMilli, static_cast<const char*>(value) + 4, 4);
            v = RawRecord(26, value, 8);
            v.text = Utf8ToWide(DateTimeToText(d));
            break;
        }
        case 27: {  // duration record, shown as milliseconds
            uint32_t lo, hi;
            std::memcpy(&lo, value, 4);
            std::memcpy(&hi, static_cast<const char*>(value) + 4, 4);
            v = RawRecord(27, value, 8);
            v.integer = static_cast<int64_t>(static_cast<uint64_t>(hi) << 32 | lo);
            v.text = std::to_wstring(v.integer);
            break;
        }
        case 31:
            v = DecodeVariant(value);
            break;
        case 111:  // an object of the catalogue's class: its address
            v.kind = Value::Kind::Raw;
            v.integer = static_cast<int64_t>(reinterpret_cast<intptr_t>(PointerAt(value)));
            break;
        default:  // host-only types: not decoded by this host
            v.kind = Value::Kind::Raw;
            known = false;
            break;
    }
    if (v.kind == Value::Kind::Raw && type != 31) v.hostType = static_cast<uint16_t>(type);
    *out = std::move(v);
    return known;
}

namespace {

std::vector<Value>* MultipleOf(CallState* st, void* handle) {
    for (auto& m : st->multiples)
        if (&m == handle) return &m;
    Fault("a multiple-value handle this call did not make");
}

void SlotResultat(void* self, void* handle, const void* value, int type) {
    CallState* st = StateOf(self);
    if (handle != st) Fault("VM slot 149 called with a foreign result handle");
    st->hasResult = true;
    st->type = static_cast<uint8_t>(type);
    ReleaseBlock(st->heldBlock);
    st->heldBlock = nullptr;
    st->readings.clear();
    Value v;
    switch (type) {
        case 121:
        case 126:
        case 130:
        case 19:
        case 28: {
            // The runtime keeps a reference for the life of the call.
            DecodeValue(value, type, &v);
            if (void* p = PointerAt(value)) HoldBlock(st, p);
            break;
        }
        case 140: {  // a multiple-value result: the value is the handle made by slot 273
            st->readings = *MultipleOf(st, PointerAt(value));
            if (!st->readings.empty()) v = st->readings.front();
            break;
        }
        default:
            DecodeValue(value, type, &v);
            break;
    }
    st->value = std::move(v);
}

// Slot 273: a new, empty multiple-value result of this call.
void* SlotValeurMultiple(void* self) {
    CallState* st = StateOf(self);
    st->multiples.emplace_back();
    return &st->multiples.back();
}

// Slot 274: stores reading `index` of a multiple-value result.  Strings (121, and the date 24
// and time 25 texts) are dynamic blocks whose content the host copies; 26 is the date-time
// record.  Answers 0, 102 for a negative index, 105 for a type it does not take.
int SlotLectureMultiple(void* self, void* handle, int index, const void* value, int type) {
    std::vector<Value>* m = MultipleOf(StateOf(self), handle);
    if (index < 0 || index > 255) return 102;
    if (!value) return 102;
    Value v;
    switch (type) {
        case 1:
        case 8:
        case 9:
        case 12:
        case 10:
        case 121:
        case 24:
        case 25:
        case 26:
        case 27:
            DecodeValue(value, type, &v);
            break;
        default:
            return 105;
    }
    if (m->size() <= static_cast<size_t>(index)) m->resize(static_cast<size_t>(index) + 1);
    (*m)[static_cast<size_t>(index)] = std::move(v);
    return 0;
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
        t.Set(273, &SlotValeurMultiple);
        t.Set(274, &SlotLectureMultiple);
        t.Set(278, &SlotInfoLangue);
        return t;
    }();
    return table.slots.data();
}

}  // namespace yvhost
