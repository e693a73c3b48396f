// URLEncode, URLDecode, sCalculeCrc32 and sCalculeCrc16.
//
// URL encoding works on 8-bit text: a Unicode string is taken in code page 1252 (characters it
// lacks become "?"), an ANSI string or a buffer as its bytes.  URLDecode answers one byte per
// decoded character; the escaped HTML form of the euro sign becomes 0x80, its code page 1252
// byte.  sCalculeCrc32 runs over the value's bytes as stored (a Unicode string: its 32-bit code
// units) and returns the CRC's bits as a signed integer.  sCalculeCrc16 runs over a buffer's
// bytes, or a string's 8-bit characters followed by one zero byte, a Unicode string giving the
// low byte of each character.
#include <string>

#include "codec/crc.h"
#include "codec/text_encodings.h"
#include "frame/composante.h"
#include "frame/kit.h"

namespace {

namespace yc = yv::codec;

using yv::kit::Octets;
using yv::kit::Texte8;

}  // namespace

CXYString<wchar_t> CComposanteStandard::URLEncode(const STManipAUB& v) {
    return yv::kit::ChaineAscii(yc::URLEncode(Texte8(v), 0));  // the encoded text is ASCII
}

CXYString<char> CComposanteStandard::URLDecode(const STManipAUB& v) {
    return yv::kit::ChaineA(yc::URLDecode(Texte8(v)));
}

int32_t CComposanteStandard::sCalculeCrc32(const STManipAUB& v, int32_t nInit) {
    return static_cast<int32_t>(yc::Crc32(Octets(v), static_cast<uint32_t>(nInit)));
}

int32_t CComposanteStandard::sCalculeCrc16(const STManipAUB& v) {
    if (v.bEstBuffer()) return yc::Crc16(Octets(v));
    std::string s;
    if (v.bEstUnicode())
        for (int i = 0; i < v.nGetLongueur(); ++i) s.push_back(char(v.pszGetStringW()[i]));
    else
        s = yc::asText(Octets(v));
    s.push_back('\0');
    return yc::Crc16(yc::asBytes(s));
}
