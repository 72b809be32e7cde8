// Packs and their statements: the name indexes that keep every lookup in constant time.
#include "workspace/pack.h"

#include <atomic>
#include <iterator>

namespace zuzizi {

namespace {

// Starts at 0 and is incremented before a number is handed out, so the first revision is 1 and a
// stored 0 matches none.
std::atomic<std::uint64_t> lastRevision{0};

}  // namespace

std::uint64_t newRevision() noexcept
{
    // fetch_add returns the old value, hence the + 1. The atomic step keeps two threads from
    // drawing the same number; relaxed order suffices for that but publishes no other data.
    return lastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t latestRevision() noexcept
{
    return lastRevision.load(std::memory_order_relaxed);
}

// --- StatementList -------------------------------------------------------------------------------

StatementList::iterator StatementList::find(std::string_view name) noexcept
{
    iterator node;
    return index_.find(name, node) ? node : statements_.end();
}

StatementList::const_iterator StatementList::find(std::string_view name) const noexcept
{
    // The index hands out mutable iterators even from a const list, so the result is converted on
    // return.
    iterator node;
    return index_.find(name, node) ? const_iterator(node) : statements_.cend();
}

Expression& StatementList::push_back(Expression statement)
{
    // The statement goes into its list node first, because the index stores an iterator to that
    // node.
    statements_.push_back(std::move(statement));
    auto last = std::prev(statements_.end());
    try {
        index_.insert(last);
    } catch (...) {
        // Pops the list directly: the member pop_back() would go through erase() and the index,
        // which has no entry for this node.
        statements_.pop_back();
        throw;
    }
    (void)newRevision();
    return *last;
}

StatementList::iterator StatementList::erase(iterator statement) noexcept
{
    iterator indexed;
    // The name lives in the node, so the index entry goes before the node does. The entry is
    // removed only if it points at this very statement.
    if (index_.find(statement->name, indexed) && indexed == statement) index_.erase(statement->name);
    (void)newRevision();
    return statements_.erase(statement);
}

void StatementList::clear() noexcept
{
    index_.clear();
    statements_.clear();
    (void)newRevision();
}

void StatementList::splice(iterator position, StatementList& other)
{
    // With the room made first, entering the names allocates nothing.
    index_.reserve(index_.size() + other.size());
    // The nodes are still in `other` here. Splicing a std::list relinks nodes without moving them,
    // so the iterators entered now stay valid afterwards.
    for (auto it = other.statements_.begin(); it != other.statements_.end(); ++it) {
        index_.insert(it);
    }
    statements_.splice(position, other.statements_);
    // These entries would otherwise lead to statements that now belong to this list.
    other.index_.clear();
    (void)newRevision();
}

// --- PackList ------------------------------------------------------------------------------------

Pack* PackList::find(std::int32_t packHandle, std::string_view packName) const noexcept
{
    if (packName.empty()) {
        auto found = handles_.find(packHandle);
        return found == handles_.end() ? nullptr : &*found->second;
    }
    auto found = named_.find(packName);
    return found == named_.end() ? nullptr : &*found->second;
}

Pack& PackList::push_back(Pack pack)
{
    // The key in named_ is a view of the pack's own name, so it can be taken only once the pack
    // sits in its final node.
    packs_.push_back(std::move(pack));
    auto last = std::prev(packs_.end());
    try {
        if (last->isNamed) {
            named_.emplace(std::string_view(last->name), last);
        } else {
            handles_.emplace(last->handle, last);
        }
    } catch (...) {
        packs_.pop_back();
        throw;
    }
    // Counted only after indexing succeeded, so a throw leaves the counts alone. The modulo keeps
    // any kind value inside the array; the declared kinds 0 to 3 map to themselves.
    ++kindCounts_[static_cast<std::size_t>(last->kind) % kindCounts_.size()];
    return *last;
}

void PackList::unindex(const Pack& pack) noexcept
{
    if (pack.isNamed) {
        named_.erase(std::string_view(pack.name));
    } else {
        handles_.erase(pack.handle);
    }
    --kindCounts_[static_cast<std::size_t>(pack.kind) % kindCounts_.size()];
}

void PackList::erase(const Pack& pack) noexcept
{
    Pack* indexed = find(pack.handle, pack.isNamed ? std::string_view(pack.name) : "");
    // Compares addresses, so a separate Pack object with the same identity removes nothing.
    if (indexed != &pack) return;
    // The list iterator is copied out before unindex() destroys the map entry that holds it.
    auto node = pack.isNamed ? named_.find(std::string_view(pack.name))->second
                             : handles_.find(pack.handle)->second;
    unindex(pack);
    packs_.erase(node);
}

void PackList::clear() noexcept
{
    // The indexes go first, since the keys of named_ view names stored in the packs.
    named_.clear();
    handles_.clear();
    packs_.clear();
    kindCounts_.fill(0);
}

std::size_t PackList::count(PackKind kind) const noexcept
{
    return kindCounts_[static_cast<std::size_t>(kind) % kindCounts_.size()];
}

// --- FunctionPacks -------------------------------------------------------------------------------

void FunctionPacks::clear() noexcept
{
    // The declaration log and its base are left as they are, so generation() does not fall back
    // and old serials are not reused.
    calls = CallGraph{};
    symbols.clear();
    statementNames_.clear();
    PackList::clear();
}

std::uint64_t FunctionPacks::recordDeclaration(std::string_view name)
{
    // The log serves the packs that check their statement names against later declarations; past
    // a bound it is dropped, and those packs check every statement once instead.
    if (declaredNames_.size() > 1024 + 2 * size()) {
        // Moving the dropped count into the base keeps generation() steady: with 10 packs, 1045
        // logged names exceed the bound of 1044, the base grows by 1045, and the new declaration
        // gets the next serial as usual.
        declaredBase_ += declaredNames_.size();
        declaredNames_.clear();
    }
    declaredNames_.emplace_back(name);
    return generation();
}

void FunctionPacks::forgetLatestDeclaration() noexcept
{
    // generation() drops by one, so the next declaration takes the same serial again.
    if (!declaredNames_.empty()) declaredNames_.pop_back();
}

void FunctionPacks::releaseDeclarationsIfEmpty() noexcept
{
    if (!empty()) return;
    declaredBase_ += declaredNames_.size();
    // Swapping with a temporary frees the capacity too, which clear() would keep.
    std::vector<std::string>().swap(declaredNames_);
}

bool FunctionPacks::declaredSince(std::uint64_t generation,
                                  std::span<const std::string>& names) const noexcept
{
    if (generation < declaredBase_) return false;
    // With a base of 100 and 5 logged names, generation 103 gives index 3 and so the last two
    // names; generation 99 was refused above. The span views the log itself and holds only until
    // the log next changes.
    std::size_t first = static_cast<std::size_t>(generation - declaredBase_);
    if (first > declaredNames_.size()) first = declaredNames_.size();
    names = std::span<const std::string>(declaredNames_).subspan(first);
    return true;
}

void FunctionPacks::addStatementNames(const Pack& pack)
{
    auto added = pack.expressions.begin();
    try {
        for (; added != pack.expressions.end(); ++added) ++statementNames_[added->name];
    } catch (...) {
        // `added` stopped at the statement whose entry failed, so exactly the names counted before
        // it are taken back.
        for (auto undo = pack.expressions.begin(); undo != added; ++undo) dropStatementName(*undo);
        throw;
    }
}

void FunctionPacks::removeStatementNames(const Pack& pack) noexcept
{
    for (const Expression& statement : pack.expressions) dropStatementName(statement);
}

void FunctionPacks::dropStatementName(const Expression& statement) noexcept
{
    auto found = statementNames_.find(statement.name);
    // The entry goes when its count reaches 0, which lets isStatementName() test mere presence. If
    // two packs have a statement `x`, removing one leaves a count of 1 and the name stays known.
    if (found != statementNames_.end() && --found->second == 0) statementNames_.erase(found);
}

bool FunctionPacks::isStatementName(std::string_view name) const noexcept
{
    return statementNames_.find(name) != statementNames_.end();
}

Symbol* FunctionPacks::resolve(const SymbolTable& table, std::string_view name,
                               Symbol*& hole) const noexcept
{
    if (Symbol* own = findOwnSymbol(table, name, hole)) return own;
    Symbol* user = symbols.find(name);
    if (hole != nullptr) {
        const Pack* function = find(0, name);
        // If the hole holds serial 7 and the function still has serial 7, the name stays unseen;
        // once the function is declared anew with serial 9, the pack sees it.
        const std::uint64_t* serial = std::get_if<std::uint64_t>(&hole->value);
        // A HIDDEN symbol left by an earlier declaration of the name hides nothing.
        if (function != nullptr && serial != nullptr && function->serial == *serial) return nullptr;
    }
    return user;
}

void FunctionPacks::dropVariable(Pack& pack, Symbol& symbol) const noexcept
{
    if (const Pack* function = find(0, symbol.name)) {
        // The symbol stays in the table and its value is replaced by the function's current
        // serial, which resolve() later compares.
        symbol.kind = TokenKind::HIDDEN;
        symbol.value = function->serial;
        pack.symbols.markChanged();
        return;
    }
    ErrorCode ignored = ErrorCode::kOk;
    // remove() reads the name before it releases the symbol that holds it.
    (void)pack.symbols.remove(symbol.name, ignored);
}

std::size_t statementCount(const Pack& pack) noexcept
{
    return pack.expressions.size();
}

std::size_t statementPosition(const Pack& pack, std::string_view name) noexcept
{
    // The index yields a node but no position, so this walks the list and takes linear time.
    std::size_t position = 1;
    for (const Expression& statement : pack.expressions) {
        if (statement.name == name) return position;
        ++position;
    }
    return 0;
}

}  // namespace zuzizi
