// Objects of the catalogue's class (Host::NewObject, GetProperty, SetProperty, ReleaseObject):
// constructors, property getters and setters and the type-description handler, run like any
// other handler (Host::Impl::RunHandler).
#include <optional>

#include "abi/host_api.h"
#include "host_internal.h"
#include "yvhost/text.h"

namespace yvhost {

// ---------------------------------------------------------------------------------- objects
namespace {

// Operation code sent as the first argument of the class's type-description handler when an object
// is released.
constexpr int32_t kOperationLibere = 1;  // type-description handler: release the object

// Linear search by exact name; the first match wins, and null means the class has no such
// property, which FindObjectProperty reports as an unknown function.
const Property* FindProperty(const ClassInfo& c, std::wstring_view name) {
    for (const Property& p : c.properties)
        if (p.name == name) return &p;
    return nullptr;
}

// The text a setter receives for a value (numbers in decimal, booleans 1/0).
std::optional<std::wstring> SetterText(const Value& v) {
    // Null gives empty text, so a setter can be cleared; Buffer, Variable, Array and a Raw value
    // with empty text give nullopt, which SetProperty rejects. Int 42 gives L"42", Bool true gives
    // L"1".
    switch (v.kind) {
        case Value::Kind::Null:
            return std::wstring();
        case Value::Kind::Text:
        case Value::Kind::String:
            return v.text;
        case Value::Kind::Ansi:
            return Cp1252ToWide(v.bytes);
        case Value::Kind::Int:
            return std::to_wstring(v.integer);
        case Value::Kind::Bool:
            return std::wstring(v.integer ? L"1" : L"0");
        case Value::Kind::Real:
            // RealToText formats to UTF-8, which is then widened.
            return Utf8ToWide(RealToText(v.real));
        case Value::Kind::Raw:
            if (!v.text.empty()) return v.text;
            break;
        case Value::Kind::Buffer:
        case Value::Kind::Variable:
        case Value::Kind::Array:
            break;
    }
    return std::nullopt;
}

}  // namespace

// Runs only when the class has a type-description handler and a component is loaded. Otherwise the
// component is never told, and the result of the release is discarded, so a failure goes
// unreported.
void Host::Impl::ReleaseObjectAt(const Object& o) {
    const auto* c = static_cast<const ::yv::cat::STClasse*>(o.cls->entry);
    if (!c->pfnDescriptionType || !component) return;
    int32_t operation = kOperationLibere;
    // Argument list: the operation, then the object's address as the constructor gave it, ended by
    // a null entry.
    void* argv[3] = {&operation, o.address, nullptr};
    CallState state;
    state.host = this;
    CallResult ignored;
    RunHandler(c->pfnDescriptionType, argv, state, &ignored);
}

CallResult Host::NewObject(std::wstring_view className, uint32_t* handle) {
    CallResult r;
    Impl& m = *m_impl;
    if (handle) *handle = 0;
    if (!m.component) {
        r.usage = "the library is not loaded";
        return r;
    }
    const ClassInfo* cls = nullptr;
    // The loop does not stop at the first match, so if two classes share a name, the later one in
    // the catalogue is used.
    for (const ClassInfo& c : m.catalogue.classes)
        if (c.name == className) cls = &c;
    if (!cls) {
        r.status = CallResult::Status::UnknownFunction;
        r.usage = "unknown class: " + WideToUtf8(className);
        return r;
    }
    const auto* c = static_cast<const ::yv::cat::STClasse*>(cls->entry);
    // A class without a type-description handler could not be released later (ReleaseObjectAt
    // returns early), so it is refused as unavailable even if it has a constructor.
    if (!c->pfnConstructeur || !c->pfnDescriptionType) {
        r.status = CallResult::Status::Unavailable;
        r.usage = "class " + WideToUtf8(className) + " is not available on this platform";
        return r;
    }
    CallState state;
    state.host = &m;
    state.stringMode = m.settings.stringMode;
    void* argv[1] = {nullptr};
    m.RunHandler(c->pfnConstructeur, argv, state, &r);
    // The constructor must give an object-typed, nonzero result. That integer is the object's
    // address in the component, which is kept and never shown to the caller.
    if (!r.hasResult || r.type != ::yv::host::kTypeObject || r.value.integer == 0) {
        r.status = CallResult::Status::BadArgument;
        r.usage = "the constructor of " + WideToUtf8(className) + " gave no object";
        return r;
    }
    // Handles come from an increasing counter, so a released handle is not handed out again unless
    // the counter wraps.
    const uint32_t n = m.nextObject++;
    m.objects[n] =
        Impl::Object{cls, reinterpret_cast<void*>(static_cast<intptr_t>(r.value.integer))};
    // The result carries the handle in place of the address the constructor returned.
    r.value = Value::FromInt(n);
    if (handle) *handle = n;
    return r;
}

namespace {
// Finds an object and one of its class's properties, or says why not.
template <typename Objects>
auto FindObjectProperty(Objects& objects, uint32_t handle, std::wstring_view property,
                        CallResult* r)
    -> std::pair<decltype(&objects.begin()->second), const Property*> {
    // An unknown handle is a bad argument and an unknown property an unknown function. Both leave
    // r filled and return null pointers, which callers test through the property pointer.
    const auto it = objects.find(handle);
    if (it == objects.end()) {
        r->status = CallResult::Status::BadArgument;
        r->usage = "no object with handle " + std::to_string(handle);
        return {nullptr, nullptr};
    }
    const Property* p = FindProperty(*it->second.cls, property);
    if (!p) {
        r->status = CallResult::Status::UnknownFunction;
        r->usage = "class " + WideToUtf8(it->second.cls->name) + " has no property " +
                   WideToUtf8(property);
        return {nullptr, nullptr};
    }
    return {&it->second, p};
}
}  // namespace

CallResult Host::GetProperty(uint32_t handle, std::wstring_view property) {
    CallResult r;
    Impl& m = *m_impl;
    if (!m.component) {
        r.usage = "the library is not loaded";
        return r;
    }
    const auto [object, p] = FindObjectProperty(m.objects, handle, property, &r);
    if (!p) return r;
    const auto* entry = static_cast<const ::yv::cat::STPropriete*>(p->entry);
    if (!entry->pfnGet) {
        r.status = CallResult::Status::NoSyntax;
        r.usage = "property " + WideToUtf8(property) + " is write-only";
        return r;
    }
    CallState state;
    state.host = &m;
    state.stringMode = m.settings.stringMode;
    // A getter receives only the object's address; its value comes back through RunHandler into r.
    void* argv[2] = {object->address, nullptr};
    m.RunHandler(entry->pfnGet, argv, state, &r);
    return r;
}

CallResult Host::SetProperty(uint32_t handle, std::wstring_view property, const Value& value) {
    CallResult r;
    Impl& m = *m_impl;
    if (!m.component) {
        r.usage = "the library is not loaded";
        return r;
    }
    const auto [object, p] = FindObjectProperty(m.objects, handle, property, &r);
    if (!p) return r;
    const auto* entry = static_cast<const ::yv::cat::STPropriete*>(p->entry);
    if (!entry->pfnSet) {
        r.status = CallResult::Status::NoSyntax;
        r.usage = "property " + WideToUtf8(property) + " is read-only";
        return r;
    }
    // Setters take only text, so every accepted value kind is converted here first.
    const auto text = SetterText(value);
    if (!text) {
        r.status = CallResult::Status::BadArgument;
        r.usage = "property " + WideToUtf8(property) + " takes text, a number or a boolean";
        return r;
    }
    CallState state;
    state.host = &m;
    state.stringMode = m.settings.stringMode;
    // Setters receive the address of a pointer to the text. The text lives only until this
    // function returns, so the pointer is valid only during the call.
    const wchar_t* psz = text->c_str();
    void* argv[3] = {object->address, &psz, nullptr};
    m.RunHandler(entry->pfnSet, argv, state, &r);
    return r;
}

bool Host::ReleaseObject(uint32_t handle, std::string* usage) {
    Impl& m = *m_impl;
    const auto it = m.objects.find(handle);
    if (it == m.objects.end()) {
        if (usage) *usage = "no object with handle " + std::to_string(handle);
        return false;
    }
    // The entry is copied and erased before the handler runs, so the handle is already unknown if
    // the release handler looks it up again.
    const Impl::Object o = it->second;
    m.objects.erase(it);
    m.ReleaseObjectAt(o);
    return true;
}

// Gives empty text for an unknown or already released handle.
std::wstring Host::ObjectClass(uint32_t handle) const {
    const auto it = m_impl->objects.find(handle);
    return it == m_impl->objects.end() ? std::wstring() : std::wstring(it->second.cls->name);
}

}  // namespace yvhost
