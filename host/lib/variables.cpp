// Variables: the host's own (arguments passed by reference, VM slot 147) and the catalogue's
// component variables, read and written by name as the runtime does it.
//
// Component variables the component serves are reached through its variable entries: slot 22
// gives the variable's address for a call record whose third word is the variable number, the
// host writes the value there (integers and booleans as int32, strings as the payload pointer of
// a wide dynamic block, the previous block released), then slot 23 tells the component that the
// variable was written.  Variables the component does not serve (no address) are kept by the
// host.
#include <cstring>

#include "abi/host_api.h"
#include "host_internal.h"
#include "value_types.h"
#include "yvhost/blocks.h"
#include "yvhost/text.h"

namespace yvhost {

namespace api = ::yv::host;

int AssignArgument(CallState* state, int index, const void* value, int type) {
    if (index < 0 || static_cast<size_t>(index) >= state->references.size()) return 102;
    const std::wstring& name = state->references[static_cast<size_t>(index)];
    if (name.empty()) return 103;
    if (!value || type < 0 || type > 255 || !TraitsOf(static_cast<uint8_t>(type)).decode)
        return 105;
    Value v;
    DecodeValue(value, type, &v);
    state->host->variables[name] = std::move(v);
    return 0;
}

void Host::SetVariable(std::wstring_view name, Value value) {
    m_impl->variables[std::wstring(name)] = std::move(value);
}

Value Host::GetVariable(std::wstring_view name) const {
    const auto it = m_impl->variables.find(name);
    return it == m_impl->variables.end() ? Value::Null() : it->second;
}

namespace {

const Variable* FindVariable(const Catalogue& c, std::wstring_view name) {
    for (const Variable& v : c.variables)
        if (v.name == name) return &v;
    return nullptr;
}

// The address of a variable the component serves (null: the host keeps it).
void* VariableAddress(Host::Impl& m, const Variable& var, CallState& state) {
    VmObject vm{VmTable(), &state};
    api::STJXAppel record{&vm, nullptr, static_cast<intptr_t>(var.number), 0, &state};
    return api::CallSlot<void*>(m.component, api::compo::kSlotAdresseVariable, &record);
}

bool Writable(uint8_t type) {
    return type == api::kTypeInt || type == api::kTypeBool || type == api::kTypeString;
}

}  // namespace

CallResult Host::ReadVariable(std::wstring_view name) {
    CallResult r;
    Impl& m = *m_impl;
    if (!m.component) {
        r.usage = "the library is not loaded";
        return r;
    }
    const Variable* var = FindVariable(m.catalogue, name);
    if (!var) {
        r.status = CallResult::Status::UnknownFunction;
        r.usage = "unknown variable: " + WideToUtf8(name);
        return r;
    }
    CallState state;
    state.host = &m;
    r.status = CallResult::Status::Ok;
    r.hasResult = true;
    r.type = var->type;
    if (void* address = VariableAddress(m, *var, state)) {
        if (!DecodeValue(address, var->type, &r.value)) r.value.bytes.clear();
    } else if (const auto it = m.keptVariables.find(var->number); it != m.keptVariables.end()) {
        r.value = it->second;
    }
    return r;
}

bool Host::WriteVariable(std::wstring_view name, const Value& value, std::string* usage) {
    std::string dummy;
    if (!usage) usage = &dummy;
    Impl& m = *m_impl;
    if (!m.component) {
        *usage = "the library is not loaded";
        return false;
    }
    const Variable* var = FindVariable(m.catalogue, name);
    if (!var) {
        *usage = "unknown variable: " + WideToUtf8(name);
        return false;
    }
    CallState state;
    state.host = &m;
    void* address = VariableAddress(m, *var, state);
    if (!address) {
        m.keptVariables[var->number] = value;
        return true;
    }
    if (!Writable(var->type)) {
        *usage = "variables of type " + TypeWords(var->type) + " cannot be written by this host";
        return false;
    }
    ConvertedArg arg;
    std::string why;
    if (!ConvertArg(var->type, value, m.settings.stringMode, &arg, &why)) {
        *usage = WideToUtf8(name) + ": " + why;
        return false;
    }
    if (var->type == api::kTypeString) {
        // The variable takes its own reference of the new block and gives back the old one.
        void* old;
        std::memcpy(&old, address, sizeof old);
        void* block = arg.Block();
        if (block) AddRef(block);
        std::memcpy(address, &block, sizeof block);
        ReleaseBlock(old);
    } else {
        std::memcpy(address, &arg.i32, sizeof arg.i32);
    }
    VmObject vm{VmTable(), &state};
    api::STJXAppel record{&vm, nullptr, static_cast<intptr_t>(var->number),
                          reinterpret_cast<intptr_t>(address), &state};
    if (api::CallSlot<int>(m.component, api::compo::kSlotEcritureVariable, &record) == 0) {
        const auto* error = static_cast<const ErrorView*>(
            api::CallSlot<void*>(m.component, api::compo::kSlotGetError));
        *usage = "the component refused " + WideToUtf8(name);
        if (error && error->pszUserMessage) *usage += ": " + WideToUtf8(error->pszUserMessage);
        return false;
    }
    return true;
}

}  // namespace yvhost
