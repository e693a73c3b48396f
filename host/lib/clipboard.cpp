// The host's clipboard: one content per format (8-bit text, wide text, bytes) plus an image
// size, kept for the process.  The library reaches it through the exported yvhost_PressePapier*
// functions (convention in src/datautil/hote_services.h); tests through yvhost::Clipboard.
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "yvhost/clipboard.h"

namespace yvhost {

namespace {
// State shared by the Clipboard methods and the exported functions; each takes m before touching
// formats or the image size, so calls from several threads do not interleave inside one operation.
struct Etat {
    std::mutex m;
    std::map<int, std::string> formats;  // format -> bytes
    int32_t hauteur = 0, largeur = 0;
};
// A function-local static is built on first use, so the state exists whichever entry point the
// process reaches first.
Etat& E() {
    static Etat e;
    return e;
}
}  // namespace

void Clipboard::Clear() {
    std::lock_guard l(E().m);
    E().formats.clear();
    E().hauteur = E().largeur = 0;
}

// Setting an image drops every stored format, so the clipboard holds either an image size or byte
// contents, never both.
void Clipboard::SetImage(int32_t hauteur, int32_t largeur) {
    std::lock_guard l(E().m);
    E().formats.clear();
    E().hauteur = hauteur;
    E().largeur = largeur;
}

bool Clipboard::Get(int format, std::string* bytes) {
    std::lock_guard l(E().m);
    auto it = E().formats.find(format);
    if (it == E().formats.end()) return false;
    *bytes = it->second;
    return true;
}

// Storing one format discards the other formats and the image size, so after Set the map holds
// exactly that one entry.
void Clipboard::Set(int format, std::string bytes) {
    std::lock_guard l(E().m);
    E().formats.clear();
    E().hauteur = E().largeur = 0;
    E().formats[format] = std::move(bytes);
}

}  // namespace yvhost

extern "C" __attribute__((visibility("default"))) int yvhost_PressePapierEcrit(int format,
                                                                               const void* data,
                                                                               uint32_t size,
                                                                               int append) {
    // Any other format number is refused with 0 and leaves the clipboard unchanged.
    if (format != 1 && format != 13 && format != 3) return 0;
    if (size && !data) return 0;
    std::string octets(static_cast<const char*>(data), size);
    std::string ancien;
    // With append, the new bytes go after those already stored for the same format; because Set
    // clears the rest, any other format is dropped.
    if (append && yvhost::Clipboard::Get(format, &ancien)) octets = ancien + octets;
    yvhost::Clipboard::Set(format, std::move(octets));
    return 1;
}

extern "C" __attribute__((visibility("default"))) int64_t yvhost_PressePapierLit(
    int format, void* dest, uint32_t capacity) {
    std::string octets;
    if (!yvhost::Clipboard::Get(format, &octets)) return -1;
    // The bytes are copied only when dest is given and they fit, but the size is returned either
    // way, so a caller can pass a null dest to learn the size and call again; -1 means the format
    // holds nothing.
    if (dest && octets.size() <= capacity) std::memcpy(dest, octets.data(), octets.size());
    return static_cast<int64_t>(octets.size());
}

extern "C" __attribute__((visibility("default"))) int yvhost_PressePapierImage(int32_t* hauteur,
                                                                               int32_t* largeur) {
    // Both output pointers may be null; the answer is still 1 or 0.
    int32_t h = 0, w = 0;
    bool image = yvhost::Clipboard::Image(&h, &w);
    if (hauteur) *hauteur = h;
    if (largeur) *largeur = w;
    return image ? 1 : 0;
}

namespace yvhost {
bool Clipboard::Image(int32_t* hauteur, int32_t* largeur) {
    std::lock_guard l(E().m);
    *hauteur = E().hauteur;
    *largeur = E().largeur;
    // A size with either dimension above zero counts as an image; Clear and Set leave both at
    // zero.
    return E().hauteur > 0 || E().largeur > 0;
}
}  // namespace yvhost
