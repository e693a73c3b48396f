// Reading the library's catalogue through InfoComposante, and the name block.
//
// The tables are read in place (record layouts in frame/catalogue.h).  Names come from the name
// block: for each name number in order from 1, a length byte and that many bytes of UTF-8, every
// byte of the block stored XORed with (0xA5 + its offset in the block) & 0xFF.
#include <mutex>
#include <unordered_map>

#include "frame/catalogue.h"
#include "host_internal.h"
#include "yvhost/text.h"

namespace yvhost {

namespace cat = ::yv::cat;

namespace {

// InfoComposante kinds.
enum : uint32_t {
    kInfoConstantes = 23,
    kInfoNbConstantes = 24,
    kInfoVariables = 25,
    kInfoNbVariables = 26,
    kInfoClasses = 29,
    kInfoTypeRefs = 31,
    kInfoNbTypeRefs = 32,
    kInfoFonctions = 33,
    kInfoNbFonctions = 34,
    kInfoBlocNom = 40,
    kInfoTailleBlocNom = 41,
};

// Sanity bounds: a table larger than this is a corrupt answer, not a catalogue.
constexpr intptr_t kMaxEntries = 100000;
constexpr intptr_t kMaxNameBlock = 16 * 1024 * 1024;

// Names by entry address, for the component-information service: built on the first question,
// since most runs never ask one.
std::mutex g_namesMutex;
const Catalogue* g_namesCatalogue = nullptr;
bool g_namesBuilt = false;
std::unordered_map<const void*, const wchar_t*> g_names;

void BuildEntryNames(const Catalogue& c) {
    for (const Function& f : c.functions) g_names[f.entry] = f.name.data();
    for (const Constant& k : c.constants) g_names[k.entry] = k.name.data();
    for (const Variable& v : c.variables) g_names[v.entry] = v.name.data();
    for (const ClassInfo& ci : c.classes) {
        g_names[ci.entry] = ci.name.data();
        for (const Property& p : ci.properties) g_names[p.entry] = p.name.data();
    }
}

// Decodes the names into out->nameText, each followed by a zero, then points out->names at them.
bool DecodeNames(const uint8_t* block, size_t size, Catalogue* out) {
    // A name takes at least as many bytes as it has characters, plus its length byte, which
    // leaves room for its zero: the text is sized once.
    std::vector<wchar_t>& text = out->nameText;
    text.reserve(size);
    std::vector<size_t> starts;
    size_t pos = 0;
    char utf8[256];  // a name is at most 255 bytes (its length is one byte)
    while (pos < size) {
        const size_t length = block[pos] ^ cat::byCleBlocNom(pos);
        ++pos;
        if (length > size - pos) return false;
        bool ascii = true;
        for (size_t i = 0; i < length; ++i, ++pos) {
            utf8[i] = static_cast<char>(block[pos] ^ cat::byCleBlocNom(pos));
            ascii = ascii && static_cast<unsigned char>(utf8[i]) < 0x80;
        }
        starts.push_back(text.size());
        if (ascii) {
            text.insert(text.end(), utf8, utf8 + length);
        } else {
            const std::wstring wide = Utf8ToWide(std::string_view(utf8, length));
            text.insert(text.end(), wide.begin(), wide.end());
        }
        text.push_back(L'\0');
    }
    out->names.reserve(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = (i + 1 < starts.size() ? starts[i + 1] : text.size()) - 1;
        out->names.emplace_back(text.data() + starts[i], end - starts[i]);
    }
    return true;
}

}  // namespace

bool ReadCatalogue(InfoFn info, Catalogue* out, std::string* error) {
    *out = Catalogue{};
    auto fail = [&](const std::string& why) {
        *error = why;
        return false;
    };
    const intptr_t nbFonctions = info(kInfoNbFonctions, 0);
    const intptr_t nbConstantes = info(kInfoNbConstantes, 0);
    const intptr_t nbVariables = info(kInfoNbVariables, 0);
    const intptr_t nbTypeRefs = info(kInfoNbTypeRefs, 0);
    const intptr_t tailleBloc = info(kInfoTailleBlocNom, 0);
    for (intptr_t n : {nbFonctions, nbConstantes, nbVariables, nbTypeRefs})
        if (n < 0 || n > kMaxEntries) return fail("implausible catalogue count");
    if (tailleBloc < 0 || tailleBloc > kMaxNameBlock) return fail("implausible name block size");

    const auto* bloc = reinterpret_cast<const uint8_t*>(info(kInfoBlocNom, 0));
    if (tailleBloc > 0 && !bloc) return fail("no name block");
    // Every table is sized once: a name per entry or so, most of them ASCII.
    out->functions.reserve(static_cast<size_t>(nbFonctions));
    out->constants.reserve(static_cast<size_t>(nbConstantes));
    out->variables.reserve(static_cast<size_t>(nbVariables));
    if (bloc && !DecodeNames(bloc, static_cast<size_t>(tailleBloc), out))
        return fail("name block truncated");
    auto name = [&](uint32_t number, std::wstring_view* dst) {
        if (number == 0 || number > out->names.size()) return false;
        *dst = out->names[number - 1];
        return true;
    };

    const auto* fonctions = reinterpret_cast<const cat::STFonction*>(info(kInfoFonctions, 0));
    if (nbFonctions > 0 && !fonctions) return fail("no function table");
    for (intptr_t i = 0; i < nbFonctions; ++i) {
        const cat::STFonction& f = fonctions[i];
        Function fn;
        fn.nameNumber = f.nNom;
        fn.index = static_cast<unsigned>(i);
        fn.flags = f.dwFlags;
        fn.entry = &f;
        if (!name(f.nNom, &fn.name))
            return fail("function " + std::to_string(i) + ": name number out of range");
        const unsigned nb = cat::nNbSyntaxe(f);
        if (nb > 0 && !f.pstSyntaxe) return fail("function without syntax array");
        for (unsigned s = 0; s < nb; ++s) {
            const cat::STSyntaxe& sx = f.pstSyntaxe[s];
            Syntax syntax;
            syntax.number = s;
            syntax.available = sx.pfnHandler != nullptr;
            syntax.repeated = cat::bRepete(sx);
            syntax.record = &sx;
            if (!sx.pbySignature) return fail("syntax without signature");
            const unsigned count = cat::nNbParam(sx);
            syntax.params.reserve(count);
            for (unsigned k = 0; k <= count; ++k) {
                SigEntry e;
                e.code = sx.pbySignature[4 * k];
                for (int m = 0; m < 3; ++m) e.modifiers[m] = sx.pbySignature[4 * k + 1 + m];
                if (k == 0)
                    syntax.result = e;
                else
                    syntax.params.push_back(e);
            }
            if (fn.syntaxes.empty()) fn.syntaxes.reserve(nb);
            fn.syntaxes.push_back(std::move(syntax));
        }
        out->functions.push_back(std::move(fn));
    }
    // Syntax numbers count across the entries that share a name, in table order (the index
    // lists each name's entries in that order).
    out->IndexFunctions();
    for (const auto& [entryName, first] : out->byName) {
        unsigned n = 0;
        for (uint32_t i = first; i != Catalogue::kNoNext; i = out->nextSameName[i])
            for (Syntax& sx : out->functions[i].syntaxes) sx.number = n++;
    }

    const auto* constantes = reinterpret_cast<const cat::STConstante*>(info(kInfoConstantes, 0));
    if (nbConstantes > 0 && !constantes) return fail("no constant table");
    for (intptr_t i = 0; i < nbConstantes; ++i) {
        const cat::STConstante& c = constantes[i];
        Constant k;
        k.nameNumber = c.nNom;
        k.id = c.nIdentifiant;
        k.type = c.dwType;
        k.entry = &c;
        if (!name(c.nNom, &k.name)) return fail("constant: name number out of range");
        if (c.dwType == cat::kConstChaine) {
            const auto* s = reinterpret_cast<const wchar_t*>(c.nValeur);
            if (s) k.text = s;
        } else {
            k.integer = static_cast<int32_t>(c.nValeur);
        }
        out->constants.push_back(std::move(k));
    }

    const auto* variables = reinterpret_cast<const cat::STVariable*>(info(kInfoVariables, 0));
    if (nbVariables > 0 && !variables) return fail("no variable table");
    for (intptr_t i = 0; i < nbVariables; ++i) {
        const cat::STVariable& v = variables[i];
        Variable var;
        var.nameNumber = v.nNom;
        var.type = static_cast<uint8_t>(v.dwInfo >> 24);
        var.number = cat::nIndex(v.dwInfo);
        var.entry = &v;
        if (!name(v.nNom, &var.name)) return fail("variable: name number out of range");
        out->variables.push_back(std::move(var));
    }

    const auto* const* typeRefs = reinterpret_cast<const char* const*>(info(kInfoTypeRefs, 0));
    if (nbTypeRefs > 0 && !typeRefs) return fail("no type reference list");
    for (intptr_t i = 0; i < nbTypeRefs; ++i)
        out->typeRefs.emplace_back(typeRefs[i] ? typeRefs[i] : "");

    // The class list holds one descriptor.
    const auto* const* classes =
        reinterpret_cast<const cat::STClasse* const*>(info(kInfoClasses, 0));
    if (classes && classes[0]) {
        const cat::STClasse& c = *classes[0];
        ClassInfo ci;
        ci.nameNumber = c.nNom;
        ci.id = c.dwIdClasse;
        ci.entry = &c;
        if (c.pszTypeRef) ci.typeRef = c.pszTypeRef;
        if (!name(c.nNom, &ci.name)) return fail("class: name number out of range");
        if (c.nNbPropriete > 0 && !c.pstPropriete) return fail("class without property table");
        for (uint32_t p = 0; p < c.nNbPropriete && p < kMaxEntries; ++p) {
            Property prop;
            prop.nameNumber = c.pstPropriete[p].nNom;
            prop.id = c.pstPropriete[p].nIdentifiant;
            prop.entry = &c.pstPropriete[p];
            if (!name(prop.nameNumber, &prop.name))
                return fail("property: name number out of range");
            ci.properties.push_back(std::move(prop));
        }
        out->classes.push_back(std::move(ci));
    }
    return true;
}

void SetEntryNames(const Catalogue* c) {
    std::lock_guard lock(g_namesMutex);
    g_names.clear();
    g_namesCatalogue = c;
    g_namesBuilt = false;
}

const wchar_t* NameOfEntry(const void* entry) {
    std::lock_guard lock(g_namesMutex);
    if (!g_namesBuilt && g_namesCatalogue) {
        BuildEntryNames(*g_namesCatalogue);
        g_namesBuilt = true;
    }
    const auto it = g_names.find(entry);
    return it == g_names.end() ? nullptr : it->second;
}

void Catalogue::IndexFunctions() {
    byName.clear();
    byName.reserve(functions.size());
    nextSameName.assign(functions.size(), kNoNext);
    // From the last position down, so that each name's chain runs in table order.
    for (size_t i = functions.size(); i-- > 0;) {
        const auto [it, added] = byName.try_emplace(functions[i].name, static_cast<uint32_t>(i));
        if (!added) {
            nextSameName[i] = it->second;
            it->second = static_cast<uint32_t>(i);
        }
    }
    indexed = functions.size();
}

std::vector<const Function*> Catalogue::Find(std::wstring_view name) const {
    std::vector<const Function*> out;
    if (indexed == functions.size() && indexed != 0) {
        const auto it = byName.find(name);
        if (it != byName.end())
            for (uint32_t i = it->second; i != kNoNext; i = nextSameName[i])
                out.push_back(&functions[i]);
        return out;
    }
    for (const Function& f : functions)  // a catalogue changed since it was indexed
        if (f.name == name) out.push_back(&f);
    return out;
}

bool Function::Available() const {
    for (const Syntax& s : syntaxes)
        if (s.available) return true;
    return false;
}

}  // namespace yvhost
