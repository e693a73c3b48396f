// The matcher of regular expressions that refer back to a group ("\1" to "\9"), used by CRegExp
// (pattern.h) for those patterns instead of the C library's re_match.
//
// The C library's matcher recurses without bound on such patterns: "(|)(\1\1)*" overflows the
// stack on an empty subject, and others take time and memory that grow as the cube of the
// subject.  This one walks the same automaton with an explicit stack and a step budget, so that
// a match always ends, with an answer or with Status::Limit.
//
// The automaton is built the way the C library builds its own from the same syntax (pattern.h):
// same tree, same expansion of repetition counts, same numbering of the nodes, so that at every
// choice the branches are tried in the same order.  Character sets (bracket lists, ".", "\w",
// "\s" and their complements) are asked of the C library itself, one byte at a time, so that
// they agree with it under the same translation table.  Patterns are read only after the C
// library's compiler has accepted them: reading a pattern it refused is not a use of this file.
//
// A match runs in up to two passes over the same automaton, each a depth-first search that
// takes the branches in the C library's order:
//  1. The match itself: whether the expression matches from the start offset (the whole rest of
//     the subject, or the longest match), with each group holding the text it matched last.
//     This is the C library's answer and length wherever that one is right (on some patterns it
//     misses a match: "(b|){0,2}\1" on "ba").
//  2. The groups as the C library reports them: an empty pass through a starred group after a
//     non-empty one keeps the registers of the non-empty one ("(a?)*" on "aa": group 1 is the
//     second "a", not the empty text after it).  Run only for patterns where that rule can
//     apply, and over the matches of pass 1 only: each back-reference must find the same text
//     by the registers of both passes, so that the groups given are always those of a real
//     match.  When it finds none within its budget, the groups of the first pass are given.
//     Unlike the C library, which stops its own search as soon as it loops back through a node,
//     this pass always follows a match to its end, so groups matched after such a loop are
//     reported.
//
// Failed states (node, position and the groups the rest of the pattern can depend on) are
// remembered, which keeps most patterns far from exponential; the budget bounds the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace yv::du::backtrack {

// The syntax bits of every pattern (pattern.h): RE_CHAR_CLASSES | RE_DOT_NEWLINE | RE_INTERVALS |
// RE_NO_BK_BRACES | RE_NO_BK_PARENS | RE_NO_BK_VBAR | RE_UNMATCHED_RIGHT_PAREN_ORD.
inline constexpr unsigned long kSyntax = 0x2B244;

// Deepest nesting of groups accepted: the C library's parser recurses once per level (about
// 600 bytes of stack each), and the runtime calls us on threads whose stack may be small.
inline constexpr size_t kMaxNesting = 250;

// What the C library's compiler would face, found without calling it.
struct Shape {
    enum class State : uint8_t {
        Ok,
        TooDeep,     // groups nested more than kMaxNesting deep
        TooLarge,    // closures above the cap, or an automaton beyond any use
        Unreadable,  // not a pattern of this syntax (the C library's compiler says why)
    };
    State state = State::Unreadable;
    size_t closures = 0;   // epsilon closures summed over the nodes (see Program::Inspect)
    bool backref = false;  // refers back to a group
};

enum class Status : uint8_t { Match, NoMatch, Limit };

struct Outcome {
    Status status = Status::NoMatch;
    int32_t length = -1;
    // Start and end of each group, group 0 (the whole match) first; -1 for a group that took no
    // part.
    std::vector<int32_t> starts, ends;
};

class Program {
  public:
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Reads a pattern the C library compiled with the syntax of pattern.h and the given
    // translation table (256 bytes, or null).  Null when the pattern cannot be read the same
    // way (a pattern the C library refused) or its automaton would be too large.
    static std::unique_ptr<Program> Read(std::string_view pattern, const unsigned char* translate);

    // Reads a pattern without making its character sets: its nesting, whether it refers back
    // to a group, and the size of its automaton's epsilon closures summed over the nodes (what
    // compiling it costs the C library in time and memory: it keeps each closure), counted up
    // to `cap`.  Runs in time bounded by the pattern's expanded size plus `cap`.
    static Shape Inspect(std::string_view pattern, size_t cap);

    // Parenthesised groups in the pattern.
    size_t Groups() const;

    // Anchored match at `start`: with `whole`, only a match that ends at the end of the subject
    // counts; otherwise the longest.  Status::Limit when the budget ran out first.
    Outcome Match(std::string_view subject, size_t start, bool whole) const;

    struct Impl;

  private:
    explicit Program(std::unique_ptr<Impl> p);
    std::unique_ptr<Impl> m_p;
};

}  // namespace yv::du::backtrack
