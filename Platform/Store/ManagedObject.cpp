/*
 * Reads and writes one row's attributes and relationships, by slot index or by the model's names.
 * The by-name methods check the name against the entity and then use the index it gives. Attribute
 * writes go through the context while there is one, so that changes are tracked; without one they
 * land in the object alone. A relationship is kept as a key on this row, as a key on the other row
 * or as a join link, and the writers change it on the side that holds it. Once the context is
 * gone, relationship reads come back empty and setting a link throws.
 */
#include "Platform/Store/ManagedObject.h"

#include <stdexcept>

#include "Platform/Store/EntityDescription.h"
#include "Platform/Store/ManagedObjectContext.h"

namespace platform {

namespace {

// A value holding another kind than T reads as nullopt instead of throwing.
template <class T>
std::optional<T> get(const Value& v) {
    if (auto* p = std::get_if<T>(&v)) return *p;
    return std::nullopt;
}

}  // namespace

const Value& ManagedObject::slot(std::size_t index) const {
    return values_.at(index);
}

// For writes that cannot do without a context; the relationship reads test context_ themselves and
// return nothing.
ManagedObjectContext& ManagedObject::requireContext() const {
    if (!context_) throw std::logic_error("object of entity " + entity_->name() + " has no data context");
    return *context_;
}

std::optional<std::string> ManagedObject::stringAt(std::size_t s) const {
    return get<std::string>(slot(s));
}
std::optional<std::int64_t> ManagedObject::integerAt(std::size_t s) const {
    return get<std::int64_t>(slot(s));
}
std::optional<bool> ManagedObject::boolAt(std::size_t s) const {
    return get<bool>(slot(s));
}
std::optional<StoreDate> ManagedObject::dateAt(std::size_t s) const {
    return get<StoreDate>(slot(s));
}
// Unlike the other typed reads this one accepts a second kind: an integer 3 reads as 3.0.
std::optional<double> ManagedObject::doubleAt(std::size_t s) const {
    const Value& v = slot(s);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return std::nullopt;
}

void ManagedObject::setAt(std::size_t s, Value value) {
    // The slots after the attributes hold relationship keys. Those must change through setKey,
    // which also updates the reference index and the related lists; a plain write would leave both
    // stale.
    if (s >= entity_->attributes().size()) throw std::out_of_range("not an attribute slot");
    if (context_) {
        context_->setValue(*this, s, std::move(value));
    } else {
        // No context to record the change, so the value is just stored.
        values_.set(s, std::move(value));
    }
}

Value ManagedObject::valueForKey(std::string_view attribute) const {
    auto index = entity_->attributeIndex(attribute);
    if (!index) throw std::invalid_argument(entity_->name() + " has no attribute " + std::string(attribute));
    return values_.at(*index);
}

void ManagedObject::setValueForKey(std::string_view attribute, Value value) {
    auto index = entity_->attributeIndex(attribute);
    if (!index) throw std::invalid_argument(entity_->name() + " has no attribute " + std::string(attribute));
    // Keep the model's kind: a number given for a decimal attribute is stored
    // as a decimal, and so on.
    const auto type = entity_->attributes()[*index].type;
    // Integer 3 becomes 3.0. The cast copies the number out before the assignment replaces the
    // alternative that i points into.
    if (type == AttributeType::Double) {
        if (auto* i = std::get_if<std::int64_t>(&value)) value = static_cast<double>(*i);
    } else if (type == AttributeType::Integer) {
        if (auto* b = std::get_if<bool>(&value)) value = static_cast<std::int64_t>(*b);
    } else if (type == AttributeType::Boolean) {
        // Zero becomes false and any other integer true, so -2 is stored as true.
        if (auto* i = std::get_if<std::int64_t>(&value)) value = *i != 0;
    }
    setAt(*index, std::move(value));
}

namespace {

// A relationship of the wrong arity is refused like an unknown name, so a to-many name cannot
// reach the to-one methods or the reverse.
std::size_t relationshipOrThrow(const EntityDescription& e, std::string_view name, bool toMany) {
    auto index = e.relationshipIndex(name);
    if (!index || e.relationships()[*index].toMany != toMany)
        throw std::invalid_argument(e.name() + " has no " + (toMany ? "to-many " : "to-one ") +
                                    "relationship " + std::string(name));
    return *index;
}

}  // namespace

std::shared_ptr<ManagedObject> ManagedObject::objectForKey(std::string_view name) const {
    return toOneAt(relationshipOrThrow(*entity_, name, false));
}

void ManagedObject::setObjectForKey(std::string_view name, const std::shared_ptr<ManagedObject>& object) {
    setToOneAt(relationshipOrThrow(*entity_, name, false), object);
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::objectsForKey(std::string_view name) const {
    return toManyAt(relationshipOrThrow(*entity_, name, true));
}

void ManagedObject::addObjectForKey(std::string_view name, const std::shared_ptr<ManagedObject>& object) {
    addToManyAt(relationshipOrThrow(*entity_, name, true), object);
}

void ManagedObject::removeObjectForKey(std::string_view name, const std::shared_ptr<ManagedObject>& object) {
    removeToManyAt(relationshipOrThrow(*entity_, name, true), object);
}

std::shared_ptr<ManagedObject> ManagedObject::toOneAt(std::size_t relationship) const {
    if (!context_) return nullptr;
    const auto& r = entity_->relationships().at(relationship);
    if (r.stored()) return context_->followKey(*this, relationship);
    // The key is on the other row, so this looks for rows pointing here. Such a list is sorted by
    // key: if rows 4 and 9 both point here, 4 is returned.
    auto related = context_->relatedObjects(*this, relationship);
    return related.empty() ? nullptr : related.front();
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toManyAt(std::size_t relationship) const {
    if (!context_) return {};
    return context_->relatedObjects(*this, relationship);
}

// A stored key is a bare number, looked up in the destination entity within one context. An object
// from elsewhere would make it name a different row, so callers check before they change anything.
void ManagedObject::requireLinkable(const RelationshipDescription& r, const ManagedObject& target) const {
    if (target.context_ != context_ || target.entity_->index() != r.destinationIndex)
        throw std::logic_error("relationship " + entity_->name() + "." + r.name +
                               " set to an object of another context or entity");
}

void ManagedObject::setToOneAt(std::size_t relationship, const std::shared_ptr<ManagedObject>& target) {
    auto& context = requireContext();
    const auto& r = entity_->relationships().at(relationship);
    if (target) requireLinkable(r, *target);
    if (r.stored()) {
        // In a one-to-one pair the new partner leaves whatever pointed at it.
        if (target && r.inverseIndex != SIZE_MAX &&
            !context.entityOf(r.destinationIndex).relationships()[r.inverseIndex].toMany) {
            // relatedObjects returns its own vector, so setKey may shrink the target's cached list
            // during the loop. This object is skipped, since its key is set next.
            for (const auto& other : context.relatedObjects(*target, r.inverseIndex))
                if (other.get() != this) context.setKey(*other, relationship, nullptr);
        }
        // A null target clears the key. setKey also moves this row from the former target's known
        // list to the new one's, and does nothing if the key is unchanged.
        context.setKey(*this, relationship, target.get());
        return;
    }
    // The key lives on the other side.
    for (const auto& current : context.relatedObjects(*this, relationship))
        if (current != target) context.setKey(*current, r.inverseIndex, nullptr);
    // Runs the stored branch on the target, which writes this row's key there. A target already
    // linked was spared by the loop above, so its key stays equal and it is not marked changed.
    if (target) target->setToOneAt(r.inverseIndex, shared_from_this());
}

void ManagedObject::addToManyAt(std::size_t relationship, const std::shared_ptr<ManagedObject>& object) {
    if (!object) return;
    const auto& r = entity_->relationships().at(relationship);
    if (r.joined()) {
        auto& context = requireContext();
        requireLinkable(r, *object);
        context.setLink(*this, relationship, *object, true);
        return;
    }
    // The object holds a single key, so adding it here also takes it away from the row it pointed
    // at before.
    object->setToOneAt(r.inverseIndex, shared_from_this());
}

void ManagedObject::removeToManyAt(std::size_t relationship, const std::shared_ptr<ManagedObject>& object) {
    // Removal ignores an object that cannot be linked here, where adding one throws.
    if (!object || object->context_ != context_ || !context_) return;
    const auto& r = entity_->relationships().at(relationship);
    if (r.joined()) {
        if (object->entity_->index() == r.destinationIndex)
            context_->setLink(*this, relationship, *object, false);
        return;
    }
    const auto& inverse = object->entity_->relationships().at(r.inverseIndex);
    const Value& key = object->values_.at(inverse.slot);
    // Cleared only if it points at this row: removing an object whose key is 7 from row 5 leaves
    // its link to 7 intact.
    if (auto* k = std::get_if<std::int64_t>(&key); k && *k == id_.key)
        context_->setKey(*object, r.inverseIndex, nullptr);
}

}  // namespace platform
