#include "Platform/Foundation/ArchiveClassRegistry.h"

namespace platform {

ArchiveClassRegistry& ArchiveClassRegistry::shared() {
    // Never destroyed: archives may still be read while static objects of
    // other files go away.
    static auto* registry = new ArchiveClassRegistry();
    return *registry;
}

void ArchiveClassRegistry::registerClass(std::string name, Factory factory) {
    std::lock_guard lock(mutex_);
    factories_[std::move(name)] = std::move(factory);
}

ArchiveClassRegistry::Factory ArchiveClassRegistry::factoryFor(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto it = factories_.find(name);
    return it != factories_.end() ? it->second : Factory{};
}

}  // namespace platform
