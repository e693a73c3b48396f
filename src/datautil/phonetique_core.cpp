// French phonetic key (see phonetique_core.h).
#include "datautil/phonetique_core.h"

namespace yv::phonetique {

namespace {

// Upper case without accents for U+0000..U+00FF; the multiplication and division signs,
// thorn and sharp s stay as they are.
constexpr wchar_t Majuscule(wchar_t c) {
    if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 32);
    if (c < 0xC0 || c > 0xFF) return c;
    if (c == 0xD7 || c == 0xF7 || c == 0xDE || c == 0xFE || c == 0xDF) return c;
    unsigned b = static_cast<unsigned>(c) & ~0x20u;  // fold the lower-case half onto the upper
    if (b <= 0xC6) return L'A';
    if (b == 0xC7) return L'C';
    if (b <= 0xCB) return L'E';
    if (b <= 0xCF) return L'I';
    if (b == 0xD0) return L'D';
    if (b == 0xD1) return L'N';
    if (b <= 0xD6 || b == 0xD8) return L'O';
    if (b <= 0xDC) return L'U';
    return L'Y';  // Ý, ý, ÿ
}

bool bVoyelle(wchar_t c) {
    return c == L'A' || c == L'E' || c == L'I' || c == L'O' || c == L'U' || c == L'Y';
}

bool bFinit(const std::wstring& s, std::wstring_view fin) {
    return s.size() >= fin.size() && std::wstring_view(s).substr(s.size() - fin.size()) == fin;
}

// Character at i, or 0 outside the text.
wchar_t At(const std::wstring& s, size_t i) {
    return i < s.size() ? s[i] : 0;
}

void RemplaceTout(std::wstring& s, std::wstring_view de, std::wstring_view par) {
    for (size_t p = s.find(de); p != std::wstring::npos; p = s.find(de, p + par.size()))
        s.replace(p, de.size(), par);
}

}  // namespace

std::wstring Cle(std::wstring_view texte) {
    std::wstring s;
    // 1. upper case without accents
    for (wchar_t c : texte) s += Majuscule(c);
    // 2. leading and trailing spaces
    size_t d = s.find_first_not_of(L' ');
    s.erase(0, d == std::wstring::npos ? s.size() : d);
    while (!s.empty() && s.back() == L' ') s.pop_back();
    if (s.empty()) return s;
    auto avantDernier = [&] { return s.size() >= 2 ? s[s.size() - 2] : wchar_t{0}; };
    // 3. final S, else the X of a final UX
    if (s.back() == L'S') {
        s.pop_back();
    } else if (bFinit(s, L"UX")) {
        s.pop_back();
    }
    // 4. final T after a vowel, N or M; final P after O or A
    if (!s.empty()) {
        wchar_t a = avantDernier();
        if (bVoyelle(a) || a == L'N' || a == L'M') {
            if (s.back() == L'T') {
                s.pop_back();
            } else if (s.back() == L'P' && (a == L'O' || a == L'A')) {
                s.pop_back();
            }
        }
    }
    // 5. the Z of a final EZ
    if (bFinit(s, L"EZ")) s.pop_back();
    // 6. final D after I, E, N or R
    if (!s.empty() && s.back() == L'D') {
        wchar_t a = avantDernier();
        if (a == L'I' || a == L'E' || a == L'N' || a == L'R') s.pop_back();
    }
    // 7. final D after O, or with A or U two places before it
    if (!s.empty() && s.back() == L'D') {
        wchar_t a2 = s.size() >= 3 ? s[s.size() - 3] : wchar_t{0};
        if (avantDernier() == L'O' || a2 == L'A' || a2 == L'U') s.pop_back();
    }
    // 8. the R of a final ER
    if (bFinit(s, L"ER")) s.pop_back();
    // 9. QU
    RemplaceTout(s, L"QU", L"K");
    // 10. final E
    if (!s.empty() && s.back() == L'E') s.pop_back();
    // 11. M between a vowel and P or B
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == L'M' && bVoyelle(s[i - 1]) && (s[i + 1] == L'P' || s[i + 1] == L'B'))
            s[i] = L'N';
    }
    // 12. Y and dashes
    for (wchar_t& c : s) {
        if (c == L'Y') c = L'I';
        if (c == L'-') c = L' ';
    }
    // 13. I after O
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == L'I' && s[i - 1] == L'O') s[i] = L'A';
    }
    // 14. EU
    RemplaceTout(s, L"EU", L"E");
    // 15. EAU, then AU not after E
    RemplaceTout(s, L"EAU", L"O");
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == L'A' && s[i + 1] == L'U' && (i == 0 || s[i - 1] != L'E')) s.replace(i, 2, L"O");
    }
    // 16. S between two vowels
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == L'S' && bVoyelle(s[i - 1]) && bVoyelle(s[i + 1])) s[i] = L'Z';
    }
    // 17. C before I or E, then every other C
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'C' && (At(s, i + 1) == L'I' || At(s, i + 1) == L'E')) s[i] = L'S';
    }
    for (wchar_t& c : s) {
        if (c == L'C') c = L'K';
    }
    // 18. EN or AN not followed by a vowel or N; 19. ON likewise
    auto nasale = [&](bool (*premiere)(wchar_t), wchar_t devient) {
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            wchar_t suite = At(s, i + 2);
            if (premiere(s[i]) && s[i + 1] == L'N' && !bVoyelle(suite) && suite != L'N')
                s.replace(i, 2, 1, devient);
        }
    };
    nasale([](wchar_t c) { return c == L'E' || c == L'A'; }, L'A');
    nasale([](wchar_t c) { return c == L'O'; }, L'O');
    // 20. AI
    RemplaceTout(s, L"AI", L"E");
    // 21. H removed, PH becomes F
    std::wstring t;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'H') continue;
        if (s[i] == L'P' && At(s, i + 1) == L'H') {
            t += L'F';
            continue;
        }
        t += s[i];
    }
    // 22. doubled letters
    s.clear();
    for (wchar_t c : t) {
        if (s.empty() || s.back() != c) s += c;
    }
    return s;
}

}  // namespace yv::phonetique
