// Packs and their statements: the records the workspace is made of, with their name indexes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "workspace/call_graph.h"
#include "workspace/expression.h"
#include "workspace/statement_index.h"
#include "workspace/symbol_table.h"

namespace zuzizi {

// The programs compiled from a pack's statements (evaluation/program.h); opaque here.
class ProgramCache;

enum class PackKind : std::int32_t {
    kHost = 0,      // declared by the host, or a scratch pack
    kFunction = 1,  // internal pack of a user function
    kConstant = 2,  // internal pack of a user constant
    kHostFunction = 3,  // internal pack of a host function: no statements, a HostBinding
};

// A host function as the host declared it; the signature is the public QvHostFunction's.
using HostFunctionPointer = double (*)(const double* arguments, std::int32_t count,
                                       void* userData, std::int32_t* status);

// What calling a host function needs; empty in every other pack.
struct HostBinding {
    HostFunctionPointer function = nullptr;
    void* userData = nullptr;  // the host's, passed back unchanged
    std::int32_t parameterCount = 0;
    bool threadSafe = false;  // the host allows calls from several threads at once
};

// The statements of a pack in order, with a hashed index of their names. Names are unique within
// a pack (every way in refuses a duplicate), so a name finds its one statement in constant time.
// Addresses stay valid until the statement is erased.
class StatementList {
public:
    using iterator = std::list<Expression>::iterator;
    using const_iterator = std::list<Expression>::const_iterator;

    StatementList() = default;
    StatementList(const StatementList&) = delete;
    StatementList& operator=(const StatementList&) = delete;
    StatementList(StatementList&&) noexcept = default;
    StatementList& operator=(StatementList&&) noexcept = default;

    iterator begin() noexcept { return statements_.begin(); }
    iterator end() noexcept { return statements_.end(); }
    const_iterator begin() const noexcept { return statements_.begin(); }
    const_iterator end() const noexcept { return statements_.end(); }
    [[nodiscard]] std::size_t size() const noexcept { return statements_.size(); }
    [[nodiscard]] bool empty() const noexcept { return statements_.empty(); }
    Expression& front() noexcept { return statements_.front(); }
    Expression& back() noexcept { return statements_.back(); }
    const Expression& front() const noexcept { return statements_.front(); }
    const Expression& back() const noexcept { return statements_.back(); }

    // The statement named `name`, or end().
    [[nodiscard]] iterator find(std::string_view name) noexcept;
    [[nodiscard]] const_iterator find(std::string_view name) const noexcept;

    // Appends a statement whose name is not in the list yet. Throws std::bad_alloc and then
    // changes nothing.
    Expression& push_back(Expression statement);
    template <class... Args>
    Expression& emplace_back(Args&&... args)
    {
        return push_back(Expression{std::forward<Args>(args)...});
    }

    void pop_back() noexcept { erase(std::prev(statements_.end())); }  // erase() takes the stamp

    // Makes room in the index for `count` names. Throws std::bad_alloc and then changes nothing.
    void reserve(std::size_t count) { index_.reserve(count); }
    iterator erase(iterator statement) noexcept;
    void clear() noexcept;

    // Moves every statement of `other` in front of `position` of this list. The caller has made
    // sure that no name is in both. Throws std::bad_alloc and then changes neither list.
    void splice(iterator position, StatementList& other);

    void swap(StatementList& other) noexcept
    {
        statements_.swap(other.statements_);
        index_.swap(other.index_);
        (void)newRevision();
    }

private:
    std::list<Expression> statements_;
    StatementIndex index_;
};

struct Pack {
    PackKind kind = PackKind::kHost;
    std::string name;          // the identity when isNamed; fixed while the pack is in a list
    std::int32_t handle = -1;  // the identity otherwise
    bool isNamed = false;
    StatementList expressions;  // in order
    // The pack's own variables, and a HIDDEN symbol for each user function or constant the pack
    // does not see (see FunctionPacks::resolve).
    SymbolTable symbols;
    std::uint64_t serial = 0;  // internal packs: the serial of their declaration
    // The declaration count (FunctionPacks::generation) at which no statement of this pack was
    // known to carry the name of a user function or constant.
    std::uint64_t userNamesCheckedAt = 0;
    // Internal packs: the names the body mentions, in body order and each once, and the mark of
    // the last walk of the call graph that reached the pack.
    std::vector<Mention> mentions;
    std::vector<MentionedName> mentionedNames;
    mutable std::uint64_t visitMark = 0;
    HostBinding host;  // set in the internal pack of a host function only
    // Filled by evaluation; each program checks that the pack still reads as it was compiled.
    std::shared_ptr<ProgramCache> programs;
};

// A list of packs in declaration order, with hashed indexes of the named packs by name and of the
// others by handle, and a count of the packs of each kind.
class PackList {
public:
    using iterator = std::list<Pack>::iterator;
    using const_iterator = std::list<Pack>::const_iterator;

    PackList() = default;
    PackList(const PackList&) = delete;
    PackList& operator=(const PackList&) = delete;
    PackList(PackList&&) noexcept = default;
    PackList& operator=(PackList&&) noexcept = default;

    iterator begin() noexcept { return packs_.begin(); }
    iterator end() noexcept { return packs_.end(); }
    const_iterator begin() const noexcept { return packs_.begin(); }
    const_iterator end() const noexcept { return packs_.end(); }
    [[nodiscard]] std::size_t size() const noexcept { return packs_.size(); }
    [[nodiscard]] bool empty() const noexcept { return packs_.empty(); }
    Pack& front() noexcept { return packs_.front(); }
    Pack& back() noexcept { return packs_.back(); }

    // The pack with the identity: a non-empty `packName` matches a named pack of that exact name,
    // an empty one a handle pack with `packHandle`. Identities are unique within a list.
    [[nodiscard]] Pack* find(std::int32_t packHandle, std::string_view packName) const noexcept;

    // Appends a pack whose identity is not in the list yet. Throws std::bad_alloc and then changes
    // nothing.
    Pack& push_back(Pack pack);

    // Unlinks and releases `pack`; a pack that is not an element is left alone.
    void erase(const Pack& pack) noexcept;
    void clear() noexcept;

    [[nodiscard]] std::size_t count(PackKind kind) const noexcept;

private:
    void unindex(const Pack& pack) noexcept;

    std::list<Pack> packs_;
    std::unordered_map<std::string_view, iterator, NameHash, std::equal_to<>> named_;
    std::unordered_map<std::int32_t, iterator> handles_;
    std::array<std::size_t, 8> kindCounts_{};
};

// The internal packs of user functions and constants, with what the language needs of them: the
// one symbol of each (kind UFUNC0 to UFUNC3, no value), the names of their statements (parameters
// and bodies), and the graph of their calls.
class FunctionPacks : public PackList {
public:
    SymbolTable symbols;
    CallGraph calls;

    // Removes every internal pack with all that is kept of them.
    void clear() noexcept;

    // The number of declarations so far; each declaration takes the next serial.
    [[nodiscard]] std::uint64_t generation() const noexcept
    {
        return declaredBase_ + declaredNames_.size();
    }

    // Records the declaration of `name`, which becomes the pack's serial. Throws std::bad_alloc and
    // then records nothing.
    std::uint64_t recordDeclaration(std::string_view name);

    // Takes back the record of the latest declaration, which failed.
    void forgetLatestDeclaration() noexcept;

    // Gives back the record of past declarations once no internal pack is left: no statement can
    // then carry a user name.
    void releaseDeclarationsIfEmpty() noexcept;

    // The names declared since `generation`, oldest first, or false when they are no longer kept.
    [[nodiscard]] bool declaredSince(std::uint64_t generation,
                                     std::span<const std::string>& names) const noexcept;

    // Counts the statement names of an internal pack in (throws std::bad_alloc and then counts
    // nothing) or out; true when some internal pack has a statement of that name.
    void addStatementNames(const Pack& pack);
    void removeStatementNames(const Pack& pack) noexcept;
    [[nodiscard]] bool isStatementName(std::string_view name) const noexcept;

    // What `name` is in a pack with the symbol table `own` once the built-ins are ruled out: the
    // pack's own symbol, else the user function or constant the pack sees, else nullptr. A pack
    // does not see a function whose declaration found a variable of the same name in it, once that
    // variable has gone: the pack then holds a HIDDEN symbol with the serial of that declaration,
    // which `hole` receives so that the caller can turn it back into a variable in place.
    [[nodiscard]] Symbol* resolve(const SymbolTable& own, std::string_view name,
                                  Symbol*& hole) const noexcept;
    [[nodiscard]] Symbol* resolve(const Pack& pack, std::string_view name,
                                  Symbol*& hole) const noexcept
    {
        return resolve(pack.symbols, name, hole);
    }

    // Makes the variable `symbol` of `pack` go: it becomes HIDDEN when a user function or constant
    // of its name exists (the pack did not see that one, and does not now), else it is removed.
    void dropVariable(Pack& pack, Symbol& symbol) const noexcept;

private:
    void dropStatementName(const Expression& statement) noexcept;

    std::uint64_t declaredBase_ = 0;
    std::vector<std::string> declaredNames_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> statementNames_;
};

// The name of the statement that holds the body of a user function or user constant, after its
// parameter statements, in its internal pack.
inline constexpr std::string_view kResultName = "qvzUserFunctionValue";

// The root of all packs: the host's packs, and the internal packs of user functions and constants,
// each list in declaration order.
struct Workspace {
    PackList packs;
    FunctionPacks functionPacks;
};

// The number of statements of `pack`.
[[nodiscard]] std::size_t statementCount(const Pack& pack) noexcept;

// The 1-based position of the first statement named `name`, or 0 when there is none.
[[nodiscard]] std::size_t statementPosition(const Pack& pack,
                                            std::string_view name) noexcept;

}  // namespace zuzizi
