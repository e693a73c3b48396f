// The VM interface of a call record: what a handler and its member function may ask of the
// running program.  One object per call; the result handle of the call record is its CallState.
//
// Implemented slots:
//   13  (13, item)              routine information: 1 label L"yv", 2 name L"main", 3 line 1
//   75  ()                      interruption request: 0 unless armed (file_services.cpp)
//   143 ()                      number of further arguments (repeated parameter)
//   146 (index, out, type)      further argument `index` converted to `type` (see ConvertExtra)
//   149 (handle, value, type)   the result; dynamic blocks get a reference held by the host,
//                               a variant (31) is a CAny copied at once, 140 names a
//                               multiple-value result made with 273/274
//   273 ()                      a new multiple-value result: its handle
//   274 (handle, index, value, type)  stores one reading of it (121/24/25 wide dynamic strings,
//                               26 date-time record; 1, 8, 9, 12, 10, 27 too)
//   193 (error object)          a warning: recorded, the call does not fail for it
//   218 ()                      access-time diagnostics wanted: HostSettings::accessDiagnostics
//   238 ()                      string mode of the calling code
//   278 ()                      language information of the host language (STInfoLangue)
//   147 (index, value, type)    assigns the host variable passed by reference as argument
//                               `index` (variables.cpp)
//   150 (name)                  a procedure of the calling program (procedures.cpp)
//   151 (name)                  a table control (tables.cpp)
// Every other slot aborts with "yvhost: VM slot N not implemented".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abi/host_api.h"

#include "host_internal.h"
#include "interfaces.h"
#include "value_types.h"
#include "yvhost/blocks.h"
#include "yvhost/arguments.h"
#include "yvhost/text.h"

namespace yvhost {

namespace api = ::yv::host;

int SlotInterruption(void*);  // file_services.cpp

namespace {

// Items of slot 13 (routine information).
enum : int { kItemLibelle = 1, kItemNom = 2, kItemLigne = 3 };

CallState* StateOf(void* self) {
    return static_cast<VmObject*>(self)->state;
}

intptr_t SlotInfoTraitement(void*, int /*what*/, int item) {
    switch (item) {
        case kItemLibelle:
            return reinterpret_cast<intptr_t>(L"yv");
        case kItemNom:
            return reinterpret_cast<intptr_t>(L"main");
        case kItemLigne:
            return 1;
        default:
            return 0;
    }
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

}  // namespace

namespace {

std::vector<Value>* MultipleOf(CallState* st, void* handle) {
    for (auto& m : st->multiples)
        if (&m == handle) return &m;
    Fault("a multiple-value handle this call did not make");
}

// A string or buffer result, also one inside a variant, kept in its block: `v` gets only the
// kind.  False for any other result (and for a block the allocator did not hand out, which the
// decoder then reports).
bool HoldInPlace(CallState* st, const void* value, int type, Value* v) {
    if (type < 0 || type > 255) return false;
    uint8_t code = static_cast<uint8_t>(type);
    void* p = nullptr;
    if (type == api::kTypeVariant) {
        api::STAnyHote any;
        std::memcpy(&any, value, sizeof any);
        code = static_cast<uint8_t>(any.nType & 0xFF);
        p = PointerAt(any.abyValeur);
        v->hostType = code;
        switch (code) {
            case 16:  // the variant's wide dynamic strings
            case 148:
            case 149:
                v->kind = Value::Kind::String;
                break;
            case api::kTypeStringA:
                v->kind = Value::Kind::Ansi;
                break;
            case api::kTypeBuffer:
                v->kind = Value::Kind::Buffer;
                break;
            default:
                return false;
        }
    } else {
        const TypeTraits& t = TraitsOf(code);
        if (t.decode == DecodeWideBlock)
            v->kind = Value::Kind::String;
        else if (t.decode == DecodeByteBlock)
            v->kind = code == api::kTypeStringA ? Value::Kind::Ansi : Value::Kind::Buffer;
        else
            return false;
        p = PointerAt(value);
    }
    if (p && !IsLiveBlock(p)) return false;
    if (p) HoldBlock(st, p);
    st->keepBlock = true;
    return true;
}

void SlotResultat(void* self, void* handle, const void* value, int type) {
    CallState* st = StateOf(self);
    if (handle != st) Fault("VM slot 149 called with a foreign result handle");
    if (st->hasResult) st->value = Value{};  // a second result replaces the first
    st->hasResult = true;
    st->type = static_cast<uint8_t>(type);
    ReleaseBlock(st->heldBlock);
    st->heldBlock = nullptr;
    st->readings.clear();
    st->keepBlock = false;
    Value& v = st->value;  // decoded in place: a trivial call's result is never copied
    if (st->host->settings.holdResultBlocks) {
        if (HoldInPlace(st, value, type, &v)) return;  // the caller reads the block itself
        v = Value{};                                   // it may have begun to fill it
    }
    if (type == api::kTypeNow) {  // a multiple-value result: the value is a handle from slot 273
        st->readings = *MultipleOf(st, PointerAt(value));
        if (!st->readings.empty()) v = st->readings.front();
    } else {
        DecodeValue(value, type, &v);
        // A dynamic block result: the runtime keeps a reference for the life of the call.
        if (type >= 0 && type <= 255 && TraitsOf(static_cast<uint8_t>(type)).heldResult)
            if (void* p = PointerAt(value)) HoldBlock(st, p);
    }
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
    if (type < 0 || type > 255 || !TraitsOf(static_cast<uint8_t>(type)).reading) return 105;
    Value v;
    DecodeValue(value, type, &v);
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

int SlotAffecteArgument(void* self, int index, const void* value, int type) {
    return AssignArgument(StateOf(self), index, value, type);
}

void* SlotProcedure(void* self, const wchar_t* name) {
    return FindProcedure(StateOf(self)->host, name);
}

void* SlotTableau(void* self, const wchar_t* name) {
    return FindTable(StateOf(self)->host, name);
}

int SlotDiagAcces(void*) {
    return CurrentSettings().accessDiagnostics ? 1 : 0;
}

const void* SlotInfoLangue(void*) {
    return LanguageInfo(CurrentSettings().language);
}

}  // namespace

void* const* VmTable() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::VM, 300>();
        t.Set(api::vm::kSlotInfoTraitement, &SlotInfoTraitement);
        t.Set(api::vm::kSlotInterruption, &SlotInterruption);
        t.Set(api::vm::kSlotNbArgSupp, &SlotNbArgSupp);
        t.Set(api::vm::kSlotArgSupp, &SlotArgSupp);
        t.Set(api::vm::kSlotResultat, &SlotResultat);
        t.Set(api::vm::kSlotAvertissement, &SlotAvertissement);
        t.Set(api::vm::kSlotDiagAcces, &SlotDiagAcces);
        t.Set(api::vm::kSlotModeChaine, &SlotModeChaine);
        t.Set(api::vm::kSlotValeurMultiple, &SlotValeurMultiple);
        t.Set(api::vm::kSlotLectureMultiple, &SlotLectureMultiple);
        t.Set(api::vm::kSlotInfoLangue, &SlotInfoLangue);
        t.Set(api::vm::kSlotAffecteArgument, &SlotAffecteArgument);
        t.Set(api::vm::kSlotProcedure, &SlotProcedure);
        t.Set(api::vm::kSlotTableau, &SlotTableau);
        return t;
    }();
    return table.slots.data();
}

}  // namespace yvhost
