// The host's clipboard, for tests: formats 1 (8-bit text, Windows-1252 bytes), 13 (wide text,
// wchar_t units), 3 (bytes); an image is held by its size only.  Setting one format replaces
// every other.
#pragma once

#include <cstdint>
#include <string>

namespace yvhost {

struct Clipboard {
    static void Clear();
    static void Set(int format, std::string bytes);
    static bool Get(int format, std::string* bytes);
    static void SetImage(int32_t hauteur, int32_t largeur);
    static bool Image(int32_t* hauteur, int32_t* largeur);
};

}  // namespace yvhost
