// Procedures of the calling program (parameters of type 67): the library looks one up by name
// (VM slot 150) and calls it through its interface (slot 0, see `procedure` in host_api.h), on
// the calling thread or on a thread of its own.
//
// Names resolve to a procedure defined with Host::DefineProcedure, else to a built-in one:
//   record            answers true;
//   after:N[:VALUE]   answers true to its first N calls, then VALUE (an integer) or false;
//   progress          answers true and, when stderr is a terminal, redraws one progress line
//                     there (the call count and the first text the call was given).
// Every call of a built-in procedure is recorded with its parameters and answer; the records are
// handed out with the next call's result (CallResult::calls) or by TakeProcedureCalls.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "abi/host_api.h"
#include "host_internal.h"
#include "interfaces.h"
#include "yvhost/text.h"

namespace yvhost {

namespace api = ::yv::host;

namespace {

void Record(Host::Impl* host, const std::wstring& name, std::span<const Value> args,
            const Value& answer) {
    {
        std::lock_guard lock(host->recordMutex);
        host->calls.push_back(ProcedureCall{name, {args.begin(), args.end()}, answer});
    }
    host->recorded.notify_all();
}

// The text shown by the progress line: the first string parameter.
std::string FirstText(std::span<const Value> args) {
    for (const Value& v : args)
        if (v.kind == Value::Kind::String || v.kind == Value::Kind::Text) return WideToUtf8(v.text);
    return "";
}

// A built-in procedure for `name`, or an empty one.  `object` counts the calls.
Procedure BuiltIn(std::wstring_view name, ProcedureObject* object) {
    if (name == L"record") return [](std::span<const Value>) { return Value::FromBool(true); };
    if (name == L"progress")
        return [object](std::span<const Value> args) {
            if (isatty(STDERR_FILENO)) {
                std::string text = FirstText(args);
                if (text.size() > 60) text = "..." + text.substr(text.size() - 57);
                std::fprintf(stderr, "\r[%6d] %-60s", object->calls, text.c_str());
                std::fflush(stderr);
            }
            return Value::FromBool(true);
        };
    if (name.rfind(L"after:", 0) == 0) {
        const std::string counts = WideToUtf8(name.substr(6));
        const size_t colon = counts.find(':');
        const auto n = ParseInteger(counts.substr(0, colon), 32);
        std::optional<int64_t> value;
        if (colon != std::string::npos) {
            value = ParseInteger(counts.substr(colon + 1), 32);
            if (!value) return {};
        }
        if (!n || *n < 0) return {};
        return [object, limit = *n, value](std::span<const Value>) {
            if (object->calls <= limit) return Value::FromBool(true);
            return value ? Value::FromInt(*value) : Value::FromBool(false);
        };
    }
    return {};
}

// Slot 0: calls the procedure with the library's values.
int SlotAppelle(void* self, int count, const void* const* values, const int* types,
                int64_t* result) {
    auto* object = static_cast<ProcedureObject*>(self);
    if (count < 0 || (count > 0 && (!values || !types))) return -1;
    std::vector<Value> args;
    for (int i = 0; i < count; ++i) {
        Value v;
        if (!values[i] || types[i] < 0 || types[i] > 255) return -1;
        DecodeValue(values[i], types[i], &v);
        args.push_back(std::move(v));
    }
    Value answer;
    {
        std::lock_guard lock(object->host->procedureMutex);
        ++object->calls;
        try {
            answer = object->procedure(args);
        } catch (...) {
            return -1;
        }
    }
    if (object->records) Record(object->host, object->name, args, answer);
    int64_t n = 0;
    int type = api::kTypeNone;
    if (answer.kind == Value::Kind::Bool) type = api::kTypeBool, n = answer.integer;
    if (answer.kind == Value::Kind::Int) type = api::kTypeInt, n = answer.integer;
    if (result) *result = n;
    return type;
}

void* const* ProcedureTable() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::Procedure, 4>();
        t.Set(api::procedure::kSlotAppelle, &SlotAppelle);
        return t;
    }();
    return table.slots.data();
}

}  // namespace

void* FindProcedure(Host::Impl* host, const wchar_t* name) {
    if (!host || !name || !*name) return nullptr;
    std::lock_guard lock(host->procedureMutex);
    // One object per name: the library may keep it (a notification procedure) until unload.
    for (ProcedureObject& o : host->procedureObjects)
        if (o.name == name) return &o;
    ProcedureObject& o = host->procedureObjects.emplace_back(
        ProcedureObject{ProcedureTable(), host, name, Procedure{}, 0, false});
    if (const auto it = host->procedures.find(std::wstring_view(name));
        it != host->procedures.end())
        o.procedure = it->second;
    else
        o.procedure = BuiltIn(name, &o), o.records = true;
    if (!o.procedure) {
        host->procedureObjects.pop_back();
        return nullptr;
    }
    return &o;
}

void Host::DefineProcedure(std::wstring name, Procedure procedure) {
    std::lock_guard lock(m_impl->procedureMutex);
    m_impl->procedures[std::move(name)] = std::move(procedure);
}

std::vector<ProcedureCall> Host::TakeProcedureCalls(int waitMs) {
    Impl& m = *m_impl;
    std::unique_lock lock(m.recordMutex);
    if (waitMs > 0 && m.calls.empty())
        m.recorded.wait_for(lock, std::chrono::milliseconds(waitMs),
                            [&] { return !m.calls.empty(); });
    std::vector<ProcedureCall> out;
    out.swap(m.calls);
    return out;
}

}  // namespace yvhost
