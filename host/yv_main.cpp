// yv: calls functions of yv210std.so from the command line through the substitute host.
//
//   yv [OPTIONS] NAME [ARG...]            one call; the result on stdout
//   yv [OPTIONS] --json --batch FILE|-    one call per JSON line, one JSON line out per call
//   yv --list [functions|constants|variables]
//   yv --syntax NAME
// Exit status: 0 done, 1 the call left an error (level 2 or more), 2 usage error (unknown
// function, no syntax fits, not available on this platform, bad option or argument).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "abi/host_api.h"
#include "yvhost/blocks.h"
#include "yvhost/host.h"
#include "yvhost/json.h"
#include "yvhost/language.h"
#include "yvhost/project.h"
#include "yvhost/text.h"

using yvhost::CallResult;
using yvhost::Value;

namespace {

constexpr int kExitOk = 0, kExitError = 1, kExitUsage = 2;

// Exit statuses: besides the cases the help text lists, a library that fails to load also gives
// kExitUsage, while unreadable input and a result that cannot be written give kExitError.
const char kHelp[] =
    "usage: yv [OPTIONS] NAME [ARG...]\n"
    "       yv [OPTIONS] --json --batch FILE|-\n"
    "       yv --list [functions|constants|variables]\n"
    "       yv --syntax NAME\n"
    "       yv --help | --version\n"
    "\n"
    "Calls a function of yv210std.so and prints its result.\n"
    "Arguments are converted to the parameter types of the chosen syntax: integers in decimal\n"
    "or 0x hexadecimal, booleans true/false/1/0, buffers as hex:0a0b... or @path (the bytes\n"
    "of a regular file of at most 1 GiB; @- reads standard input, up to 1 GiB; a FIFO or a\n"
    "device is refused), null: for the Null value; any other text is a string.  Currencies\n"
    "are decimal text, date-times YYYYMMDD[HHMM[SS[mmm]]] and durations a count of\n"
    "milliseconds.  A variant parameter takes the text as an integer, a real, true/false, a\n"
    "buffer (hex:, @) or else a string.  Text that reads as an integer goes to an integer\n"
    "parameter rather than to a procedure's name.  A result of several readings (type 140)\n"
    "prints its first one.\n"
    "  var:NAME      the host variable NAME passed by reference (unset: Null); after the\n"
    "                result, each such variable prints as NAME=VALUE\n"
    "  table:PATH    a table control read from the CSV or TSV file PATH (first line: the\n"
    "                column titles; a regular file of at most 256 MiB), given to the\n"
    "                function by its name\n"
    "  A procedure parameter takes a name: record (answers true), after:N[:VALUE]\n"
    "  (true to its first N calls, then VALUE or false), progress (true, and a progress\n"
    "  line on stderr when it is a terminal).  Each call of these prints as\n"
    "  call NAME [{\"procedure\": ..., \"args\": [...], \"answer\": ...}] after the result.\n"
    "  NAME @Variable reads a component variable instead of calling a function.\n"
    "\n"
    "Options:\n"
    "  --syntax-number N  use syntax N (numbered from 0 as --syntax shows them)\n"
    "  -o FILE            write the result to FILE (buffers as raw bytes) instead of stdout\n"
    "  --ansi             the caller's strings are 8-bit (string mode 1)\n"
    "  --lang LANG        host language: fr or en, or a locale name such as fr_BE or\n"
    "                     en_GB (default fr; the user's locale otherwise comes from\n"
    "                     LC_ALL, LC_MESSAGES or LANG)\n"
    "  --json --batch F   read calls from F (- for stdin), one JSON array [\"Name\", arg, ...]\n"
    "                     per line; {\"set\": {\"stringMode\": 1, \"lang\": \"en\"}} changes\n"
    "                     settings; lines starting with # are skipped.  Each call prints\n"
    "                     {\"result\": ..., \"type\": CODE, \"error\": null | {...}}; the exit\n"
    "                     status is 0 once the whole batch was read.\n"
    "                     Arguments: strings, numbers, true/false, null, {\"hex\": ...},\n"
    "                     {\"ansi\": ...}, {\"currency\": \"12.5\"}, {\"datetime\": "
    "\"YYYYMMDD...\"},\n"
    "                     {\"duration\": ms}, {\"date\": \"YYYYMMDD\"}, {\"time\": "
    "\"HHMMSSmmm\"};\n"
    "                     results take the same forms ({\"readings\": [...]} for type 140).\n"
    "                     Objects: {\"new\": \"Processus\"} answers {\"result\": {\"object\": "
    "N}};\n"
    "                     [\"Processus.Executable\", {\"object\": N}] reads a property,\n"
    "                     [\"Processus.Executable\", {\"object\": N}, \"value\"] writes it;\n"
    "                     {\"release\": N} releases the object.\n"
    "                     {\"var\": \"NAME\"} passes a host variable by reference; the answer\n"
    "                     then holds \"vars\": {\"NAME\": value} after the call.\n"
    "                     {\"var\": \"NAME\", \"array\": [...]} sets NAME to an array first\n"
    "                     (elements in the forms above) and passes it the same way; its\n"
    "                     value shows as [...]. {\"array\": [...]} passes an array by value.\n"
    "                     {\"table\": \"path.csv\"} a table control from a CSV/TSV file.\n"
    "                     Procedure calls recorded during a call come as \"calls\": [...];\n"
    "                     {\"calls\": MS} waits up to MS ms for calls made later (a\n"
    "                     notification thread) and prints {\"calls\": [...]}.\n"
    "                     {\"variables\": {\"ServiceDescription\": \"...\"}} writes component\n"
    "                     variables (prints nothing); [\"@Name\"] reads one.\n"
    "                     Answers go out before yv waits for more input, so a caller\n"
    "                     sending one line at a time gets each answer at once.\n"
    "                     A line holds at most 256 MiB and 2097152 JSON values: a longer\n"
    "                     line stops the batch (exit status 1, a message on stderr) after\n"
    "                     the answers to the lines before it; a line with too many values\n"
    "                     is answered with an error and the batch goes on.\n"
    "  --var NAME=VALUE   write component variable NAME before the call (repeatable)\n"
    "  --project NAME     the program's project name, which names its saved parameters\n"
    "                     file (default: YV_PROJECT, else yv)\n"
    "  --project-item12 NAME, --project-item13 NAME\n"
    "                     the two project directories the parameters file is filed under\n"
    "                     ($XDG_DATA_HOME/data/ITEM13/ITEM12/NAME.ini; default:\n"
    "                     YV_PROJECT_ITEM12, YV_PROJECT_ITEM13, else none); each of the\n"
    "                     three is one name: \"/\" and \"..\" are refused\n"
    "  --list [KIND]      list functions (name, syntax count, \xE2\x80\xA0 when unavailable),\n"
    "                     constants (name, value) or variables (name, type, number)\n"
    "  --syntax NAME      show the syntaxes of NAME\n"
    "  --help             this text\n"
    "  --version          the version (that of the library yv was built with)\n"
    "\n"
    "Exit status: 0 done, 1 the function reported an error (\"error CODE: MESSAGE\" on\n"
    "stderr), 2 usage error.  YV_LIBRARY overrides the library path.\n";

// Prints "yv: MESSAGE" on stderr and returns kExitUsage, so callers can write `return Usage(...)`
// in one step.
int Usage(const std::string& message) {
    std::fprintf(stderr, "yv: %s\n", message.c_str());
    return kExitUsage;
}

// Flattens a message onto one stderr line. A "\r\n" pair becomes a single space, and a lone '\r'
// or '\n' becomes a space too: "a\r\nb\nc" prints as "a b c".
std::string OneLine(std::wstring text) {
    std::string out = yvhost::WideToUtf8(text);
    std::string flat;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
        flat.push_back(out[i] == '\r' || out[i] == '\n' ? ' ' : out[i]);
    }
    return flat;
}

// The message of a failed call, or its debug text when the message is empty.
std::wstring ErrorText(const CallResult& r) {
    return r.message.empty() ? r.debug : r.message;
}

// A value as text (raw: buffers and 8-bit strings as their bytes).
void AppendValue(std::string* out, const Value& v);
// An array in its JSON form (the form `vars` shows it in).
std::string ArrayJson(const Value& v) {
    std::string out;
    // AppendValue writes the JSON form of any kind. ValueText only sends arrays here, so `var:`
    // arrays print as "[...]" on the command line.
    AppendValue(&out, v);
    return out;
}

// The command-line text of a value. `raw` is set when the result goes to an -o file, so buffers
// and 8-bit strings keep their bytes there. On stdout, buffers print as hex and 8-bit strings are
// converted from Windows-1252 to UTF-8. `type` is used only for the fallback text of a Raw value.
std::string ValueText(const Value& v, uint8_t type, bool raw) {
    switch (v.kind) {
        case Value::Kind::Null:
            return "";
        case Value::Kind::Bool:
            return v.integer ? "true" : "false";
        case Value::Kind::Int:
            return std::to_string(v.integer);
        case Value::Kind::Real:
            return yvhost::RealToText(v.real);
        case Value::Kind::Text:
        case Value::Kind::String:
            return yvhost::WideToUtf8(v.text);
        case Value::Kind::Ansi:
            return raw ? v.bytes : yvhost::WideToUtf8(yvhost::Cp1252ToWide(v.bytes));
        case Value::Kind::Buffer:
            return raw ? v.bytes : yvhost::ToHex(v.bytes);
        // A variable reference has no printable value of its own and prints as nothing.
        case Value::Kind::Variable:
            return "";
        case Value::Kind::Array:
            return ArrayJson(v);
        case Value::Kind::Raw:
            // A Raw value with a text form prints that text on stdout. Otherwise stdout gets
            // "<TYPE value: HEX>", and an -o file gets the bytes themselves.
            if (!v.text.empty() && !raw) return yvhost::WideToUtf8(v.text);
            return raw ? v.bytes
                       : "<" + yvhost::TypeWords(type) + " value: " + yvhost::ToHex(v.bytes) + ">";
    }
    return "";
}
std::string ResultText(const CallResult& r, bool raw) {
    // The command line prints only `value`, so a result of several readings shows its first one,
    // as the help text says.
    return ValueText(r.value, r.type, raw);
}

// ----------------------------------------------------------------------------- output
// Buffered writes to a descriptor, large pieces straight from their source; the first failure
// is kept and stops further writes.
class Output {
  public:
    // The descriptor is not owned: RunOne closes its -o file itself, and stdout is never closed
    // here.
    explicit Output(int fd) : m_fd(fd) {}
    void Put(std::string_view data) {
        // A piece of 1 MiB or more skips the buffer. What is buffered goes first, so the order is
        // kept, and then the piece is written straight from its source without a copy.
        if (data.size() >= kBuffer) {
            Flush();
            WriteAll(data);
        } else {
            // Flushing before an append that would overflow keeps the buffer at no more than
            // kBuffer bytes.
            if (m_buffer.size() + data.size() > kBuffer) Flush();
            m_buffer.append(data);
        }
    }
    void Flush() {
        WriteAll(m_buffer);
        m_buffer.clear();
    }
    // 0 when every byte was written, else the errno of the failure.
    int Error() const { return m_error; }

  private:
    static constexpr size_t kBuffer = 1 << 20;
    void WriteAll(std::string_view data) {
        // Once m_error is set, this and every later write does nothing, so the first failure is
        // the one Error() reports.
        while (!data.empty() && m_error == 0) {
            // Each write asks for at most 1 GiB, even when the piece is longer.
            const ssize_t n = ::write(m_fd, data.data(), std::min<size_t>(data.size(), 1 << 30));
            if (n < 0 && errno == EINTR) continue;
            // A write that returns 0 makes no progress; it is recorded as EIO instead of looping
            // forever.
            if (n <= 0) {
                m_error = n < 0 ? errno : EIO;
                break;
            }
            // A partial write keeps what is left and writes it on the next pass.
            data.remove_prefix(static_cast<size_t>(n));
        }
    }
    int m_fd;
    int m_error = 0;
    std::string m_buffer;
};

// Windows-1252 bytes as UTF-8: runs of ASCII as they are.
void PutAnsiAsUtf8(Output& out, std::string_view bytes) {
    // ASCII bytes are the same in Windows-1252 and UTF-8, so each run of them is passed on
    // unconverted. Only a non-ASCII byte goes through the conversion. For "caf\xE9", "caf" is
    // written as is and the one byte 0xE9 is converted.
    while (!bytes.empty()) {
        size_t ascii = 0;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
        out.Put(bytes.substr(0, ascii));
        bytes.remove_prefix(ascii);
        if (bytes.empty()) break;
        // One non-ASCII byte is converted at a time, and then the scan for the next ASCII run
        // starts again.
        out.Put(yvhost::WideToUtf8(yvhost::Cp1252ToWide(bytes.substr(0, 1))));
        bytes.remove_prefix(1);
    }
}

// A result held in its block (see HostSettings::holdResultBlocks): raw bytes in one write,
// text converted in large pieces, runs of ASCII written straight from the block (a Unicode
// string may be held one byte per character: kBlocChaine8).
void PutHeldResult(Output& out, const CallResult& r, bool raw) {
    // The block header is read to find the length and the storage flags of the result held in
    // r.block.
    const auto* h = yvhost::HeaderOf(static_cast<const void*>(r.block.get()));
    // The length is capped at the capacity, so the view below never runs past the block whatever
    // nLength says.
    const size_t length = std::min(h->nLength, h->nCapacity);
    std::string_view bytes(static_cast<const char*>(r.block.get()), length);
    constexpr size_t kPiece = 1 << 20;
    std::string piece;
    // A Unicode string stored one byte per character is read as Latin-1. Each ASCII prefix is
    // written straight from the block, then at most 1 MiB of the rest is converted.
    if (r.value.kind == Value::Kind::String && (h->nFlags & yv::host::kBlocChaine8)) {
        while (!bytes.empty()) {
            const size_t ascii = yvhost::AsciiPrefix(bytes);
            out.Put(bytes.substr(0, ascii));
            bytes.remove_prefix(ascii);
            piece.clear();
            yvhost::AppendLatin1AsUtf8(&piece, bytes.substr(0, kPiece));
            out.Put(piece);
            // Only the bytes just converted are dropped. The bytes that remain go back to the
            // ASCII scan.
            bytes.remove_prefix(std::min(kPiece, bytes.size()));
        }
    } else if (r.value.kind == Value::Kind::String) {
        // A string stored as wide characters. The byte length is divided by sizeof(wchar_t), so a
        // trailing partial character is left out.
        const std::wstring_view text(static_cast<const wchar_t*>(r.block.get()),
                                     length / sizeof(wchar_t));
        // The text is converted 1 MiB of characters at a time, so a huge result never needs a
        // second full-size UTF-8 copy.
        for (size_t at = 0; at < text.size(); at += kPiece) {
            piece.clear();
            yvhost::AppendWideAsUtf8(&piece, text.substr(at, kPiece));
            out.Put(piece);
        }
    } else if (raw) {
        // Raw output (an -o file) is the block's bytes in one Put. Being at least kBuffer long or
        // not, it is written either straight or through the buffer.
        out.Put(bytes);
    } else if (r.value.kind == Value::Kind::Ansi) {
        PutAnsiAsUtf8(out, bytes);
    } else {
        // Any other kind prints as hex. Each 1 MiB of bytes gives 2 MiB of text, so at most one
        // piece of hex is held at a time.
        for (size_t at = 0; at < length; at += kPiece)
            out.Put(yvhost::ToHex(bytes.substr(at, kPiece)));
    }
}

// Each recorded procedure call as a JSON array of its parameters.
std::string CallsJson(const std::vector<yvhost::ProcedureCall>& calls);

// A command-line argument: null: the Null value, var:NAME a host variable by reference,
// table:PATH a table control read from PATH (given as its name); anything else is text.
bool CommandLineArg(yvhost::Host& host, const std::string& a, Value* out, std::string* usage) {
    // Only the exact text "null:" is Null. "var:" and "table:" with nothing after them fail the
    // size checks and pass through as plain text.
    if (a == "null:") {
        *out = Value::Null();
    } else if (a.rfind("var:", 0) == 0 && a.size() > 4) {
        *out = Value::Variable(yvhost::Utf8ToWide(a.substr(4)));
    } else if (a.rfind("table:", 0) == 0 && a.size() > 6) {
        std::wstring name;
        // A table that cannot be opened stops the call; OpenTable's reason becomes a usage error.
        if (!host.OpenTable(a.substr(6), &name, usage)) return false;
        *out = Value::FromText(name);
    } else {
        *out = Value::FromText(yvhost::Utf8ToWide(a));
    }
    return true;
}

// ------------------------------------------------------------------------- one call
// A result that could not be written in full: exit status 1, and a partial regular file
// (`file`, when `created`) is removed, so that no half result looks like a whole one.
int WriteFailure(const std::string& file, int error, bool created) {
    // The file is unlinked only when this run created or truncated it and it is a regular file, so
    // a device or FIFO given to -o is never removed. `created` is false when open itself failed,
    // since then nothing was written.
    struct stat st {};
    if (created && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(file.c_str());
    std::fprintf(stderr, "yv: cannot write %s: %s\n", file.empty() ? "the result" : file.c_str(),
                 std::strerror(error));
    return kExitError;
}

// Runs one command-line call. It converts the arguments, calls the function (or reads a "@Name"
// variable), writes the result, then prints the by-reference variables and procedure calls,
// warnings and the error. The exit status comes last.
int RunOne(yvhost::Host& host, const std::string& name, const std::vector<std::string>& args,
           int syntaxNumber, const std::string& outFile) {
    std::vector<Value> values;
    for (const std::string& a : args) {
        Value v;
        std::string usage;
        // A `table:` argument that fails stops the call before the library is asked anything.
        if (!CommandLineArg(host, a, &v, &usage)) return Usage(usage);
        values.push_back(std::move(v));
    }
    // "@Name" reads a component variable.
    const CallResult r = name.size() > 1 && name[0] == '@'
                             ? host.ReadVariable(yvhost::Utf8ToWide(name.substr(1)))
                             : host.Call(yvhost::Utf8ToWide(name), values, syntaxNumber);
    // Unreadable means the input could not be read. That is not a usage mistake, so the exit
    // status is 1, not 2.
    if (r.status == CallResult::Status::Unreadable) {  // not a usage error: the input failed
        std::fprintf(stderr, "yv: %s\n", r.usage.c_str());
        return kExitError;
    }
    // Any other status that is not Ok is a usage error (unknown function, no syntax fits, not
    // available), reported with r.usage.
    if (!r.Ok()) return Usage(r.usage);
    // A call with no result, or with result type 0, prints no result line; only variables, calls,
    // warnings and the error follow.
    if (r.hasResult && r.type != 0) {
        const bool raw = !outFile.empty();
        // O_TRUNC empties an existing file. 0666 leaves the final permissions to the process
        // umask.
        const int fd = raw ? ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                           : STDOUT_FILENO;
        if (fd < 0) return WriteFailure(outFile, errno, false);
        // Anything already buffered in stdio's stdout must go out before Output writes to the
        // descriptor directly; otherwise the two streams could interleave out of order.
        std::fflush(stdout);
        Output out(fd);
        // With holdResultBlocks set in main, a result may come in its library block; it is then
        // written from there without first being turned into a Value.
        if (r.block)
            PutHeldResult(out, r, raw);
        else
            out.Put(ResultText(r, raw));
        // Only stdout gets a trailing newline. An -o file holds exactly the result's bytes.
        if (!raw) out.Put("\n");
        out.Flush();
        int error = out.Error();
        // A failing close counts only when the writes themselves succeeded, so the first error is
        // the one reported.
        if (raw && ::close(fd) != 0 && error == 0) error = errno;
        // On failure the -o file is removed (see WriteFailure); for stdout the message names "the
        // result".
        if (error != 0) return WriteFailure(raw ? outFile : std::string(), error, raw);
    }
    // Then the variables passed by reference and the recorded procedure calls.
    for (const auto& [var, value] : r.variables)
        std::printf("%s=%s\n", yvhost::WideToUtf8(var).c_str(), ValueText(value, 0, false).c_str());
    // Each recorded procedure call prints on its own line, with CallsJson given just that call,
    // e.g. `call NAME [{"procedure":...,"args":[...],"answer":...}]`.
    for (const auto& c : r.calls)
        std::printf("call %s %s\n", yvhost::WideToUtf8(c.procedure).c_str(),
                    CallsJson({c}).c_str());
    // stdout is flushed before the warnings and the error go to stderr, so a terminal showing both
    // sees them in order.
    std::fflush(stdout);
    for (const auto& w : r.warnings)
        std::fprintf(stderr, "warning %u: %s\n", w.code, OneLine(w.message).c_str());
    // A failed call still printed its result and variables above; only then does it exit with
    // status 1.
    if (r.Failed()) {
        std::fprintf(stderr, "error %u: %s\n", r.code, OneLine(ErrorText(r)).c_str());
        return kExitError;
    }
    return kExitOk;
}

// ---------------------------------------------------------------------------- batch
// The typed records and their JSON forms, for arguments and results alike: {"currency":
// "12.5"}, {"datetime": "YYYYMMDD[HHMM[SS[mmm]]]"}, {"duration": ms}, {"date": "YYYYMMDD"},
// {"time": "HHMMSSmmm"}.
struct RecordForm {
    // The host type code of the typed record.
    uint16_t type;
    // The single key of its JSON object, in arguments and results alike.
    const char* key;
    bool milliseconds;  // the value is a JSON integer (else a string)
};
// The one table behind both directions: ToArg looks up an argument key here, and AppendValue looks
// up a result's hostType. A new typed form added here works both ways.
constexpr RecordForm kRecordForms[] = {
    {yv::host::kTypeMoney, "currency", false},   {yv::host::kTypeDateTime, "datetime", false},
    {yv::host::kTypeDuration, "duration", true}, {yv::host::kTypeDate, "date", false},
    {yv::host::kTypeTime, "time", false},
};
// A linear search of the five entries; nullptr for a type with no JSON record form.
const RecordForm* RecordFormOf(uint16_t type) {
    for (const RecordForm& f : kRecordForms)
        if (f.type == type) return &f;
    return nullptr;
}

// One value in its JSON form: strings, numbers, booleans and null as themselves; buffers
// {"hex": ...}, 8-bit strings {"ansi": ...}, currency {"currency": "decimal"}, date-times
// {"datetime": "17 digits"}, durations {"duration": milliseconds}, dates {"date": "YYYYMMDD"},
// times {"time": "HHMMSSmmm"}; anything else {"raw": "hex"}.
void AppendValue(std::string* out, const Value& v) {
    // Writes {"KEY":"TEXT"}, with the text escaped by the JSON writer.
    auto tagged = [&](const char* key, const std::wstring& text) {
        *out += std::string("{\"") + key + "\":";
        yvhost::json::AppendString(out, text);
        *out += "}";
    };
    switch (v.kind) {
        case Value::Kind::Null:
            *out += "null";
            break;
        case Value::Kind::Bool:
            *out += v.integer ? "true" : "false";
            break;
        case Value::Kind::Int:
            *out += std::to_string(v.integer);
            break;
        case Value::Kind::Real:
            yvhost::json::AppendReal(out, v.real);
            break;
        case Value::Kind::Text:
        case Value::Kind::String:
            yvhost::json::AppendString(out, v.text);
            break;
        case Value::Kind::Ansi:
            tagged("ansi", yvhost::Cp1252ToWide(v.bytes));
            break;
        case Value::Kind::Buffer:
            *out += "{\"hex\":\"" + yvhost::ToHex(v.bytes) + "\"}";
            break;
        // A variable reference prints as null. Its value after the call appears under "vars" in
        // JsonAnswer.
        case Value::Kind::Variable:
            *out += "null";
            break;
        case Value::Kind::Array:
            *out += "[";
            for (size_t i = 0; i < v.elements.size(); ++i) {
                if (i) *out += ",";
                AppendValue(out, v.elements[i]);
            }
            *out += "]";
            break;
        case Value::Kind::Raw:
            // A Raw value of a record type uses its record form. Durations are written from
            // v.integer as a JSON number, the other types from v.text as a string. Any other Raw
            // value falls back to its bytes in hex.
            if (const RecordForm* f = RecordFormOf(v.hostType)) {
                if (f->milliseconds)
                    *out += std::string("{\"") + f->key + "\":" + std::to_string(v.integer) + "}";
                else
                    tagged(f->key, v.text);
            } else {
                *out += "{\"raw\":\"" + yvhost::ToHex(v.bytes) + "\"}";
            }
            break;
    }
}

// {"result": <resultJson>, "type": CODE, "error": null | {...}[, "warnings": [...]]}
std::string JsonAnswer(const CallResult& r, const std::string& resultJson, int type) {
    // 48 bytes cover the fixed keys of a plain answer, so the usual case needs no regrowth beyond
    // the result's own size.
    std::string out;
    out.reserve(resultJson.size() + 48);
    out += "{\"result\":";
    out += resultJson;
    out += ",\"type\":";
    out += std::to_string(type);
    out += ",\"error\":";
    // Only a failed call gets an error object with code, level and message. A call that reported
    // only warnings keeps "error": null.
    if (r.Failed()) {
        out += "{\"code\":" + std::to_string(r.code) + ",\"level\":" + std::to_string(r.level) +
               ",\"message\":";
        yvhost::json::AppendString(&out, ErrorText(r));
        out += "}";
    } else {
        out += "null";
    }
    // The optional members "vars", "calls" and "warnings" appear only when non-empty, in that
    // order after "error".
    if (!r.variables.empty()) {
        out += ",\"vars\":{";
        for (size_t i = 0; i < r.variables.size(); ++i) {
            if (i) out += ",";
            yvhost::json::AppendString(&out, r.variables[i].first);
            out += ":";
            AppendValue(&out, r.variables[i].second);
        }
        out += "}";
    }
    if (!r.calls.empty()) out += ",\"calls\":" + CallsJson(r.calls);
    if (!r.warnings.empty()) {
        out += ",\"warnings\":[";
        for (size_t i = 0; i < r.warnings.size(); ++i) {
            if (i) out += ",";
            out += "{\"code\":" + std::to_string(r.warnings[i].code) + ",\"message\":";
            yvhost::json::AppendString(&out, r.warnings[i].message);
            out += "}";
        }
        out += "]";
    }
    out += '}';
    return out;
}

std::string JsonResult(const CallResult& r) {
    std::string result;
    // No result, or type 0, answers "result": null.
    if (!r.hasResult || r.type == 0) {
        result = "null";
    } else if (r.type == yv::host::kTypeNow) {  // a multiple-value result: every reading
        result = "{\"readings\":[";
        for (size_t i = 0; i < r.readings.size(); ++i) {
            if (i) result += ",";
            AppendValue(&result, r.readings[i]);
        }
        result += "]}";
    } else {
        AppendValue(&result, r.value);
    }
    return JsonAnswer(r, result, r.type);
}

// [{"procedure": NAME, "args": [...], "answer": value}, ...]; on the command line each call's
// own list.
std::string CallsJson(const std::vector<yvhost::ProcedureCall>& calls) {
    // For the command line RunOne passes one call at a time; a batch answer passes every call
    // recorded during the call.
    std::string out = "[";
    for (size_t i = 0; i < calls.size(); ++i) {
        if (i) out += ",";
        out += "{\"procedure\":";
        yvhost::json::AppendString(&out, calls[i].procedure);
        out += ",\"args\":[";
        for (size_t k = 0; k < calls[i].args.size(); ++k) {
            if (k) out += ",";
            AppendValue(&out, calls[i].args[k]);
        }
        out += "],\"answer\":";
        AppendValue(&out, calls[i].answer);
        out += "}";
    }
    return out + "]";
}

std::string JsonUsage(const std::string& message) {
    // Usage errors share the answer shape with code 0, level 0 and "usage": true, which marks them
    // as rejected by yv or the host rather than reported by the library.
    std::string out = "{\"result\":null,\"type\":0,\"error\":{\"code\":0,\"level\":0,\"message\":";
    yvhost::json::AppendString(&out, yvhost::Utf8ToWide(message));
    return out + ",\"usage\":true}}";
}

// With no host, the forms that need one are refused: {"table": ...} and {"var": NAME, "array":
// [...]}. PropertyLine and WriteVariables call it that way.
bool ToArg(const yvhost::json::Value& j, Value* out, std::string* error,
           yvhost::Host* host = nullptr);

// The elements of an array argument, each in the forms of a single argument (no variable).
bool ToArray(const yvhost::json::Array& items, Value* out, std::string* error, yvhost::Host* host) {
    // Elements are converted in order; the first failure stops the conversion with its reason in
    // `error`.
    std::vector<Value> elements(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!ToArg(items[i], &elements[i], error, host)) return false;
        // Arrays hold plain values only. A nested array or a variable reference is refused, even
        // though ToArg itself accepts them.
        if (elements[i].kind == Value::Kind::Variable || elements[i].kind == Value::Kind::Array) {
            *error = "an array element is a plain value";
            return false;
        }
    }
    *out = Value::Array(std::move(elements));
    return true;
}

bool ToArg(const yvhost::json::Value& j, Value* out, std::string* error, yvhost::Host* host) {
    using K = yvhost::json::Value::Kind;
    switch (j.kind) {
        case K::Null:
            *out = Value::Null();
            return true;
        case K::Bool:
            *out = Value::FromBool(j.boolean);
            return true;
        case K::Integer:
            *out = Value::FromInt(j.integer);
            return true;
        case K::Real:
            *out = Value::FromReal(j.real);
            return true;
        case K::String:
            *out = Value::FromString(j.string);
            return true;
        case K::Object:
            // All the tagged forms are objects with exactly one key; the two-key form comes after
            // this block.
            if (j.object->size() == 1) {
                const auto& [key, val] = j.object->front();
                if (key == L"hex" && val.kind == K::String) {
                    const auto bytes = yvhost::ParseHex(yvhost::WideToUtf8(val.string));
                    // Text that is not valid hex leaves the switch, and the argument fails with
                    // the general message listing the accepted forms.
                    if (!bytes) break;
                    *out = Value::FromBuffer(*bytes);
                    return true;
                }
                // Currency, date-time, duration, date and time values: typed records given by
                // their text forms.
                for (const RecordForm& f : kRecordForms) {
                    if (key != yvhost::Utf8ToWide(f.key)) continue;
                    // A duration is given as a JSON integer of milliseconds; it is passed on as
                    // its decimal text, e.g. 1500 becomes "1500".
                    if (f.milliseconds && val.kind == K::Integer) {
                        *out = Value::RecordArg(f.type, std::to_wstring(val.integer));
                        return true;
                    }
                    if (!f.milliseconds && val.kind == K::String) {
                        *out = Value::RecordArg(f.type, val.string);
                        return true;
                    }
                }
                // An empty variable name is refused and ends in the general error.
                if (key == L"var" && val.kind == K::String && !val.string.empty()) {
                    *out = Value::Variable(val.string);
                    return true;
                }
                if (key == L"array" && val.kind == K::Array)
                    return ToArray(*val.array, out, error, host);
                // Without a host (property values, component variables) "table" is not accepted
                // and falls through to the general error.
                if (key == L"table" && val.kind == K::String && host) {
                    std::wstring name;
                    if (!host->OpenTable(yvhost::WideToUtf8(val.string), &name, error))
                        return false;
                    *out = Value::FromString(name);
                    return true;
                }
                if (key == L"ansi" && val.kind == K::String) {
                    // Text with a character outside Windows-1252 is refused with its own reason,
                    // not silently replaced.
                    const auto bytes = yvhost::WideToCp1252Strict(val.string);
                    if (!bytes) {
                        *error = "text not representable in Windows-1252";
                        return false;
                    }
                    *out = Value::FromAnsi(*bytes);
                    return true;
                }
            }
            // {"var": NAME, "array": [...]}: the host variable NAME set to that array, passed
            // by reference.
            if (j.object->size() == 2 && host) {
                // With exactly two members, both found means the object is exactly {"var",
                // "array"} in either order.
                const auto* name = j.Find(L"var");
                const auto* items = j.Find(L"array");
                if (name && items && name->kind == K::String && !name->string.empty() &&
                    items->kind == K::Array) {
                    Value array;
                    if (!ToArray(*items->array, &array, error, host)) return false;
                    // The variable is set during argument conversion, before the call. This effect
                    // stays even if a later argument is refused and the call never runs.
                    host->SetVariable(name->string, std::move(array));
                    *out = Value::Variable(name->string);
                    return true;
                }
            }
            // Every object not matched above reaches the general error.
            break;
        default:
            break;
    }
    *error =
        "unsupported argument form (use a string, number, boolean, null, or one of {\"hex\": ...}, "
        "{\"ansi\": ...}, {\"currency\": ...}, {\"datetime\": ...}, {\"duration\": ...}, "
        "{\"date\": ...}, {\"time\": ...}, {\"var\": NAME}, {\"var\": NAME, \"array\": [...]}, "
        "{\"array\": [...]}, "
        "{\"table\": PATH})";
    return false;
}

// Applies a {"set": {...}} line; false with a reason on an unknown or ill-typed setting.
bool ApplySet(yvhost::Host& host, const yvhost::json::Value& set, std::string* error) {
    using K = yvhost::json::Value::Kind;
    // `set` is the value of the "set" key and must itself be an object.
    if (set.kind != K::Object) {
        *error = "\"set\" takes an object";
        return false;
    }
    // Settings apply in order. A bad key returns at once, and the settings before it stay applied.
    for (const auto& [key, val] : *set.object) {
        // stringMode accepts 0 up to INT32_MAX, so the cast to int cannot overflow; e.g. 1 makes
        // the caller's strings 8-bit, as --ansi does.
        if (key == L"stringMode" && val.kind == K::Integer && val.integer >= 0 &&
            val.integer <= 0x7FFFFFFF) {
            host.settings().stringMode = static_cast<int>(val.integer);
        } else if (key == L"lang" && val.kind == K::String &&
                   yvhost::ParseLanguageChoice(yvhost::WideToUtf8(val.string))) {
            // The choice was already checked in the condition above, so dereferencing it here
            // cannot fail.
            const auto choice = yvhost::ParseLanguageChoice(yvhost::WideToUtf8(val.string));
            if (!choice->locale.empty()) yvhost::SetUserLocale(choice->locale);
            // The user locale is set before the host language, in the same order as --lang on the
            // command line.
            host.SetLanguage(choice->language);
        } else {
            *error = "unknown or invalid setting: " + yvhost::WideToUtf8(key);
            return false;
        }
    }
    return true;
}

// The object handle of a {"object": N} argument (0 when it is not one).
uint32_t ObjectHandle(const yvhost::json::Value& j) {
    using K = yvhost::json::Value::Kind;
    // Exactly {"object": N} with N in 1..0xFFFFFFFF. Handle 0 is never valid, so 0 can stand for
    // "not a handle".
    if (j.kind != K::Object || j.object->size() != 1) return 0;
    const auto* n = j.Find(L"object");
    if (!n || n->kind != K::Integer || n->integer < 1 || n->integer > 0xFFFFFFFF) return 0;
    return static_cast<uint32_t>(n->integer);
}

// {"new": "Class"}, {"release": N}.
std::string ObjectLine(yvhost::Host& host, const yvhost::json::Value& j) {
    using K = yvhost::json::Value::Kind;
    // BatchLine only sends one-member objects keyed "new" or "release", so front() exists.
    const auto& [key, val] = j.object->front();
    if (key == L"new" && val.kind == K::String) {
        uint32_t handle = 0;
        const CallResult r = host.NewObject(val.string, &handle);
        // Creating an object that the host refuses gets a usage answer, not a call error.
        if (!r.Ok()) return JsonUsage(r.usage);
        // The answer carries the new handle as {"object": N}, the same form later property lines
        // take.
        return JsonAnswer(r, "{\"object\":" + std::to_string(handle) + "}", r.type);
    }
    if (key == L"release" && val.kind == K::Integer && val.integer >= 1 &&
        val.integer <= 0xFFFFFFFF) {
        std::string usage;
        if (!host.ReleaseObject(static_cast<uint32_t>(val.integer), &usage))
            return JsonUsage(usage);
        // A release that succeeds answers a bare result: null, type 0, no error.
        return JsonAnswer(CallResult{}, "null", 0);
    }
    return JsonUsage("expected {\"new\": \"Class\"} or {\"release\": N}");
}

// ["Class.Property", {"object": N}] reads a property, ["Class.Property", {"object": N}, value]
// writes it.
std::string PropertyLine(yvhost::Host& host, const yvhost::json::Array& a) {
    // BatchLine calls this only when the first element is a string containing '.', so `dot` below
    // is always found.
    const std::wstring& name = a.front().string;
    const size_t dot = name.find(L'.');
    // Split at the first '.': "Processus.Executable" gives class "Processus" and property
    // "Executable".
    const std::wstring cls = name.substr(0, dot), property = name.substr(dot + 1);
    const uint32_t handle = a.size() >= 2 ? ObjectHandle(a[1]) : 0;
    // Two elements read the property and three write it. Any other count, or a second element that
    // is not a valid handle, is refused.
    if (a.size() < 2 || a.size() > 3 || handle == 0)
        return JsonUsage("a property access is [\"Class.Property\", {\"object\": N}[, value]]");
    // ObjectClass gives an empty name for an unknown handle. Otherwise the class named in the line
    // must match the object's own class.
    const std::wstring actual = host.ObjectClass(handle);
    if (actual.empty()) return JsonUsage("no object with handle " + std::to_string(handle));
    if (actual != cls)
        return JsonUsage("object " + std::to_string(handle) + " is not of class " +
                         yvhost::WideToUtf8(cls));
    CallResult r;
    if (a.size() == 2) {
        r = host.GetProperty(handle, property);
    } else {
        Value v;
        std::string error;
        // The value is converted without a host, so tables and the var-with-array form are not
        // accepted for a property.
        if (!ToArg(a[2], &v, &error)) return JsonUsage("value: " + error);
        r = host.SetProperty(handle, property, v);
    }
    return r.Ok() ? JsonResult(r) : JsonUsage(r.usage);
}

// {"variables": {"Name": value, ...}} writes component variables, in order.
bool WriteVariables(yvhost::Host& host, const yvhost::json::Value& vars, std::string* error) {
    // `vars` is the value of "variables" and must be an object of name-value pairs.
    if (vars.kind != yvhost::json::Value::Kind::Object) {
        *error = "\"variables\" takes an object";
        return false;
    }
    // Written one by one in the object's order. The first failure stops the line, and the
    // variables written before it keep their new values.
    for (const auto& [name, val] : *vars.object) {
        Value v;
        if (!ToArg(val, &v, error)) return false;
        if (!host.WriteVariable(name, v, error)) return false;
    }
    return true;
}

// {"calls": MS}: the procedure calls recorded since the last answer, waiting up to MS
// milliseconds for one (a procedure the library calls from its own thread).
std::string WaitCalls(yvhost::Host& host, const yvhost::json::Value& ms) {
    // The wait is at most 600000 ms (ten minutes), which also keeps the cast to int safe.
    if (ms.kind != yvhost::json::Value::Kind::Integer || ms.integer < 0 || ms.integer > 600000)
        return JsonUsage("\"calls\" takes a wait in milliseconds (0 to 600000)");
    // TakeProcedureCalls returns the calls recorded since the last answer, waiting up to the given
    // time for one when there are none.
    return "{\"calls\":" + CallsJson(host.TakeProcedureCalls(static_cast<int>(ms.integer))) + "}";
}

std::string BatchLine(yvhost::Host& host, std::string_view line) {
    using K = yvhost::json::Value::Kind;
    yvhost::json::Value j;
    std::string error;
    // Each line is parsed on its own. Invalid JSON is answered on that line, and the batch goes
    // on.
    if (!yvhost::json::Parse(line, &j, &error)) return JsonUsage("invalid JSON: " + error);
    if (j.kind == K::Object) {
        // Exactly one key is required: {"set": ..., "x": ...} falls to the message listing the
        // accepted forms.
        if (j.object->size() == 1 && j.Find(L"set"))
            return ApplySet(host, *j.Find(L"set"), &error) ? std::string() : JsonUsage(error);
        if (j.object->size() == 1 && (j.Find(L"new") || j.Find(L"release")))
            return ObjectLine(host, j);
        if (j.object->size() == 1 && j.Find(L"variables"))
            return WriteVariables(host, *j.Find(L"variables"), &error) ? std::string()
                                                                       : JsonUsage(error);
        if (j.object->size() == 1 && j.Find(L"calls")) return WaitCalls(host, *j.Find(L"calls"));
        return JsonUsage(
            "expected {\"set\": {...}}, {\"variables\": {...}}, {\"calls\": MS}, {\"new\": "
            "\"Class\"}, {\"release\": N} or a call");
    }
    // Every non-object line must be an array whose first element is the name string.
    if (j.kind != K::Array || j.array->empty() || j.array->front().kind != K::String)
        return JsonUsage("a call is an array [\"Name\", arg, ...]");
    // A name containing '.' is always a property access, never a function call.
    if (j.array->front().string.find(L'.') != std::wstring::npos)
        return PropertyLine(host, *j.array);
    std::vector<Value> args;
    args.reserve(j.array->size() - 1);
    // All arguments are converted before anything else. A refused argument answers its 1-based
    // position, e.g. "argument 2: ...".
    for (size_t i = 1; i < j.array->size(); ++i) {
        Value v;
        if (!ToArg((*j.array)[i], &v, &error, &host))
            return JsonUsage("argument " + std::to_string(i) + ": " + error);
        args.push_back(std::move(v));
    }
    const std::wstring& name = j.array->front().string;
    if (name.size() > 1 && name[0] == L'@') {  // ["@Name"] reads a component variable
        // A variable read takes no arguments. These were still converted above, so any table they
        // opened or variable they set keeps that effect.
        if (!args.empty()) return JsonUsage("a variable is read as [\"@Name\"]");
        const CallResult r = host.ReadVariable(name.substr(1));
        return r.Ok() ? JsonResult(r) : JsonUsage(r.usage);
    }
    // No syntax number is passed, so a batch call has no way to pick a syntax the way
    // --syntax-number does.
    const CallResult r = host.Call(name, args);
    return r.Ok() ? JsonResult(r) : JsonUsage(r.usage);
}

// The longest batch line: 256 MiB (a buffer of 128 MiB in hexadecimal, or a long text).
constexpr size_t kMaxBatchLine = size_t{256} << 20;

// Lines of a descriptor, read in large pieces.  `beforeRead` runs before every read that may
// wait for the writer, so that a caller driving the batch through a pipe has every answer to
// the lines it sent before the batch waits for more.
class LineReader {
  public:
    // The descriptor is not owned; RunBatch closes it.
    explicit LineReader(int fd) : m_fd(fd) {}
    // The next line without its end ('\n' or "\r\n"); false at the end of the input, on a
    // read error (then Error() is its errno) or at a line longer than kMaxBatchLine (then
    // TooLong() is true: nothing after it is read).
    template <typename BeforeRead>
    bool Next(std::string_view* line, BeforeRead&& beforeRead) {
        // After a line that is too long, nothing more is read or returned.
        if (m_tooLong) return false;
        for (;;) {
            // The search skips what an earlier pass already scanned. If a line was returned since,
            // m_start lies past m_scanned, and max picks the later of the two.
            const size_t eol = m_data.find('\n', std::max(m_start, m_scanned));
            // A line is ready when a '\n' was found, or when the input has ended with bytes left:
            // a last line without '\n' is still returned.
            if (eol != std::string::npos || (m_end && m_start < m_data.size())) {
                const size_t stop = eol == std::string::npos ? m_data.size() : eol;
                // The length is checked before the line is returned. Exactly kMaxBatchLine bytes
                // are allowed, and a '\r' before the '\n' counts toward that length.
                if (stop - m_start > kMaxBatchLine) return TooLongLine();
                *line = std::string_view(m_data).substr(m_start, stop - m_start);
                // Only one '\r' right before the end is removed, so "\r\n" line ends read like
                // '\n'.
                if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
                // The view points into m_data. It stays valid only until the next call, which may
                // erase or grow the buffer.
                m_start = eol == std::string::npos ? m_data.size() : eol + 1;
                return true;
            }
            // The input has ended and no bytes remain, so there is no more line.
            if (m_end) return false;
            // Returned lines are dropped from the front before reading more, so m_data holds only
            // the current unfinished line.
            m_data.erase(0, m_start);
            m_start = 0;
            // A line with no end in sight that already exceeds the limit stops here, before more
            // memory is spent on it.
            if (m_data.size() > kMaxBatchLine) return TooLongLine();
            // The bytes held have no '\n' (the search above failed), so the next search starts
            // where the new bytes will go.
            m_scanned = m_data.size();  // a long line is searched once, not at every read
            // The callback runs just before a read that may block; RunBatch uses it to flush the
            // answers already made.
            beforeRead();
            const size_t have = m_data.size();
            // Room for one piece of 256 KiB is added, then trimmed below to what read returned.
            m_data.resize(have + kPiece);
            ssize_t n;
            do n = ::read(m_fd, m_data.data() + have, kPiece);
            while (n < 0 && errno == EINTR);
            // On an error or the end of input, nothing is added; the buffer goes back to its size
            // before the read.
            m_data.resize(have + static_cast<size_t>(n > 0 ? n : 0));
            if (n < 0) m_error = errno;
            // The end of input and a read error both end the stream. The bytes held are still
            // returned as a last line by the check above.
            if (n <= 0) m_end = true;
        }
    }
    int Error() const { return m_error; }
    bool TooLong() const { return m_tooLong; }

  private:
    bool TooLongLine() {
        m_tooLong = m_end = true;
        // Swapping with an empty string gives back the buffer's memory, which may be hundreds of
        // MiB, not just its length.
        std::string().swap(m_data);
        return false;
    }
    // Each read asks for 256 KiB.
    static constexpr size_t kPiece = 256 * 1024;
    int m_fd;
    std::string m_data;
    size_t m_start = 0;
    // It is an index into m_data counted after the last erase; it stays valid because new data is
    // only appended after it.
    size_t m_scanned = 0;  // no line end before this position (from m_start)
    bool m_end = false;
    bool m_tooLong = false;
    int m_error = 0;
};

// Runs a JSON batch from a file or stdin. Each line is answered through BatchLine, and the answers
// are buffered in Output and flushed whenever the reader may wait.
int RunBatch(yvhost::Host& host, const std::string& file) {
    int fd = STDIN_FILENO;
    if (file != "-") {
        // A file that cannot be opened is a usage error (status 2), unlike a read error part-way
        // through (status 1).
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Usage("cannot read " + file + ": " + std::strerror(errno));
    }
    // Answers are buffered, and all go out before the batch waits for input: one write for many
    // lines when they come in bulk, each answer at once when a caller sends one line at a time.
    Output out(STDOUT_FILENO);
    LineReader in(fd);
    std::string_view line;
    size_t number = 0;
    // The batch stops at the first failed write to stdout, at the end of input, at a read error or
    // at a line that is too long.
    while (out.Error() == 0 && in.Next(&line, [&] { out.Flush(); })) {
        ++number;
        // A line that is blank or only spaces and tabs is skipped, and so is one whose first other
        // character is '#'. Each still counts in `number`.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string answer;
        try {
            answer = BatchLine(host, line);
        } catch (const std::bad_alloc&) {  // this line only: the batch goes on
            answer = JsonUsage("not enough memory for this line");
        }
        // Successful "set" and "variables" lines answer nothing; BatchLine returns an empty string
        // for them.
        if (answer.empty()) continue;  // a settings line
        out.Put(answer);
        out.Put("\n");
    }
    // Everything buffered is written before any message on stderr, so the answers to the lines
    // before a failure come first.
    out.Flush();
    if (fd != STDIN_FILENO) ::close(fd);
    // Every answer computed so far is out (flushed above) before the batch reports why it stops.
    if (in.TooLong()) {
        // `number` counts the lines returned so far, so the line too long to be returned is number
        // + 1.
        std::fprintf(stderr,
                     "yv: line %zu of %s is longer than %zu bytes, the longest batch line; the "
                     "batch stops there\n",
                     number + 1, file == "-" ? "standard input" : file.c_str(), kMaxBatchLine);
        return kExitError;
    }
    // A read error part-way through stops the batch with status 1, after the answers to the lines
    // read before it.
    if (in.Error() != 0) {
        std::fprintf(stderr, "yv: cannot read %s: %s\n", file.c_str(), std::strerror(in.Error()));
        return kExitError;
    }
    // A failed write to stdout is reported last, with status 1 and no file to remove.
    if (out.Error() != 0) return WriteFailure(std::string(), out.Error(), false);
    return kExitOk;
}

// -------------------------------------------------------------------------- listings
int List(const yvhost::Host& host, const std::string& what) {
    // The catalogue of the loaded library; every listing is built from it in one string and
    // written with one call.
    const auto& cat = host.catalogue();
    std::string out;
    if (what == "functions") {
        for (const auto& f : cat.functions) {
            out += yvhost::WideToUtf8(f.name) + "\t" + std::to_string(f.syntaxes.size());
            // The mark (U+2020 in UTF-8) follows the syntax count when the function is not
            // available on this platform.
            if (!f.Available()) out += "\t\xE2\x80\xA0";
            out += "\n";
        }
    } else if (what == "constants") {
        for (const auto& c : cat.constants) {
            out += yvhost::WideToUtf8(c.name) + "\t";
            // String constants print as JSON strings, so quotes and control characters stay on one
            // line. Integer constants print as decimals, and any other type prints as "-".
            if (c.type == yvhost::Constant::kWideString)
                yvhost::json::AppendString(&out, c.text);
            else if (c.type == yvhost::Constant::kInteger)
                out += std::to_string(c.integer);
            else
                out += "-";
            out += "\n";
        }
    } else if (what == "variables") {
        for (const auto& v : cat.variables)
            out += yvhost::WideToUtf8(v.name) + "\t" + yvhost::TypeWords(v.type) + "\t" +
                   std::to_string(v.number) + "\n";
    } else {
        // An unknown kind is a usage error, found only after the library has loaded.
        return Usage("--list takes functions, constants or variables");
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

int ShowSyntax(const yvhost::Host& host, const std::string& name) {
    // Find may return several entries for one name; the syntaxes of each are listed in turn.
    const auto entries = host.catalogue().Find(yvhost::Utf8ToWide(name));
    if (entries.empty()) return Usage("unknown function: " + name);
    std::string out;
    for (const auto* f : entries) {
        for (const auto& s : f->syntaxes) {
            out += name + " syntax " + std::to_string(s.number) + ": (";
            for (size_t i = 0; i < s.params.size(); ++i) {
                if (i) out += ", ";
                out += yvhost::TypeWords(s.params[i].code);
                // A repeated last parameter gets "...", e.g. "(integer, string...)".
                if (s.repeated && i + 1 == s.params.size()) out += "...";
            }
            out += ") -> " + yvhost::TypeWords(s.result.code);
            // Unavailable syntaxes are still listed, but marked.
            if (!s.available) out += "  [not available on this platform]";
            out += "\n";
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

}  // namespace

// Reads the options up to the function name, checks which combinations are allowed, loads the
// library, writes the --var variables, runs one listing, batch or call, then checks stdout and
// unloads.
int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    // With no arguments at all, the help text goes to stderr with status 2.
    if (a.empty()) {  // nothing asked: how to ask
        std::fputs(kHelp, stderr);
        return kExitUsage;
    }
    int syntaxNumber = -1;
    std::string outFile, batch, list, syntaxOf, lang = "fr";
    bool json = false, ansi = false, doList = false;
    std::vector<std::pair<std::string, std::string>> variables;  // --var NAME=VALUE
    size_t i = 0;
    for (; i < a.size(); ++i) {
        const std::string& o = a[i];
        // Takes the option's value from the next argument and moves `i` past it; false when the
        // option is the last argument.
        auto value = [&](std::string* dst) {
            if (i + 1 >= a.size()) return false;
            *dst = a[++i];
            return true;
        };
        // "--" ends the options, so a function name that starts with '-' can still be given.
        if (o == "--") {
            ++i;
            break;
        } else if (o == "--help" || o == "-h") {
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else if (o == "--version") {
            std::fputs("yv " YV_VERSION "\n", stdout);
            return kExitOk;
        } else if (o == "--syntax-number") {
            std::string n;
            // The number must parse as a 32-bit integer and must not be negative; e.g.
            // "--syntax-number 1" picks the second syntax --syntax shows.
            const auto parsed = value(&n) ? yvhost::ParseInteger(n, 32) : std::nullopt;
            if (!parsed || *parsed < 0) return Usage("--syntax-number takes a number from 0");
            syntaxNumber = static_cast<int>(*parsed);
        } else if (o == "-o") {
            if (!value(&outFile)) return Usage("-o takes a file name");
        } else if (o == "--ansi") {
            ansi = true;
        } else if (o == "--lang") {
            std::string name;
            const auto choice = value(&name) ? yvhost::ParseLanguageChoice(name) : std::nullopt;
            if (!choice) return Usage("--lang takes fr, en or a locale name such as fr_BE");
            lang = choice->language;
            if (!choice->locale.empty()) yvhost::SetUserLocale(choice->locale);
        } else if (o == "--json") {
            json = true;
        } else if (o == "--batch") {
            if (!value(&batch)) return Usage("--batch takes a file name or -");
        } else if (o == "--list") {
            doList = true;
            list = "functions";
            // --list takes a kind only when the next argument does not start with '-'. "yv --list
            // --lang en" lists functions and still reads --lang.
            if (i + 1 < a.size() && a[i + 1].rfind("-", 0) != 0) list = a[++i];
        } else if (o == "--var") {
            std::string assignment;
            // An empty name ("=x") or no '=' at all is refused. The value may be empty, and only
            // the first '=' splits, so "A=b=c" writes "b=c" to A.
            const size_t eq = value(&assignment) ? assignment.find('=') : std::string::npos;
            if (eq == std::string::npos || eq == 0) return Usage("--var takes NAME=VALUE");
            variables.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
        } else if (o == "--syntax") {
            if (!value(&syntaxOf)) return Usage("--syntax takes a function name");
        } else if (const int item = yvhost::Project::OptionItem(o); item >= 0) {
            std::string name;
            if (!value(&name)) return Usage(o + " takes a name");
            // SetItem refuses a name with "/" or one that is ".."; the message says so.
            if (!yvhost::Project::SetItem(item, yvhost::Utf8ToWide(name)))
                return Usage(o + " takes one folder or file name: no \"/\", not \"..\"");
        } else if (o.size() > 1 && o[0] == '-') {
            return Usage("unknown option " + o + " (see --help)");
        } else {
            // The first argument that is not an option is the function name. Everything after it,
            // even text starting with '-', is passed as an argument.
            break;
        }
    }
    // `rest` is the function name followed by its arguments. It must be empty for --list, --syntax
    // and --batch, and non-empty otherwise.
    std::vector<std::string> rest(a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
    if (!batch.empty() && !json) return Usage("--batch needs --json");
    if (json && batch.empty()) return Usage("--json needs --batch FILE");
    if (!doList && syntaxOf.empty() && batch.empty() && rest.empty())
        return Usage("no function named (see --help)");
    if ((doList || !syntaxOf.empty() || !batch.empty()) && !rest.empty())
        return Usage("unexpected argument " + rest.front());

    yvhost::Host host;
    // The language and string mode are set before Load, so the library starts with them.
    host.settings().language = lang;
    host.settings().stringMode = ansi ? 1 : 0;
    // The process exits right after Unload, so the library is not unmapped.
    host.settings().keepLibraryMapped = true;  // yv exits right after unloading it
    std::string error;
    // A library that cannot be loaded exits with status 2 before any variable is written.
    if (!host.Load(&error)) {
        std::fprintf(stderr, "yv: %s\n", error.c_str());
        return kExitUsage;
    }
    // --var variables are written in the order given, after loading and before any listing, batch
    // or call. The first failure unloads and exits with status 2.
    for (const auto& [name, text] : variables)
        if (!host.WriteVariable(yvhost::Utf8ToWide(name), Value::FromText(yvhost::Utf8ToWide(text)),
                                &error)) {
            host.Unload();
            return Usage(error);
        }
    int status;
    if (doList)
        status = List(host, list);
    else if (!syntaxOf.empty())
        status = ShowSyntax(host, syntaxOf);
    else if (!batch.empty())
        status = RunBatch(host, batch);
    else {
        // Only a single call holds its result in the library's block; RunOne then writes it with
        // PutHeldResult. Batches and listings keep the default.
        host.settings().holdResultBlocks = true;  // results are written from their blocks
        status = RunOne(host, rest.front(), {rest.begin() + 1, rest.end()}, syntaxNumber, outFile);
    }
    // A late failure of stdout, such as buffered output that cannot be flushed, turns a success
    // into status 1. A usage error keeps status 2.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status != kExitUsage) {
        std::fprintf(stderr, "yv: cannot write the result: %s\n", std::strerror(errno));
        status = kExitError;
    }
    // Unload runs on every path after a successful load, whatever the status.
    host.Unload();
    return status;
}
