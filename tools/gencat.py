#!/usr/bin/env python3
"""Generate the library's catalogue from src/frame/catalogue/*.cat.

Outputs (in --out):
  catalogue_tables.cpp    tables read by the host, handlers, name block
  composante_members.inc  member declarations of CComposanteStandard
  catalogue_ids.h         index of every function entry

The syntax of the source files is described in src/frame/catalogue/README.md.  Every output
starts with a line saying it is generated; the build regenerates it whenever a source changes.
"""

import argparse
import os
import re
import shlex
import sys

COMPONENT = 8

# Canonical C++ type of each code, used only to merge member declarations that C++ would see as
# the same function.  The types themselves come from frame/converters.h (ParamT / ResultT).
PARAM_CLASS = {
    1: "bool", 8: "int32", 9: "int64", 10: "money", 12: "double", 19: "stra", 26: "datetime",
    27: "duree", 28: "bin", 31: "any", 80: "aub", 122: "wsz", 127: "wsz", 131: "wsz",
}
RESULT_CLASS = {
    0: "void", 1: "bool", 8: "int32", 9: "int64", 10: "money", 12: "double", 19: "stra",
    26: "datetime", 27: "duree", 28: "bin", 31: "any", 110: "wsz", 121: "wstr", 126: "wstr",
    130: "wstr",
}


class CatError(Exception):
    pass


def parse_int(text, where):
    try:
        return int(text, 0)
    except ValueError:
        raise CatError(f"{where}: not a number: {text!r}")


def parse_entry(token, where):
    """A signature entry: CODE[:b1[:b2[:b3]]] -> 4 bytes."""
    parts = token.split(":")
    if len(parts) > 4:
        raise CatError(f"{where}: bad signature entry {token!r}")
    values = [parse_int(p, where) for p in parts] + [0] * (4 - len(parts))
    for v in values:
        if not 0 <= v <= 255:
            raise CatError(f"{where}: byte out of range in {token!r}")
    return values


def parse_c_string(text, where):
    """A double-quoted string with C escapes -> bytes (UTF-8 for plain characters)."""
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise CatError(f"{where}: expected a quoted string, got {text!r}")
    body = text[1:-1]
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            n = body[i + 1]
            if n == "x":
                out.append(int(body[i + 2:i + 4], 16))
                i += 4
                continue
            out.extend({"n": b"\n", "r": b"\r", "t": b"\t", "\\": b"\\", '"': b'"'}[n])
            i += 2
            continue
        out.extend(c.encode("utf-8"))
        i += 1
    return bytes(out)


class Syntax:
    def __init__(self, result, params, repeated, member, handler, w1, x100, where, defaults=()):
        self.result = result
        self.params = params
        # (code, value) of the parameters the member takes after the declared ones
        self.defaults = list(defaults)
        self.repeated = repeated
        self.member = member
        self.handler = handler
        self.w1 = w1
        self.x100 = x100
        self.where = where


class Function:
    def __init__(self, name, flags, where):
        self.name = name
        self.flags = flags
        self.syntaxes = []
        self.where = where


class Klass:
    def __init__(self, name, ident, typeref, constructor, typedesc):
        self.name = name
        self.ident = ident
        self.typeref = typeref
        self.constructor = constructor
        self.typedesc = typedesc
        self.ctors = []
        self.props = []


SX_RE = re.compile(r"^(\S+)\s*\(([^)]*)\)\s*(.*)$")


def parse_syntax(rest, where):
    m = SX_RE.match(rest)
    if not m:
        raise CatError(f"{where}: expected 'RESULT (PARAMS) [MEMBER] [options]'")
    result = parse_entry(m.group(1), where)
    params = []
    repeated = False
    plist = [p.strip() for p in m.group(2).split(",") if p.strip()]
    for i, p in enumerate(plist):
        if p.endswith("..."):
            if i != len(plist) - 1:
                raise CatError(f"{where}: only the last parameter may be repeated")
            repeated = True
            p = p[:-3]
        params.append(parse_entry(p, where))
    member = handler = None
    w1 = 0
    x100 = False
    defaults = []
    try:
        tokens = shlex.split(m.group(3))
    except ValueError as e:
        raise CatError(f"{where}: {e}")
    for tok in tokens:
        if tok.startswith("+"):
            if member is None:
                raise CatError(f"{where}: a default value comes after the member's name")
            code, eq, value = tok[1:].partition("=")
            if not eq:
                raise CatError(f"{where}: expected +CODE=VALUE, got {tok!r}")
            defaults.append((parse_int(code, where), value))
        elif tok.startswith("w1="):
            w1 = parse_int(tok[3:], where)
        elif tok == "x100":
            x100 = True
        elif tok.startswith("handler="):
            handler = tok[8:]
        elif re.match(r"^[A-Za-z_][A-Za-z0-9_]*$", tok) and member is None:
            member = tok
        else:
            raise CatError(f"{where}: unexpected {tok!r}")
    if len(params) > 127:
        raise CatError(f"{where}: too many parameters")
    if defaults and repeated:
        raise CatError(f"{where}: default values after a repeated parameter")
    for code, value in defaults:
        default_literal(code, value, where)  # checked now, written when generating
    return Syntax(result, params, repeated, member, handler, w1, x100, where, defaults)


def member_codes(s):
    """Parameter codes of the member a syntax calls: declared ones, then defaulted ones."""
    return [p[0] for p in s.params] + [c for c, _ in s.defaults]


def default_literal(code, value, where):
    """C++ type and initialiser of a default value, as the handler passes it to Conv<code>."""
    if code == 1:
        if value not in ("true", "false", "1", "0"):
            raise CatError(f"{where}: boolean default must be true or false, got {value!r}")
        return "int32_t", "1" if value in ("true", "1") else "0"
    if code in (8, 9):
        n = parse_int(value, where)
        lo, hi = (-2**31, 2**31 - 1) if code == 8 else (-2**63, 2**63 - 1)
        if not lo <= n <= hi:
            raise CatError(f"{where}: default {value} out of range for code {code}")
        if code == 8:
            return "int32_t", str(n)
        return "int64_t", f"INT64_C({n})"
    if code == 12:
        try:
            float(value)
        except ValueError:
            raise CatError(f"{where}: not a real: {value!r}")
        return "double", repr(float(value))
    if code in (122, 127, 131):
        return "const wchar_t*", wide_literal(value)
    raise CatError(f"{where}: parameters of code {code} take no default value")


def parse_options(tokens, where):
    opts = {}
    for tok in tokens:
        if "=" not in tok:
            raise CatError(f"{where}: expected key=value, got {tok!r}")
        k, v = tok.split("=", 1)
        opts[k] = v
    return opts


def parse(files):
    functions, constants, variables, typerefs, classes = [], [], [], [], []
    current_fn = None
    current_class = None
    for path in files:
        with open(path, encoding="utf-8") as f:
            for lineno, raw in enumerate(f, 1):
                where = f"{os.path.basename(path)}:{lineno}"
                # quoted strings may hold '#': a comment starts only outside quotes
                line = strip_comment(raw.strip())
                if not line:
                    continue
                word, _, rest = line.partition(" ")
                rest = rest.strip()
                if word == "fn":
                    toks = rest.split()
                    if not toks:
                        raise CatError(f"{where}: fn without a name")
                    opts = parse_options(toks[1:], where)
                    flags = parse_int(opts.pop("flags", "0xC1010000"), where)
                    if opts:
                        raise CatError(f"{where}: unknown options {sorted(opts)}")
                    current_fn = Function(toks[0], flags, where)
                    current_class = None
                    functions.append(current_fn)
                elif word == "sx":
                    if current_fn is None:
                        raise CatError(f"{where}: sx outside a function")
                    current_fn.syntaxes.append(parse_syntax(rest, where))
                elif word == "const":
                    current_fn = current_class = None
                    constants.append(parse_constant(rest, where))
                elif word == "var":
                    current_fn = current_class = None
                    toks = rest.split()
                    if len(toks) != 3:
                        raise CatError(f"{where}: expected 'var NAME TYPE NUMBER'")
                    variables.append((toks[0], parse_int(toks[1], where),
                                      parse_int(toks[2], where)))
                elif word == "typeref":
                    current_fn = current_class = None
                    typerefs.append(parse_c_string(rest, where))
                elif word == "class":
                    current_fn = None
                    toks = rest.split()
                    opts = parse_options(toks[1:], where)
                    current_class = Klass(toks[0], parse_int(opts.get("id", "0"), where),
                                          parse_int(opts.get("typeref", "0"), where),
                                          opts.get("constructor"), opts.get("typedesc"))
                    classes.append(current_class)
                elif word == "ctor":
                    if current_class is None:
                        raise CatError(f"{where}: ctor outside a class")
                    current_class.ctors.append(parse_syntax("0 " + rest, where))
                elif word == "prop":
                    if current_class is None:
                        raise CatError(f"{where}: prop outside a class")
                    toks = rest.split()
                    opts = parse_options(toks[1:], where)
                    current_class.props.append({
                        "name": toks[0],
                        "id": parse_int(opts.get("id", "0"), where),
                        "type": parse_int(opts.get("type", "0x202"), where),
                        "flags": parse_int(opts.get("flags", "0x10"), where),
                        "get": opts.get("get"),
                        "set": opts.get("set"),
                    })
                else:
                    raise CatError(f"{where}: unknown line kind {word!r}")
    return functions, constants, variables, typerefs, classes


def strip_comment(line):
    out = []
    quoted = False
    i = 0
    while i < len(line):
        c = line[i]
        if c == "\\" and quoted:
            out.append(line[i:i + 2])
            i += 2
            continue
        if c == '"':
            quoted = not quoted
        elif c == "#" and not quoted:
            break
        out.append(c)
        i += 1
    return "".join(out).strip()


def parse_constant(rest, where):
    m = re.match(r'^(\S+)\s+("(?:[^"\\]|\\.)*"|\S+)\s*(.*)$', rest)
    if not m:
        raise CatError(f"{where}: expected 'const NAME VALUE [options]'")
    name, value, tail = m.group(1), m.group(2), m.group(3)
    opts = parse_options(tail.split(), where)
    if value.startswith('"'):
        kind, val = "string", parse_c_string(value, where).decode("utf-8")
    elif value == "-":
        kind, val = "none", 0
    else:
        kind, val = "int", parse_int(value, where)
        if not -2**31 <= val < 2**32:
            raise CatError(f"{where}: constant out of 32-bit range")
        if val >= 2**31:
            val -= 2**32
    ident = parse_int(opts["id"], where) if "id" in opts else None
    flags = parse_int(opts.get("flags", "0x03200010"), where)
    return {"name": name, "kind": kind, "value": val, "id": ident, "flags": flags}


def c_ident(name):
    return re.sub(r"[^A-Za-z0-9_]", "_", name)


def sig_bytes(s):
    words = [s.result] + s.params
    data = []
    for w in words:
        data.extend(w)
    data.append(0)
    return data


def wide_literal(text):
    out = 'L"'
    for ch in text:
        o = ord(ch)
        if ch in '"\\':
            out += "\\" + ch
        elif 32 <= o < 127:
            out += ch
        else:
            out += f'\\U{o:08X}'
    return out + '"'


def byte_literal(data):
    return "".join(f"\\x{b:02X}" for b in data)


def check(functions, constants, variables, classes):
    seen_members = {}
    for f in functions:
        if not f.syntaxes:
            raise CatError(f"{f.where}: function {f.name} has no syntax")
        if len(f.syntaxes) > 255:
            raise CatError(f"{f.where}: too many syntaxes")
        for s in f.syntaxes:
            if s.member:
                codes = member_codes(s)
                for c in codes:
                    if c not in PARAM_CLASS:
                        PARAM_CLASS.setdefault(c, f"raw{c}")
                if s.result[0] not in RESULT_CLASS:
                    raise CatError(f"{s.where}: result code {s.result[0]} has no library form")
                key = (s.member, tuple(PARAM_CLASS[c] for c in codes))
                res = RESULT_CLASS[s.result[0]]
                if key in seen_members and seen_members[key][0] != res:
                    raise CatError(f"{s.where}: member {s.member} redeclared with another result "
                                   f"(first at {seen_members[key][1]})")
                seen_members.setdefault(key, (res, s.where, s))
    ids = set()
    for c in constants:
        if c["id"] is not None:
            if c["id"] in ids:
                raise CatError(f"constant {c['name']}: duplicate identifier {c['id']}")
            ids.add(c["id"])
    nums = set()
    for name, code, num in variables:
        if num in nums:
            raise CatError(f"variable {name}: duplicate number {num}")
        nums.add(num)
    return seen_members


def generate(functions, constants, variables, typerefs, classes, outdir):
    members = check(functions, constants, variables, classes)
    os.makedirs(outdir, exist_ok=True)
    banner = "// Generated by tools/gencat.py from src/frame/catalogue/*.cat: do not edit.\n"

    # assign constant identifiers
    next_id = 101
    used = {c["id"] for c in constants if c["id"] is not None}
    for c in constants:
        if c["id"] is None:
            while next_id in used:
                next_id += 1
            c["id"] = next_id
            used.add(next_id)

    names = [f.name for f in functions] + [c["name"] for c in constants] + \
            [v[0] for v in variables]
    class_name_numbers = []
    for k in classes:
        class_name_numbers.append(len(names) + 1)
        names.append(k.name)
        for p in k.props:
            p["nom"] = len(names) + 1
            names.append(p["name"])

    # ---------------------------------------------------------------- members
    lines = [banner, "// Members of CComposanteStandard called by the generated handlers.\n"]
    emitted = set()
    for (member, pclasses), (res, where, s) in members.items():
        if (member, pclasses) in emitted:
            continue
        emitted.add((member, pclasses))
        params = ", ".join(f"yv::cat::ParamT<{c}>" for c in member_codes(s))
        lines.append(f"yv::cat::ResultT<{s.result[0]}> {member}({params});\n")
    write_if_changed(os.path.join(outdir, "composante_members.inc"), "".join(lines))

    # ---------------------------------------------------------------- ids
    ids = [banner, "#pragma once\n\nnamespace yv::cat {\nenum : unsigned {\n"]
    seen = set()
    for i, f in enumerate(functions):
        ident = c_ident(f.name)
        if ident in seen:
            ident += f"_{i}"
        seen.add(ident)
        ids.append(f"    kFn_{ident} = {i},\n")
    ids.append("};\n}  // namespace yv::cat\n")
    write_if_changed(os.path.join(outdir, "catalogue_ids.h"), "".join(ids))

    # ---------------------------------------------------------------- tables
    out = [banner, '#include "frame/catalogue_impl.h"\n\nnamespace yv::cat {\n\n']
    externs = set()
    for k in classes:
        for h in (k.constructor, k.typedesc):
            if h:
                externs.add(h)
        for p in k.props:
            for h in (p["get"], p["set"]):
                if h:
                    externs.add(h)
    for f in functions:
        for s in f.syntaxes:
            if s.handler:
                externs.add(s.handler)
    for k in classes:
        for s in k.ctors:
            if s.handler:
                externs.add(s.handler)
    for h in sorted(externs):
        out.append(f"int {h}(host::STJXAppel*, CComposanteStandard*, void**);\n")
    out.append("\nnamespace {\n\n")

    def emit_syntaxes(prefix, syntaxes):
        recs = []
        for n, s in enumerate(syntaxes):
            sig = f"kSig_{prefix}_{n}"
            data = sig_bytes(s)
            out.append(f"constexpr uint8_t {sig}[] = {{{', '.join(str(b) for b in data)}}};\n")
            handler = "nullptr"
            if s.handler:
                handler = f"&{s.handler}"
            elif s.member:
                hname = f"JXL_{prefix}_{n}"
                codes = ", ".join(str(c) for c in [s.result[0]] + member_codes(s))
                call = f"Handler<{codes}>::Call<&CComposanteStandard::{s.member}>"
                if not s.defaults:
                    out.append(f"int {hname}(host::STJXAppel* a, CComposanteStandard* c, void** v) "
                               f"{{ return {call}(a, c, v); }}\n")
                else:
                    # declared arguments first, then the catalogue's default values
                    body = []
                    for j, (code, value) in enumerate(s.defaults):
                        ctype, lit = default_literal(code, value, s.where)
                        body.append(f"    {ctype} d{j} = {lit};\n")
                    ptrs = [f"v[{k}]" for k in range(len(s.params))] + \
                           [f"&d{j}" for j in range(len(s.defaults))]
                    body.append(f"    void* w[] = {{{', '.join(ptrs)}}};\n")
                    if not s.params:
                        body.append("    (void)v;\n")
                    body.append(f"    return {call}(a, c, w);\n")
                    out.append(f"int {hname}(host::STJXAppel* a, CComposanteStandard* c, void** v) "
                               f"{{\n{''.join(body)}}}\n")
                handler = f"&{hname}"
            count = len(s.params) | (0x80 if s.repeated else 0) | (0x100 if s.x100 else 0)
            recs.append(f"    {{{handler}, {s.w1:#x}, 0, {sig}, {count:#x}}},\n")
        return recs

    fn_syntax_arrays = []
    seen = {}
    for i, f in enumerate(functions):
        base = c_ident(f.name)
        k = seen.get(base, 0)
        seen[base] = k + 1
        prefix = base if k == 0 else f"{base}_{k + 1}"
        recs = emit_syntaxes(prefix, f.syntaxes)
        arr = f"gst{prefix}8"
        out.append(f"constexpr STSyntaxe {arr}[] = {{\n{''.join(recs)}}};\n\n")
        fn_syntax_arrays.append(arr)

    class_parts = []
    for ci, k in enumerate(classes):
        prefix = f"Classe{c_ident(k.name)}"
        recs = emit_syntaxes(prefix, k.ctors)
        out.append(f"constexpr STSyntaxe gst{prefix}Ctor8[] = {{\n{''.join(recs)}}};\n")
        props = []
        for p in k.props:
            g = f"&{p['get']}" if p["get"] else "nullptr"
            st = f"&{p['set']}" if p["set"] else "nullptr"
            props.append(f"    {{{p['nom']}, {p['id']:#x}, 0, {k.ident:#x}u, 0x81, {p['flags']:#x}, "
                         f"{g}, 0, {st}, 0, {p['type']:#x}}},\n")
        out.append(f"constexpr STPropriete gst{prefix}Prop8[] = {{\n{''.join(props)}}};\n\n")
        class_parts.append((k, prefix, class_name_numbers[ci]))

    # constant strings
    for i, c in enumerate(constants):
        if c["kind"] == "string":
            out.append(f"constexpr wchar_t kConstStr{i}[] = {wide_literal(c['value'])};\n")
    out.append("\n}  // namespace\n\n")

    out.append("const STFonction __gstTabFonction8[] = {\n")
    for i, f in enumerate(functions):
        info = (len(f.syntaxes) << 24) | (COMPONENT << 16) | i
        out.append(f"    {{{i + 1}, 0, 0, {f.flags:#x}u, 0x81, {info:#x}u, {fn_syntax_arrays[i]}}},"
                   f"  // {f.name}\n")
    out.append("};\n\n")

    base = len(functions)
    out.append("const STConstante __gstTabConstante8[] = {\n")
    for i, c in enumerate(constants):
        if c["kind"] == "string":
            val, typ = f"reinterpret_cast<intptr_t>(kConstStr{i})", "kConstChaine"
        elif c["kind"] == "none":
            val, typ = "0", "kConstSansType"
        else:
            val, typ = str(c["value"]), "kConstEntier"
        out.append(f"    {{{base + i + 1}, {c['id']}, 0, {c['flags']:#x}u, 0x81, {val}, {typ}}},"
                   f"  // {c['name']}\n")
    if not constants:
        out.append("    {},\n")
    out.append("};\n\n")

    base += len(constants)
    out.append("const STVariable __gstTabVariable8[] = {\n")
    for i, (name, code, num) in enumerate(variables):
        flags = 0x13200010 if i < 5 else (0x13200218 if i < 38 else 0x13200210)
        info = (code << 24) | (COMPONENT << 16) | num
        out.append(f"    {{{base + i + 1}, 0, 0, {flags:#x}u, 0, {info:#x}u}},  // {name}\n")
    if not variables:
        out.append("    {},\n")
    out.append("};\n\n")

    out.append("namespace {\n")
    for i, t in enumerate(typerefs):
        out.append(f'constexpr char kTypeRef{i}[] = "{byte_literal(t)}";\n')
    out.append("}  // namespace\n\n")
    out.append("const char* const __gstTabTypeRef8[] = {")
    out.append(", ".join(f"kTypeRef{i}" for i in range(len(typerefs))) or "nullptr")
    out.append("};\n\n")

    out.append("namespace {\n")
    for k, prefix, nom in class_parts:
        ctor = f"&{k.constructor}" if k.constructor else "nullptr"
        desc = f"&{k.typedesc}" if k.typedesc else "nullptr"
        out.append(
            f"constexpr STClasse gst{prefix}8 = {{{nom}, 0, 0, kTypeRef{k.typeref}, {k.ident:#x}u, "
            f"0x81, 2, {ctor}, {desc}, 0, 0, gst{prefix}Ctor8, {len(k.ctors)}, {{}}, "
            f"{len(k.props)}, gst{prefix}Prop8, {{}}}};\n")
    out.append("}  // namespace\n\n")
    out.append("const STClasse* const __gpstTabClasse8[] = {")
    out.append(", ".join(f"&gst{p}8" for _, p, _ in class_parts) or "nullptr")
    out.append("};\n\n")

    # name block
    block = bytearray()
    for n in names:
        data = n.encode("utf-8")
        if len(data) > 255:
            raise CatError(f"name too long: {n}")
        block.append(len(data))
        block.extend(data)
    scrambled = bytes(b ^ ((0xA5 + i) & 0xFF) for i, b in enumerate(block))
    out.append("const uint8_t gbyBlocNom[] = {\n")
    for i in range(0, len(scrambled), 24):
        out.append("    " + ", ".join(str(b) for b in scrambled[i:i + 24]) + ",\n")
    out.append("};\n")
    out.append(f"const uint32_t gnTailleBlocNom = {len(scrambled)};\n")
    out.append(f"const uint32_t gnNbFonction = {len(functions)};\n")
    out.append(f"const uint32_t gnNbConstante = {len(constants)};\n")
    out.append(f"const uint32_t gnNbVariable = {len(variables)};\n")
    out.append(f"const uint32_t gnNbTypeRef = {len(typerefs)};\n")
    out.append("\n}  // namespace yv::cat\n")
    write_if_changed(os.path.join(outdir, "catalogue_tables.cpp"), "".join(out))


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--out", required=True)
    ap.add_argument("sources", nargs="+")
    args = ap.parse_args()
    try:
        generate(*parse(sorted(args.sources, key=os.path.basename)), args.out)
    except CatError as e:
        print(f"gencat: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
