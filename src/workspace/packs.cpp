// Packs: lookup by identity.
#include "workspace/packs.h"

namespace zuzizi {

Pack* findPack(const PackList& list, std::int32_t packHandle, std::string_view packName) noexcept
{
    for (const Pack& pack : list) {
        bool matches = packName.empty() ? !pack.isNamed && pack.handle == packHandle
                                        : pack.isNamed && pack.name == packName;
        if (matches) return const_cast<Pack*>(&pack);
    }
    return nullptr;
}

}  // namespace zuzizi
