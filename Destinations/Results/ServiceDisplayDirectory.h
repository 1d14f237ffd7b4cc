#pragma once

#include <memory>

namespace lumora {

class LMDirectory;
class Service;

// The directory whose icon stands for a service: the service's own, unless
// the service belongs to a partner directory ("Partner" in any case) that
// does not show its own icon; then the public directory the partner belongs
// to (any one of its Directory relation), or, when that relation is empty,
// the stored public directory of the main data context. Nothing without a
// service or a directory; the partner's parent is nothing when no public
// directory is stored.
//
// Threads: the main thread, over services of the main data context.
std::shared_ptr<LMDirectory> getDirectoryFromService(const std::shared_ptr<Service>& service);

}  // namespace lumora
