// Regular expressions built from fuzz bytes: nested groups, alternatives, repetitions of
// groups, bounded counts and back-references to the groups opened so far (and to groups that
// do not exist).  Random text seldom forms such patterns; these reach the engine's costly
// cases (back-references inside repeated groups, repeated groups inside repeated groups).
#pragma once

#include <cstdint>
#include <string>

namespace yv::fuzz {

// `next()` gives the next byte of the input (0 once it is used up).  The pattern holds at most
// nine groups, nests them at most eight deep and stays under about 400 characters.  Without
// `references`, a back-reference becomes a plain letter.
template <class Next>
std::string NestedPattern(Next&& next, bool references = true) {
    struct Builder {
        Next& next;
        bool references;
        std::string out = {};
        int groups = 0;
        int budget = 48;  // pieces left

        void Quantifier() {
            switch (next() % 10) {
                case 0:
                    out += '*';
                    break;
                case 1:
                    out += '+';
                    break;
                case 2:
                    out += '?';
                    break;
                case 3:
                    out +=
                        "{" + std::to_string(next() % 4) + "," + std::to_string(next() % 6) + "}";
                    break;
                case 4:
                    out += "{" + std::to_string(next()) + "}";
                    break;
                case 5:
                    out += "{0,}";
                    break;
                default:
                    break;
            }
        }
        void Sequence(int depth) {
            const int n = 1 + next() % 4;
            for (int i = 0; i < n && budget > 0; ++i) {
                --budget;
                switch (next() % 9) {
                    case 0:
                    case 1:
                        out += "abx."[next() % 4];
                        break;
                    case 2: {
                        static const char* const kClasses[] = {
                            "[a-c]", "[^x]", "\\w", "\\W", "[[:alpha:]]", "\\b", "^", "$", "\\`"};
                        out += kClasses[next() % 9];
                        break;
                    }
                    case 3:
                    case 4:
                    case 5:
                        if (depth < 8 && groups < 9) {
                            ++groups;
                            out += '(';
                            Sequence(depth + 1);
                            if (next() % 3 == 0) {
                                out += '|';
                                Sequence(depth + 1);
                            }
                            out += ')';
                        } else {
                            out += 'a';
                        }
                        break;
                    case 6:
                    case 7:
                        if (!references) {
                            out += 'b';
                            break;
                        }
                        // A reference to a group opened so far (possibly the one still open),
                        // now and then to one that does not exist.
                        out += '\\';
                        out +=
                            char('1' + (groups > 0 && next() % 8 ? next() % groups : next() % 9));
                        break;
                    default:
                        out += '|';
                        break;
                }
                Quantifier();
            }
        }
    };
    Builder b{next, references};
    b.Sequence(0);
    return b.out;
}

}  // namespace yv::fuzz
