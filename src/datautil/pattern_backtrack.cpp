#include "datautil/pattern_backtrack.h"

#include <regex.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

namespace yv::du::backtrack {

namespace {

static_assert(kSyntax == (RE_CHAR_CLASSES | RE_DOT_NEWLINE | RE_INTERVALS | RE_NO_BK_BRACES |
                          RE_NO_BK_PARENS | RE_NO_BK_VBAR | RE_UNMATCHED_RIGHT_PAREN_ORD));

// Largest repetition count the C library accepts.
constexpr int32_t kDupMax = 0x7fff;
// Loops that may go round through an anchor without consuming anything, at most.
constexpr size_t kMaxAnchoredLoops = 64;
// Tree nodes of one pattern at most (the size estimate of pattern.cpp keeps real patterns far
// below: 100,000 elements once counts are expanded).
constexpr size_t kMaxTreeNodes = 2'000'000;

// Contexts an anchor asks for, on the character before its position and on the one after.
enum : uint16_t {
    kPrevWord = 0x01,
    kPrevNotWord = 0x02,
    kNextWord = 0x04,
    kNextNotWord = 0x08,
    kPrevNewline = 0x10,
    kNextNewline = 0x20,
    kPrevBegBuf = 0x40,
    kNextEndBuf = 0x80,
    kWordDelim = 0x100,     // "\b": read as (word start | word end)
    kNotWordDelim = 0x200,  // "\B": read as (inside a word | outside words)
};
constexpr uint16_t kInsideWord = kPrevWord | kNextWord;
constexpr uint16_t kWordFirst = kPrevNotWord | kNextWord;
constexpr uint16_t kWordLast = kPrevWord | kNextNotWord;
constexpr uint16_t kInsideNotWord = kPrevNotWord | kNextNotWord;

// ------------------------------------------------------------------------------------ tokens

enum class Tok : uint8_t {
    End,
    Char,
    Alt,
    Star,
    Plus,
    Question,
    OpenDup,
    CloseDup,
    Open,
    Close,
    Bracket,
    Period,
    Backref,
    Anchor,
    Class,  // \w \W \s \S
    BackSlash,
};

struct Token {
    Tok type = Tok::End;
    uint8_t c = 0;      // the byte (translated, except after a backslash)
    int32_t value = 0;  // group of a back-reference, context of an anchor
    size_t pos = 0, len = 0;
};

class Reader {
  public:
    Reader(std::string_view p, const unsigned char* tr) : m_p(p), m_tr(tr) {}

    Token Fetch(bool caretHere) {
        Token t = Peek(caretHere);
        m_i += t.len;
        return t;
    }
    std::string_view Text(const Token& t) const { return m_p.substr(t.pos, t.len); }

    // Reads the rest of the bracket list whose "[" is `t` (a token of one byte, like every "["
    // where no list is expected, as inside a repetition count).  False when it does not end.
    bool Bracket(Token& t) {
        m_i = t.pos;
        t.len = BracketLength();
        m_i = t.pos + t.len;
        return t.len > 0;
    }

  private:
    uint8_t T(size_t i) const {
        const auto c = static_cast<uint8_t>(m_p[i]);
        return m_tr ? m_tr[c] : c;
    }

    Token Peek(bool caretHere) const {
        Token t;
        t.pos = m_i;
        const size_t n = m_p.size();
        if (m_i >= n) return t;
        const uint8_t c = T(m_i);
        t.c = c;
        t.len = 1;
        if (c == '\\') {
            if (m_i + 1 >= n) {
                t.type = Tok::BackSlash;
                return t;
            }
            // The byte after a backslash is taken untranslated.
            const auto c2 = static_cast<uint8_t>(m_p[m_i + 1]);
            t.c = c2;
            t.len = 2;
            t.type = Tok::Char;
            switch (c2) {
                case '1':
                case '2':
                case '3':
                case '4':
                case '5':
                case '6':
                case '7':
                case '8':
                case '9':
                    t.type = Tok::Backref;
                    t.value = c2 - '1';
                    break;
                case '<':
                    Anchor(t, kWordFirst);
                    break;
                case '>':
                    Anchor(t, kWordLast);
                    break;
                case 'b':
                    Anchor(t, kWordDelim);
                    break;
                case 'B':
                    Anchor(t, kNotWordDelim);
                    break;
                case '`':
                    Anchor(t, kPrevBegBuf);
                    break;
                case '\'':
                    Anchor(t, kNextEndBuf);
                    break;
                case 'w':
                case 'W':
                case 's':
                case 'S':
                    t.type = Tok::Class;
                    break;
                default:
                    break;
            }
            return t;
        }
        t.type = Tok::Char;
        switch (c) {
            case '|':
                t.type = Tok::Alt;
                break;
            case '*':
                t.type = Tok::Star;
                break;
            case '+':
                t.type = Tok::Plus;
                break;
            case '?':
                t.type = Tok::Question;
                break;
            case '{':
                t.type = Tok::OpenDup;
                break;
            case '}':
                t.type = Tok::CloseDup;
                break;
            case '(':
                t.type = Tok::Open;
                break;
            case ')':
                t.type = Tok::Close;
                break;
            case '.':
                t.type = Tok::Period;
                break;
            case '[':
                t.type = Tok::Bracket;
                break;
            case '^':
                // An anchor at the start of the pattern, after "(" and after "|".
                if (caretHere || m_i == 0) Anchor(t, kPrevNewline);
                break;
            case '$':
                // An anchor at the end of the pattern and before "|" or ")".
                if (m_i + 1 == n || T(m_i + 1) == '|' || T(m_i + 1) == ')') Anchor(t, kNextNewline);
                break;
            default:
                break;
        }
        return t;
    }

    static void Anchor(Token& t, uint16_t ctx) {
        t.type = Tok::Anchor;
        t.value = ctx;
    }

    // Length of the bracket list starting at m_i ("[" included, "]" included); 0 when it does
    // not end.  A "]" right after "[" or "[^" is a member; "[:", "[." and "[=" open a name that
    // runs to ":]", ".]" or "=]".
    size_t BracketLength() const {
        const size_t n = m_p.size();
        size_t j = m_i + 1;
        if (j < n && T(j) == '^') ++j;
        bool bFirst = true;
        while (j < n) {
            const uint8_t c = T(j);
            if (c == '[' && j + 1 < n && (T(j + 1) == ':' || T(j + 1) == '.' || T(j + 1) == '=')) {
                const uint8_t delim = T(j + 1);
                size_t k = j + 2;
                while (k + 1 < n && !(T(k) == delim && T(k + 1) == ']')) ++k;
                if (k + 1 >= n) return 0;
                j = k + 2;
            } else if (c == ']' && !bFirst) {
                return j + 1 - m_i;
            } else {
                ++j;
            }
            bFirst = false;
        }
        return 0;
    }

    std::string_view m_p;
    const unsigned char* m_tr;
    size_t m_i = 0;
};

// ------------------------------------------------------------------------------------ tree

enum class N : uint8_t { Char, Set, Backref, Anchor, Subexp, Concat, Alt, Star, End, Open, Close };

struct TNode {
    N type;
    bool opt = false;   // a group made optional by the repetition right after it
    int32_t value = 0;  // byte, set text, group, context
    int32_t left = -1, right = -1, parent = -1;
    int32_t first = -1, next = -1, index = -1;
    bool anchored = false;  // the subtree holds an anchor
    bool nullable = false;  // the subtree may match the empty text without a back-reference
};

// What a pattern reads to, before the character sets are made.
struct Parsed {
    std::vector<TNode> t;
    std::vector<std::string> setTexts;
    int32_t root = -1;
    int32_t nsub = 0;
    std::vector<int32_t> map;  // group -> group whose registers it shares
    Shape::State state = Shape::State::Unreadable;
    bool backref = false;
};

class TreeBuilder {
  public:
    // Without `sets`, set atoms all share one number (enough to measure the pattern).
    TreeBuilder(std::string_view p, const unsigned char* tr, bool sets)
        : m_r(p, tr), m_bSets(sets) {
        m_out.t.reserve(std::min<size_t>(p.size(), 4096) * 3 + 8);
    }

    Parsed Build() {
        if (!Parse()) {
            if (m_bTooDeep) m_out.state = Shape::State::TooDeep;
            if (m_out.t.size() > kMaxTreeNodes) m_out.state = Shape::State::TooLarge;
            return std::move(m_out);
        }
        Optimize();
        Lower();
        Number();
        m_out.state = m_out.t.size() <= kMaxTreeNodes ? Shape::State::Ok : Shape::State::TooLarge;
        return std::move(m_out);
    }

  private:
    std::vector<TNode>& T() { return m_out.t; }

    int32_t Mk(N type, int32_t left = -1, int32_t right = -1, int32_t value = 0) {
        auto& t = T();
        const auto id = static_cast<int32_t>(t.size());
        TNode n{type};
        n.left = left;
        n.right = right;
        n.value = value;
        t.push_back(n);
        if (left >= 0) t[static_cast<size_t>(left)].parent = id;
        if (right >= 0) t[static_cast<size_t>(right)].parent = id;
        return id;
    }
    TNode& At(int32_t i) { return T()[static_cast<size_t>(i)]; }

    int32_t SetOf(std::string_view text) {
        if (!m_bSets) return 0;
        auto it = m_sets.find(std::string(text));
        if (it != m_sets.end()) return it->second;
        const auto id = static_cast<int32_t>(m_out.setTexts.size());
        m_out.setTexts.emplace_back(text);
        m_sets.emplace(std::string(text), id);
        return id;
    }

    // Deep copy of a subtree (tokens, group numbers and optional marks included).
    int32_t Dup(int32_t root) {
        int32_t copyRoot = -1;
        // Source node, parent of its copy, and on which side of it the copy goes.
        std::vector<std::tuple<int32_t, int32_t, int>> st{{root, -1, 0}};
        while (!st.empty()) {
            auto [src, parent, s] = st.back();
            st.pop_back();
            const TNode o = At(src);
            const int32_t c = Mk(o.type, -1, -1, o.value);
            At(c).opt = o.opt;
            At(c).parent = parent;
            if (parent < 0)
                copyRoot = c;
            else if (s == 0)
                At(parent).left = c;
            else
                At(parent).right = c;
            if (o.right >= 0) st.emplace_back(o.right, c, 1);
            if (o.left >= 0) st.emplace_back(o.left, c, 0);
            if (T().size() > kMaxTreeNodes) return -2;
        }
        return copyRoot;
    }

    struct Frame {
        int32_t alt = -1;
        int32_t branch = -1;
        int nAlt = 0;
        int32_t group = -1;
    };

    static void Append(Frame& f, int32_t atom, TreeBuilder& b) {
        if (atom < 0) return;
        f.branch = f.branch < 0 ? atom : b.Mk(N::Concat, f.branch, atom);
    }
    int32_t Finish(const Frame& f) { return f.nAlt == 0 ? f.branch : Mk(N::Alt, f.alt, f.branch); }

    bool Parse() {
        std::vector<Frame> st(1);
        Token tok = m_r.Fetch(true);
        int32_t result = -1;
        for (;;) {
            if (T().size() > kMaxTreeNodes) return false;
            Frame& f = st.back();
            const bool nested = st.size() > 1;
            int32_t atom = -1;
            if (tok.type == Tok::Alt) {
                f.alt = f.nAlt++ == 0 ? f.branch : Mk(N::Alt, f.alt, f.branch);
                f.branch = -1;
                tok = m_r.Fetch(true);
                continue;
            }
            if (tok.type == Tok::End) {
                if (nested) return false;
                result = Finish(f);
                break;
            }
            if (tok.type == Tok::Close && nested) {
                const int32_t body = Finish(f);
                const int32_t g = f.group;
                st.pop_back();
                atom = Mk(N::Subexp, body, -1, g);
                tok = m_r.Fetch(false);
            } else {
                switch (tok.type) {
                    case Tok::Open: {
                        const int32_t g = m_out.nsub++;
                        tok = m_r.Fetch(true);
                        if (tok.type == Tok::Close) {
                            atom = Mk(N::Subexp, -1, -1, g);
                            break;
                        }
                        if (st.size() > kMaxNesting) {
                            m_bTooDeep = true;
                            return false;
                        }
                        Frame inner;
                        inner.group = g;
                        st.push_back(inner);
                        continue;
                    }
                    case Tok::Char:
                    case Tok::Close:  // an unmatched ")" is an ordinary character
                    case Tok::Star:   // so is an operator with nothing before it
                    case Tok::Plus:
                    case Tok::Question:
                    case Tok::OpenDup:
                    case Tok::CloseDup:
                        atom = Mk(N::Char, -1, -1, tok.c);
                        break;
                    case Tok::Bracket:
                        if (!m_r.Bracket(tok)) return false;
                        [[fallthrough]];
                    case Tok::Period:
                    case Tok::Class:
                        atom = Mk(N::Set, -1, -1, SetOf(m_r.Text(tok)));
                        break;
                    case Tok::Backref:
                        if (tok.value >= m_out.nsub) return false;
                        m_out.backref = true;
                        atom = Mk(N::Backref, -1, -1, tok.value);
                        break;
                    case Tok::Anchor: {
                        // An anchor takes no repetition: a "*" after it is an ordinary character.
                        if (tok.value == kWordDelim)
                            atom = Mk(N::Alt, Mk(N::Anchor, -1, -1, kWordFirst),
                                      Mk(N::Anchor, -1, -1, kWordLast));
                        else if (tok.value == kNotWordDelim)
                            atom = Mk(N::Alt, Mk(N::Anchor, -1, -1, kInsideWord),
                                      Mk(N::Anchor, -1, -1, kInsideNotWord));
                        else
                            atom = Mk(N::Anchor, -1, -1, tok.value);
                        tok = m_r.Fetch(false);
                        Append(st.back(), atom, *this);
                        continue;
                    }
                    default:
                        return false;
                }
                tok = m_r.Fetch(false);
            }
            while (tok.type == Tok::Star || tok.type == Tok::Plus || tok.type == Tok::Question ||
                   tok.type == Tok::OpenDup) {
                bool bOk = true;
                atom = Repeat(atom, tok, bOk);
                if (!bOk) return false;
            }
            Append(st.back(), atom, *this);
        }
        const int32_t end = Mk(N::End);
        m_out.root = result < 0 ? end : Mk(N::Concat, result, end);
        return true;
    }

    // Digits of a repetition count up to "," or "}": -1 when there are none, -2 when the count
    // is not a number or the pattern ends.
    int32_t Number(Token& tok) {
        int32_t num = -1;
        for (;;) {
            tok = m_r.Fetch(false);
            const uint8_t c = tok.c;
            if (tok.type == Tok::End) return -2;
            if (tok.type == Tok::CloseDup || c == ',') break;
            num = (tok.type != Tok::Char || c < '0' || c > '9' || num == -2) ? -2
                  : num == -1                                                ? c - '0'
                              : std::min(kDupMax + 1, num * 10 + c - '0');
        }
        return num;
    }

    // "x*", "x+", "x?", "x{m,n}": "x{m,n}" becomes m copies of x then n-m nested optional ones.
    int32_t Repeat(int32_t elem, Token& tok, bool& ok) {
        int32_t start, end;
        if (tok.type == Tok::OpenDup) {
            end = 0;
            start = Number(tok);
            if (start == -1) {
                if (tok.type == Tok::Char && tok.c == ',')
                    start = 0;
                else
                    return ok = false, -1;
            }
            if (start != -2)
                end = tok.type == Tok::CloseDup                 ? start
                      : (tok.type == Tok::Char && tok.c == ',') ? Number(tok)
                                                                : -2;
            if (start == -2 || end == -2) return ok = false, -1;
            if ((end != -1 && start > end) || tok.type != Tok::CloseDup) return ok = false, -1;
            if (kDupMax < (end == -1 ? start : end)) return ok = false, -1;
        } else {
            start = tok.type == Tok::Plus ? 1 : 0;
            end = tok.type == Tok::Question ? 1 : -1;
        }
        tok = m_r.Fetch(false);
        if (elem < 0) return -1;
        if (start == 0 && end == 0) return -1;
        int32_t tree = -1, old = -1;
        if (start > 0) {
            tree = elem;
            for (int32_t i = 2; i <= start; ++i) {
                elem = Dup(elem);
                if (elem < 0) return ok = false, -1;
                tree = Mk(N::Concat, tree, elem);
            }
            if (start == end) return tree;
            elem = Dup(elem);
            if (elem < 0) return ok = false, -1;
            old = tree;
        }
        if (At(elem).type == N::Subexp) At(elem).opt = true;
        tree = Mk(end == -1 ? N::Star : N::Alt, elem, -1);
        for (int32_t i = start + 2; i <= end; ++i) {
            elem = Dup(elem);
            if (elem < 0) return ok = false, -1;
            tree = Mk(N::Concat, tree, elem);
            tree = Mk(N::Alt, tree, -1);
        }
        if (old >= 0) tree = Mk(N::Concat, old, tree);
        return tree;
    }

    // Visits in the C library's orders, through parent links (the trees are deep).
    template <class F>
    void Preorder(F fn) {
        int32_t node = m_out.root;
        for (;;) {
            fn(node);
            if (At(node).left >= 0) {
                node = At(node).left;
                continue;
            }
            int32_t prev = -1;
            while (At(node).right == prev || At(node).right < 0) {
                prev = node;
                node = At(node).parent;
                if (node < 0) return;
            }
            node = At(node).right;
        }
    }
    template <class F>
    void Postorder(F fn) {
        int32_t node = m_out.root;
        for (;;) {
            while (At(node).left >= 0 || At(node).right >= 0)
                node = At(node).left >= 0 ? At(node).left : At(node).right;
            int32_t prev;
            do {
                fn(node);
                if (At(node).parent < 0) return;
                prev = node;
                node = At(node).parent;
            } while (At(node).right == prev || At(node).right < 0);
            node = At(node).right;
        }
    }

    // A group whose whole body is another group shares that group's registers: "((a))" has one
    // pair of them, reported for both groups.  Back-references follow.
    void Optimize() {
        m_out.map.resize(static_cast<size_t>(m_out.nsub));
        for (int32_t i = 0; i < m_out.nsub; ++i) m_out.map[static_cast<size_t>(i)] = i;
        if (m_out.nsub == 0) return;
        auto& map = m_out.map;
        Preorder([&](int32_t id) {
            TNode& n = At(id);
            if (n.type == N::Backref) {
                n.value = map[static_cast<size_t>(n.value)];
            } else if (n.type == N::Subexp && n.left >= 0 && At(n.left).type == N::Subexp) {
                const int32_t other = At(n.left).value;
                const int32_t inner = At(n.left).left;
                At(id).left = inner;
                if (inner >= 0) At(inner).parent = id;
                map[static_cast<size_t>(other)] = map[static_cast<size_t>(At(id).value)];
            }
        });
    }

    // Each group becomes its opening node, its body and its closing node.
    int32_t LowerOne(int32_t sub) {
        const TNode s = At(sub);
        const int32_t open = Mk(N::Open, -1, -1, s.value);
        const int32_t close = Mk(N::Close, -1, -1, s.value);
        At(open).opt = At(close).opt = s.opt;
        const int32_t tree1 = s.left >= 0 ? Mk(N::Concat, s.left, close) : close;
        return Mk(N::Concat, open, tree1);
    }
    void Lower() {
        Postorder([&](int32_t id) {
            const int32_t l = At(id).left;
            if (l >= 0 && At(l).type == N::Subexp) {
                const int32_t n = LowerOne(l);
                At(id).left = n;
                At(n).parent = id;
            }
            const int32_t r = At(id).right;
            if (r >= 0 && At(r).type == N::Subexp) {
                const int32_t n = LowerOne(r);
                At(id).right = n;
                At(n).parent = id;
            }
        });
    }

    // Node numbers in post-order (concatenations take none), first node of each subtree, and
    // the node that follows each one.
    void Number() {
        int32_t count = 0;
        Postorder([&](int32_t id) {
            TNode& n = At(id);
            n.anchored = n.type == N::Anchor || (n.left >= 0 && At(n.left).anchored) ||
                         (n.right >= 0 && At(n.right).anchored);
            const bool l = n.left < 0 || At(n.left).nullable;
            const bool r = n.right < 0 || At(n.right).nullable;
            switch (n.type) {
                case N::Char:
                case N::Set:
                case N::Backref:
                case N::End:
                    n.nullable = false;
                    break;
                case N::Alt:
                    n.nullable = l || r;
                    break;
                case N::Star:
                    n.nullable = true;
                    break;
                default:
                    n.nullable = l && r;
                    break;
            }
            if (n.type == N::Concat) {
                n.first = At(n.left).first;
                n.index = At(n.left).index;
            } else {
                n.first = id;
                n.index = count++;
            }
        });
        Preorder([&](int32_t id) {
            const TNode n = At(id);
            switch (n.type) {
                case N::Star:
                    At(n.left).next = id;
                    break;
                case N::Concat:
                    At(n.left).next = At(n.right).first;
                    At(n.right).next = n.next;
                    break;
                default:
                    if (n.left >= 0) At(n.left).next = n.next;
                    if (n.right >= 0) At(n.right).next = n.next;
                    break;
            }
        });
    }

    Reader m_r;
    Parsed m_out;
    std::map<std::string, int32_t> m_sets;
    bool m_bSets;
    bool m_bTooDeep = false;
};

}  // namespace

// ------------------------------------------------------------------------------------ automaton

// Named (not anonymous): Program::Impl holds these.
namespace detail {

enum class K : uint8_t { Set, Backref, Anchor, Open, Close, Branch, End };

struct Node {
    K kind;
    bool opt = false;
    bool loop = false;         // a "*" whose body may match nothing: a cycle without consuming
    bool anchored = false;     // ... with an anchor on that cycle
    int32_t value = 0;         // set, group (register = group + 1), context
    int32_t d1 = -1, d2 = -1;  // next node(s); d2 only for a branch with two ways
};

inline bool Epsilon(K k) {
    return k == K::Anchor || k == K::Open || k == K::Close || k == K::Branch;
}

using ByteSet = std::array<bool, 256>;

}  // namespace detail
using namespace detail;

struct Program::Impl {
    std::vector<Node> nodes;
    int32_t init = 0;
    int32_t nsub = 0;
    std::vector<int32_t> map;
    std::vector<ByteSet> sets;
    std::array<uint8_t, 256> tr{};
    ByteSet word{};
    bool hasOpt = false;
    std::vector<int32_t> referenced;  // registers read by back-references

    bool Link(const Parsed& p) {
        nodes.clear();
        int32_t count = 0;
        for (const TNode& n : p.t)
            if (n.index >= 0 && n.type != N::Concat) count = std::max(count, n.index + 1);
        nodes.assign(static_cast<size_t>(count), Node{K::End});
        auto idx = [&](int32_t tree) {
            return tree < 0 ? -1 : p.t[static_cast<size_t>(tree)].index;
        };
        auto first = [&](int32_t tree) { return idx(p.t[static_cast<size_t>(tree)].first); };
        for (size_t i = 0; i < p.t.size(); ++i) {
            const TNode& n = p.t[i];
            if (n.type == N::Concat || n.index < 0 || n.type == N::Subexp) continue;
            // A node left out of the final tree (a copy dropped by "{0}") has no successor.
            Node& o = nodes[static_cast<size_t>(n.index)];
            o.value = n.value;
            o.opt = n.opt;
            switch (n.type) {
                case N::Char:
                case N::Set:
                    o.kind = K::Set;
                    o.d1 = idx(n.next);
                    break;
                case N::Backref:
                    o.kind = K::Backref;
                    o.d1 = idx(n.next);
                    referenced.push_back(n.value + 1);
                    break;
                case N::Anchor:
                    o.kind = K::Anchor;
                    o.d1 = idx(n.next);
                    break;
                case N::Open:
                    o.kind = K::Open;
                    o.d1 = idx(n.next);
                    break;
                case N::Close:
                    o.kind = K::Close;
                    o.d1 = idx(n.next);
                    hasOpt |= n.opt;
                    break;
                case N::Alt:
                case N::Star: {
                    o.kind = K::Branch;
                    o.loop = n.type == N::Star && p.t[static_cast<size_t>(n.left)].nullable;
                    o.anchored = o.loop && n.anchored;
                    const int32_t l = n.left >= 0 ? first(n.left) : idx(n.next);
                    const int32_t r = n.right >= 0 ? first(n.right) : idx(n.next);
                    o.d1 = std::min(l, r);
                    o.d2 = l == r ? -1 : std::max(l, r);
                    if (o.d1 < 0) return false;
                    break;
                }
                case N::End:
                    o.kind = K::End;
                    break;
                default:
                    return false;
            }
            if (o.kind != K::End && o.d1 < 0) return false;
        }
        std::sort(referenced.begin(), referenced.end());
        referenced.erase(std::unique(referenced.begin(), referenced.end()), referenced.end());
        init = first(p.root);
        nsub = p.nsub;
        map = p.map;
        return init >= 0;
    }
};

namespace {

// The bytes a single-character atom of the pattern accepts, asked of the C library: the atom
// compiled alone, with the same syntax and translation table, matched against each byte.
bool AskLibrary(const std::string& text, const unsigned char* tr, ByteSet& out) {
    re_pattern_buffer buf{};
    if (tr) {
        // regfree releases the translation table.
        auto* copy = static_cast<unsigned char*>(malloc(256));
        if (!copy) return false;
        memcpy(copy, tr, 256);
        buf.translate = copy;
    }
    re_syntax_options = kSyntax;
    if (re_compile_pattern(text.data(), text.size(), &buf) != nullptr) {
        regfree(&buf);
        return false;
    }
    for (unsigned b = 0; b < 256; ++b) {
        const char ch = static_cast<char>(b);
        out[b] = re_match(&buf, &ch, 1, 0, nullptr) == 1;
    }
    regfree(&buf);
    return true;
}

// ------------------------------------------------------------------------------------ search

// Remembered states: fixed-length keys of 32-bit values in one array, open addressing, each slot
// holding the low half of the key's hash beside the key's number, so that most misses and every
// growth of the table touch no key.  When full it starts again empty: forgetting states costs
// time, never an answer.
class StateSet {
  public:
    explicit StateSet(size_t keyLen, size_t maxValues) : m_len(keyLen), m_max(maxValues) {}

    // True when the key was already there; false when it was added.
    bool Insert(const int32_t* key) {
        if (m_table.empty() || m_keys.size() + m_len > m_max) Reset();
        const uint64_t h = Hash(key);
        const auto tag = static_cast<uint32_t>(h);
        size_t mask = m_table.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& e = m_table[i];
            if (e.index == 0) break;
            if (e.tag == tag &&
                memcmp(&m_keys[(e.index - 1) * m_len], key, m_len * sizeof(int32_t)) == 0)
                return true;
        }
        m_keys.insert(m_keys.end(), key, key + m_len);
        ++m_count;
        if (m_count * 2 > m_table.size()) Grow();
        mask = m_table.size() - 1;
        size_t i = h & mask;
        while (m_table[i].index != 0) i = (i + 1) & mask;
        m_table[i] = {tag, static_cast<uint32_t>(m_count)};
        return false;
    }

  private:
    struct Slot {
        uint32_t tag = 0, index = 0;  // tag: low half of the hash; index: key number + 1, or 0
    };

    uint64_t Hash(const int32_t* key) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (size_t i = 0; i < m_len; ++i) {
            h = (h ^ static_cast<uint32_t>(key[i])) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        return h;
    }
    void Reset() {
        m_keys.clear();
        m_count = 0;
        m_table.assign(std::max<size_t>(m_table.size(), 1024), Slot{});
    }
    void Grow() {
        std::vector<Slot> t(m_table.size() * 2);
        const size_t mask = t.size() - 1;
        for (const Slot& e : m_table) {
            if (e.index == 0) continue;
            size_t i = e.tag & mask;
            while (t[i].index != 0) i = (i + 1) & mask;
            t[i] = e;
        }
        m_table.swap(t);
    }

    size_t m_len, m_max;
    size_t m_count = 0;
    std::vector<int32_t> m_keys;
    std::vector<Slot> m_table;
};

// Bounds of one search.  Steps are nodes visited; the budget grows with the subject so that a
// simple pattern still matches a long one.
constexpr uint64_t kBaseSteps = 2'000'000;
constexpr uint64_t kStepsPerByte = 16;
constexpr size_t kMaxChoices = 2'000'000;      // pending alternatives (16 bytes each)
constexpr size_t kMaxTrail = 4'000'000;        // undo records (12 bytes each)
constexpr size_t kMaxStateValues = 2'000'000;  // remembered states, in 32-bit values
// States are remembered once a search has taken this many steps beyond the length of its
// subject: a search that stays linear never pays for it.
constexpr uint64_t kMemoAfter = 10'000;

// One depth-first search from the start offset.  With `quirk`, a group closed empty inside a
// repetition after a non-empty pass puts back the registers of that pass (pass 2 of the
// header); otherwise each group holds the text it matched last.
class Search {
  public:
    Search(const Program::Impl& p, std::string_view s, size_t start, int32_t target, bool quirk)
        : m_p(p),
          m_s(s),
          m_len(static_cast<int32_t>(s.size())),
          m_start(static_cast<int32_t>(start)),
          m_target(target),
          m_quirk(quirk),
          m_regs(2 * static_cast<size_t>(p.nsub + 1), -1),
          m_stamps(p.nodes.size(), 0),
          m_memo(KeyLength(p, quirk), kMaxStateValues) {
        m_budget = kBaseSteps + kStepsPerByte * s.size();
        // The second pass only refines the groups of a match already found: half the budget.
        if (m_quirk) m_budget /= 2;
        m_memoAfter = kMemoAfter + 4 * s.size();
        if (m_quirk) {
            m_regs[0] = m_start;
            m_regs[1] = m_target;
            m_prev = m_regs;
            m_nat.assign(m_regs.size(), -1);
        }
        m_key.resize(KeyLength(p, quirk));
        // Keys of at most some 60 groups: beyond, the second pass goes without.
        m_useMemo = m_key.size() <= 2 + 18 + 4 * 64;
    }

    Status Run();
    int32_t End() const { return m_best; }
    const std::vector<int32_t>& Registers() const { return m_bestRegs; }

  private:
    static size_t KeyLength(const Program::Impl& p, bool quirk) {
        return 2 + 2 * p.referenced.size() + (quirk ? 4 * static_cast<size_t>(p.nsub + 1) : 0);
    }

    struct Choice {
        int32_t node, idx;
        uint32_t trail, seg;
    };
    enum Undo : int32_t { kStamp, kReg, kNat, kRegs, kPrev };
    struct Record {
        int32_t kind, a, b;  // what to undo, where, the value to put back
    };

    uint8_t Tr(int32_t i) const {
        return m_p.tr[static_cast<uint8_t>(m_s[static_cast<size_t>(i)])];
    }

    // Context of the character at i: bit 0 word, bit 1 line start or end, bit 2 start of the
    // subject, bit 3 its end.
    int Context(int32_t i) const {
        if (i < 0) return 2 | 4;
        if (i >= m_len) return 2 | 8;
        const uint8_t c = Tr(i);
        if (m_p.word[c]) return 1;
        return c == '\n' ? 2 : 0;
    }
    bool Satisfied(uint16_t ctx, int32_t idx) const {
        const int prev = Context(idx - 1), next = Context(idx);
        if ((ctx & kPrevWord) && !(prev & 1)) return false;
        if ((ctx & kPrevNotWord) && (prev & 1)) return false;
        if ((ctx & kPrevNewline) && !(prev & 2)) return false;
        if ((ctx & kPrevBegBuf) && !(prev & 4)) return false;
        if ((ctx & kNextWord) && !(next & 1)) return false;
        if ((ctx & kNextNotWord) && (next & 1)) return false;
        if ((ctx & kNextNewline) && !(next & 2)) return false;
        if ((ctx & kNextEndBuf) && !(next & 8)) return false;
        return true;
    }

    bool Stamped(int32_t node) const { return m_stamps[static_cast<size_t>(node)] == m_seg; }
    void Stamp(int32_t node) {
        uint32_t& s = m_stamps[static_cast<size_t>(node)];
        if (s == m_seg) return;
        m_trail.push_back({kStamp, node, static_cast<int32_t>(s)});
        s = m_seg;
    }
    void SetReg(size_t i, int32_t v) {
        m_trail.push_back({kReg, static_cast<int32_t>(i), m_regs[i]});
        m_regs[i] = v;
    }
    void SetNat(size_t i, int32_t v) {
        m_trail.push_back({kNat, static_cast<int32_t>(i), m_nat[i]});
        m_nat[i] = v;
    }
    void SaveArray(int32_t kind, const std::vector<int32_t>& v) {
        m_trail.push_back({kind, static_cast<int32_t>(m_arena.size()), 0});
        m_arena.insert(m_arena.end(), v.begin(), v.end());
    }
    void Undo(uint32_t height) {
        while (m_trail.size() > height) {
            const Record r = m_trail.back();
            m_trail.pop_back();
            switch (r.kind) {
                case kStamp:
                    m_stamps[static_cast<size_t>(r.a)] = static_cast<uint32_t>(r.b);
                    break;
                case kReg:
                    m_regs[static_cast<size_t>(r.a)] = r.b;
                    break;
                case kNat:
                    m_nat[static_cast<size_t>(r.a)] = r.b;
                    break;
                case kRegs:
                case kPrev: {
                    auto& v = r.kind == kRegs ? m_regs : m_prev;
                    std::copy_n(m_arena.begin() + r.a, v.size(), v.begin());
                    m_arena.resize(static_cast<size_t>(r.a));
                    break;
                }
                default:
                    break;
            }
        }
    }

    // Registers on reaching an opening or closing node.  The second pass keeps the first pass's
    // registers beside its own (m_nat): a back-reference must match the same text by both, so
    // that it only follows matches the first pass accepts.
    void Update(const Node& n, int32_t idx) {
        const size_t so = 2 * static_cast<size_t>(n.value + 1), eo = so + 1;
        if (m_quirk) {
            if (n.kind == K::Open) SetNat(so, idx);
            SetNat(eo, n.kind == K::Open ? -1 : idx);
        }
        if (n.kind == K::Open) {
            SetReg(so, idx);
            SetReg(eo, -1);
            return;
        }
        if (!m_quirk) {
            SetReg(eo, idx);
            return;
        }
        if (m_regs[so] < idx) {
            SetReg(eo, idx);
            SaveArray(kPrev, m_prev);
            m_prev = m_regs;
        } else if (n.opt && m_prev[so] != -1) {
            SaveArray(kRegs, m_regs);
            m_regs = m_prev;
        } else {
            SetReg(eo, idx);
        }
    }

    // Length of the text the group at register r matched when it is found again at idx; -1 when
    // the group took no part or the text differs.
    int32_t Reference(const std::vector<int32_t>& regs, size_t r, int32_t idx,
                      uint64_t& steps) const {
        const int32_t so = regs[r], eo = regs[r + 1];
        if (so < 0 || eo < so) return -1;
        const int32_t len = eo - so;
        if (idx > m_len - len) return -1;
        // The comparison counts as work in the budget.
        steps += static_cast<uint64_t>(len) / 8;
        for (int32_t i = 0; i < len; ++i)
            if (Tr(so + i) != Tr(idx + i)) return -1;
        return len;
    }

    bool AnyOpen() const {
        for (size_t g = 1; 2 * g < m_regs.size(); ++g)
            if (m_regs[2 * g] > -1 && m_regs[2 * g + 1] == -1) return true;
        return false;
    }

    // True when this state was met before (it failed, or in a longest search its ends are
    // known); only states right after a character is consumed are remembered.
    bool Seen(int32_t node, int32_t idx, uint64_t steps) {
        if (!m_useMemo || steps < m_memoAfter) return false;
        m_key[0] = node;
        m_key[1] = idx;
        size_t k = 2;
        const auto& regs = m_quirk ? m_nat : m_regs;
        for (int32_t r : m_p.referenced) {
            m_key[k++] = regs[2 * static_cast<size_t>(r)];
            m_key[k++] = regs[2 * static_cast<size_t>(r) + 1];
        }
        if (m_quirk) {
            for (int32_t v : m_regs) m_key[k++] = v;
            for (int32_t v : m_prev) m_key[k++] = v;
        }
        return m_memo.Insert(m_key.data());
    }

    const Program::Impl& m_p;
    std::string_view m_s;
    int32_t m_len, m_start, m_target;
    bool m_quirk;
    uint64_t m_budget = 0, m_memoAfter = 0;
    std::vector<int32_t> m_regs, m_prev, m_nat;
    std::vector<uint32_t> m_stamps;
    uint32_t m_seg = 1, m_segCount = 1;
    std::vector<Choice> m_choices;
    std::vector<Record> m_trail;
    std::vector<int32_t> m_arena;
    StateSet m_memo;
    std::vector<int32_t> m_key;
    bool m_useMemo = true;
    int32_t m_best = -1;
    std::vector<int32_t> m_bestRegs;
};

Status Search::Run() {
    int32_t node = m_p.init;
    int32_t idx = m_start;
    uint64_t steps = 0;
    const bool longest = m_target < 0;
    for (;;) {
        bool fail = false;
        if (++steps > m_budget || m_choices.size() > kMaxChoices || m_trail.size() > kMaxTrail ||
            m_arena.size() > kMaxTrail)
            return Status::Limit;
        const Node& n = m_p.nodes[static_cast<size_t>(node)];
        switch (n.kind) {
            case K::Open:
            case K::Close:
                Update(n, idx);
                break;
            default:
                break;
        }
        if (n.kind == K::End) {
            if (longest) {
                if (idx > m_best && !AnyOpen()) {
                    m_best = idx;
                    m_bestRegs = m_regs;
                    if (idx == m_len) return Status::Match;
                }
            } else if (idx == m_target && !AnyOpen()) {
                m_best = idx;
                m_bestRegs = m_regs;
                return Status::Match;
            }
            fail = true;
        } else if (Epsilon(n.kind)) {
            if (n.kind == K::Anchor && !Satisfied(static_cast<uint16_t>(n.value), idx)) {
                fail = true;
            } else {
                Stamp(node);
                if (n.d2 < 0) {
                    node = n.d1;
                } else if (Stamped(n.d1)) {
                    // Back at a loop without consuming anything: take the way out.
                    node = n.d2;
                } else {
                    m_choices.push_back({n.d2, idx, static_cast<uint32_t>(m_trail.size()), m_seg});
                    node = n.d1;
                }
            }
        } else {
            int32_t taken = -1;
            if (n.kind == K::Set) {
                if (idx < m_len && m_p.sets[static_cast<size_t>(n.value)]
                                           [static_cast<uint8_t>(m_s[static_cast<size_t>(idx)])])
                    taken = 1;
            } else {  // back-reference
                const size_t r = 2 * static_cast<size_t>(n.value + 1);
                taken = Reference(m_regs, r, idx, steps);
                if (m_quirk && Reference(m_nat, r, idx, steps) != taken) taken = -1;
                if (taken == 0) {
                    Stamp(node);
                    node = n.d1;
                    continue;
                }
            }
            if (taken < 0 || (!longest && idx + taken > m_target)) {
                fail = true;
            } else {
                idx += taken;
                m_seg = ++m_segCount;
                node = n.d1;
                if (Seen(node, idx, steps)) fail = true;
            }
        }
        if (!fail) continue;
        if (m_choices.empty()) return m_best >= 0 ? Status::Match : Status::NoMatch;
        const Choice c = m_choices.back();
        m_choices.pop_back();
        Undo(c.trail);
        m_seg = c.seg;
        idx = c.idx;
        node = c.node;
    }
}

}  // namespace

// ------------------------------------------------------------------------------------ program

Program::Program(std::unique_ptr<Impl> p) : m_p(std::move(p)) {}
Program::~Program() = default;

size_t Program::Groups() const {
    return static_cast<size_t>(m_p->nsub);
}

std::unique_ptr<Program> Program::Read(std::string_view pattern, const unsigned char* translate) {
    Parsed parsed = TreeBuilder(pattern, translate, true).Build();
    if (parsed.state != Shape::State::Ok) return nullptr;
    auto impl = std::make_unique<Impl>();
    if (!impl->Link(parsed)) return nullptr;
    for (unsigned c = 0; c < 256; ++c) {
        impl->tr[c] = translate ? translate[c] : static_cast<uint8_t>(c);
        impl->word[c] = isalnum(static_cast<int>(c)) || c == '_';
    }
    // Bracket lists, ".", "\w" and the like come from the C library; a literal character takes
    // the bytes whose translation is that character.
    std::vector<int32_t> charSet(256, -1);
    impl->sets.resize(parsed.setTexts.size());
    for (size_t i = 0; i < parsed.setTexts.size(); ++i)
        if (!AskLibrary(parsed.setTexts[i], translate, impl->sets[i])) return nullptr;
    for (const TNode& t : parsed.t) {
        if (t.type != N::Char || t.index < 0) continue;
        const auto c = static_cast<uint8_t>(t.value);
        if (charSet[c] < 0) {
            ByteSet s{};
            for (unsigned b = 0; b < 256; ++b) s[b] = impl->tr[b] == c;
            charSet[c] = static_cast<int32_t>(impl->sets.size());
            impl->sets.push_back(s);
        }
        impl->nodes[static_cast<size_t>(t.index)].value = charSet[c];
    }
    return std::unique_ptr<Program>(new Program(std::move(impl)));
}

Shape Program::Inspect(std::string_view pattern, size_t cap) {
    Shape shape;
    Parsed parsed = TreeBuilder(pattern, nullptr, false).Build();
    shape.state = parsed.state;
    shape.backref = parsed.backref;
    if (shape.state != Shape::State::Ok) return shape;
    Impl impl;
    if (!impl.Link(parsed)) {
        shape.state = Shape::State::Unreadable;
        return shape;
    }
    // Each closure weighs its size times 2 to the power of the anchors and of the loops without
    // consumption in it.  The C library copies the nodes after an anchor for each combination of
    // the anchors' conditions met on the way, and recomputes a closure that meets a cycle each
    // time it is reached; its time and memory grow that way ("(\b)" 40 times over: 1 GB;
    // "(\b)*" ten times over: 1.5 s, twelve times: more than 10 s; "(a*)*" copied 54 times by
    // nested counts: 1.6 s).
    const auto& nodes = impl.nodes;
    // A loop that may go round through an anchor without consuming anything makes it
    // recompute all its closures once more: their number is bounded too ("(\b)*x" 2,048 times
    // over: 1.2 s).
    if (std::count_if(nodes.begin(), nodes.end(), [](const Node& n) { return n.anchored; }) >
        static_cast<std::ptrdiff_t>(kMaxAnchoredLoops)) {
        shape.state = Shape::State::TooLarge;
        shape.closures = cap + 1;
        return shape;
    }
    std::vector<uint32_t> seen(nodes.size(), 0);
    std::vector<int32_t> work;
    size_t cost = 0;
    for (size_t i = 0; i < nodes.size() && cost <= cap; ++i) {
        if (!Epsilon(nodes[i].kind)) {
            ++cost;
            continue;
        }
        const auto stamp = static_cast<uint32_t>(i + 1);
        size_t size = 0, anchors = 0, loops = 0;
        work.assign(1, static_cast<int32_t>(i));
        seen[i] = stamp;
        while (!work.empty() && cost + size <= cap) {
            const Node& n = nodes[static_cast<size_t>(work.back())];
            work.pop_back();
            ++size;
            if (!Epsilon(n.kind)) continue;
            anchors += n.kind == K::Anchor;
            loops += n.loop;
            for (int32_t d : {n.d1, n.d2}) {
                if (d < 0 || seen[static_cast<size_t>(d)] == stamp) continue;
                seen[static_cast<size_t>(d)] = stamp;
                work.push_back(d);
            }
        }
        const size_t doublings = anchors + loops;
        const size_t factor = doublings >= 24 ? cap + 1 : size_t{1} << doublings;
        cost += size > (cap + 1) / factor ? cap + 1 : size * factor;
    }
    shape.closures = std::min(cost, cap + 1);
    if (cost > cap) shape.state = Shape::State::TooLarge;
    return shape;
}

// Deliberate behaviour: datautil-regex-backref-answers (docs/deliberate-behaviour.md)
Outcome Program::Match(std::string_view subject, size_t start, bool whole) const {
    Outcome o;
    const auto len = static_cast<int32_t>(subject.size());
    Search first(*m_p, subject, start, whole ? len : -1, false);
    o.status = first.Run();
    if (o.status != Status::Match) return o;
    o.length = first.End() - static_cast<int32_t>(start);
    std::vector<int32_t> regs = first.Registers();
    if (m_p->hasOpt) {
        Search second(*m_p, subject, start, first.End(), true);
        if (second.Run() == Status::Match) regs = second.Registers();
    }
    regs[0] = static_cast<int32_t>(start);
    regs[1] = first.End();
    const size_t g = static_cast<size_t>(m_p->nsub) + 1;
    o.starts.resize(g);
    o.ends.resize(g);
    for (size_t i = 0; i < g; ++i) {
        size_t from = i;
        if (i > 0) from = static_cast<size_t>(m_p->map[i - 1]) + 1;
        const int32_t so = regs[2 * from], eo = regs[2 * from + 1];
        const bool set = so >= 0 && eo >= so;
        o.starts[i] = set ? so : -1;
        o.ends[i] = set ? eo : -1;
    }
    return o;
}

}  // namespace yv::du::backtrack
