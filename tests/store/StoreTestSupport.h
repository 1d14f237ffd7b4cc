/*
 * Gives a store test a temporary folder, a service opened on it and its main context, with helpers
 * that insert objects into whichever context the caller passes and leave the saving to the caller.
 */
#pragma once

#include <memory>

#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

// A store of its own in a fresh folder, with its main context.
struct StoreFixture {
    // The order of these members matters: each is built from the one before, and destruction runs
    // backwards, so the folder outlives the service that uses it.
    TempDir dir{"lumora-store"};
    std::unique_ptr<DataModelService> dms = std::make_unique<DataModelService>(dir.path());
    std::shared_ptr<LMManagedObjectContext> main = dms->managedObjectContext();

    std::shared_ptr<LMManagedObjectContext> context() const { return dms->newPrivateContext(); }

    static std::shared_ptr<LMDirectory> directory(platform::ManagedObjectContext& c, const std::string& id,
                                                  const std::string& type) {
        auto d = c.insertNew<LMDirectory>();
        d->setDirectoryId(id);
        d->setType(type);
        return d;
    }
    static std::shared_ptr<Service> service(platform::ManagedObjectContext& c, const std::string& id,
                                            const std::shared_ptr<LMDirectory>& directory) {
        auto s = c.insertNew<Service>();
        s->setServiceId(id);
        s->setDirectory(directory);
        return s;
    }
};

}  // namespace lumora::test
