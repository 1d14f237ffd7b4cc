#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/Store/ObjectId.h"

namespace platform {

class ManagedObject;

// The identity map of a data context: its object for each identifier.
// Keys are handed out one after the other, so the objects of an entity are
// kept in small pages of consecutive keys: a large insert adds one page per
// sixty-four objects instead of a node of a hash table per object, lookups
// of neighbouring keys share their page, and a context lets its objects go
// page by page. A page is small enough that scattered keys (a few rows of
// a large table) cost little more than a node each.
class ObjectTable {
public:
    explicit ObjectTable(std::size_t entities) : entities_(entities) {}
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    std::size_t size() const { return size_; }

    ManagedObject* find(const ObjectId& id) const {
        const Page* page = pageOf(id);
        return page ? page->objects[slotOf(id.key)].get() : nullptr;
    }
    std::shared_ptr<ManagedObject> get(const ObjectId& id) const {
        const Page* page = pageOf(id);
        return page ? page->objects[slotOf(id.key)] : nullptr;
    }
    // Registers the object unless its identifier has one already.
    void insert(const ObjectId& id, const std::shared_ptr<ManagedObject>& object) {
        auto& entity = entities_.at(id.entity);
        auto& page = entity.pages[pageNumber(id.key)];
        if (!page) page = std::make_unique<Page>();
        entity.last = page.get();
        entity.lastNumber = pageNumber(id.key);
        auto& slot = page->objects[slotOf(id.key)];
        if (slot) return;
        slot = object;
        ++page->count;
        ++size_;
    }
    // Forgets the identifier's object; the object itself is handed back (or
    // nothing when there was none).
    std::shared_ptr<ManagedObject> erase(const ObjectId& id) {
        if (id.entity >= entities_.size()) return nullptr;
        auto& entity = entities_[id.entity];
        auto it = entity.pages.find(pageNumber(id.key));
        if (it == entity.pages.end()) return nullptr;
        auto& slot = it->second->objects[slotOf(id.key)];
        if (!slot) return nullptr;
        auto object = std::move(slot);
        slot.reset();
        --size_;
        if (--it->second->count == 0) {
            if (entity.last == it->second.get()) entity.last = nullptr;
            entity.pages.erase(it);
        }
        return object;
    }
    // Calls visit(object) for every registered object, in no order; visit
    // must not register or forget objects.
    template <class Visit>
    void forEach(Visit&& visit) const {
        for (const auto& entity : entities_)
            for (const auto& [number, page] : entity.pages)
                for (const auto& object : page->objects)
                    if (object) visit(*object);
    }
    // Forgets every object, telling each first (tell(object)), page by page.
    template <class Tell>
    void clear(Tell&& tell) {
        for (auto& entity : entities_) {
            for (auto& [number, page] : entity.pages)
                for (auto& object : page->objects)
                    if (object) {
                        tell(*object);
                        object.reset();
                    }
            entity.pages.clear();
            entity.last = nullptr;
        }
        size_ = 0;
    }

private:
    static constexpr int kPageBits = 6;
    static constexpr std::int64_t kPageSize = std::int64_t{1} << kPageBits;
    struct Page {
        std::array<std::shared_ptr<ManagedObject>, kPageSize> objects;
        std::size_t count = 0;
    };
    struct Entity {
        std::unordered_map<std::int64_t, std::unique_ptr<Page>> pages;
        // The page inserted into last: a large insert looks up what it has
        // just made. Lookups only read it, so that a context that is only
        // read stays free of writes.
        Page* last = nullptr;
        std::int64_t lastNumber = 0;
    };

    static std::int64_t pageNumber(std::int64_t key) { return key >> kPageBits; }
    static std::size_t slotOf(std::int64_t key) { return static_cast<std::size_t>(key & (kPageSize - 1)); }
    const Page* pageOf(const ObjectId& id) const {
        if (id.entity >= entities_.size()) return nullptr;
        const auto& entity = entities_[id.entity];
        const std::int64_t number = pageNumber(id.key);
        if (entity.last && entity.lastNumber == number) return entity.last;
        auto it = entity.pages.find(number);
        return it == entity.pages.end() ? nullptr : it->second.get();
    }

    std::vector<Entity> entities_;
    std::size_t size_ = 0;
};

}  // namespace platform
