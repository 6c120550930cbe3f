#include "exitleftovers.h"

#include <vector>

namespace ExitLeftovers {

void keep(std::shared_ptr<const void> leftover) {
    // Never destroyed: the leftovers are never taken apart.
    static auto *kept = new std::vector<std::shared_ptr<const void>>;
    kept->push_back(std::move(leftover));
}

} // namespace ExitLeftovers
