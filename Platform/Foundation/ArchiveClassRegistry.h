#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Platform/Foundation/ArchiveValue.h"

namespace platform {

class KeyedUnarchiver;

// The classes a keyed archive may name, each with the factory that reads an
// object of it back. An archive naming a class that is not registered reads
// that object as nothing. All operations may be called from any thread.
class ArchiveClassRegistry {
public:
    // Reads one object from the coder (positioned on the object's keys);
    // nothing when the keys do not make an object of the class.
    using Factory = std::function<std::shared_ptr<ArchivedObject>(KeyedUnarchiver& coder)>;

    ArchiveClassRegistry() = default;
    ArchiveClassRegistry(const ArchiveClassRegistry&) = delete;
    ArchiveClassRegistry& operator=(const ArchiveClassRegistry&) = delete;

    // The process-wide registry that archives read through by default.
    static ArchiveClassRegistry& shared();

    // Registers (or replaces) the factory for a class name.
    void registerClass(std::string name, Factory factory);

    // Registers T under T::kArchiveClassName with T::initWithCoder as factory.
    template <class T>
    void registerClass() {
        registerClass(std::string(T::kArchiveClassName),
                      [](KeyedUnarchiver& coder) -> std::shared_ptr<ArchivedObject> {
                          return T::initWithCoder(coder);
                      });
    }

    // The factory of a class name; an empty function for an unknown name.
    Factory factoryFor(std::string_view name) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace platform
